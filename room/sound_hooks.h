// room/sound_hooks.h: what game end, the sound actions and the resource family's sound rows ask of the
// audio engine above it. The runner fills the table at start-up (Runner_InstallHooks); until then
// nothing plays and no sound exists.
#pragma once

#include <cstdint>

struct RoomSoundHooks {
    // Game end and restart: every voice stops at once.
    void (*stopAllSounds)() = [] {};
    // The sound actions: play, stop and test one sound by its index.
    void (*playSound)(int32_t sound, bool loop) = [](int32_t, bool) {};
    void (*stopSound)(int32_t sound) = [](int32_t) {};
    bool (*isPlaying)(int32_t sound) = [](int32_t) { return false; };

    // Queries both engines answer: the new engine's sounds while it is on, else the legacy table's.
    bool (*exists)(int32_t sound) = [](int32_t) { return false; };
    const char* (*name)(int32_t sound) = [](int32_t) { return "<undefined>"; };

    // The legacy sound table, empty while the new engine is on. A record's kind and preload flag;
    // false when the table holds no such sound.
    bool (*legacyRecord)(int32_t sound, int32_t* kind, bool* preload) = [](int32_t, int32_t*, bool*) { return false; };
    // Whether the legacy table's members act: not while the new engine is on.
    bool (*legacyMembersAct)() = [] { return false; };
    void (*setLegacyLoaded)(int32_t sound, bool loaded) = [](int32_t, bool) {};
    int32_t (*addLegacy)(const char* file, int32_t kind, bool preload) = [](const char*, int32_t, bool) { return -1; };
    bool (*replaceLegacy)(int32_t sound, const char* file, int32_t kind, bool preload) =
        [](int32_t, const char*, int32_t, bool) { return false; };
    bool (*deleteLegacy)(int32_t sound) = [](int32_t) { return false; };

    // The audio CD actions.
    void (*cdPlay)(int32_t first, int32_t last) = [](int32_t, int32_t) {};
    void (*cdStop)() = [] {};
    void (*cdPause)() = [] {};
    void (*cdResume)() = [] {};
    bool (*cdPresent)() = [] { return false; };
    bool (*cdPlaying)() = [] { return false; };
};
extern RoomSoundHooks Room_SoundHooks;
