// room/sound_hooks.h: what game end and the sound actions ask of the audio engine above it. The runner
// fills the table at start-up (Runner_InstallHooks); until then nothing plays.
#pragma once

#include <cstdint>

struct RoomSoundHooks {
    // Game end and restart: every voice stops at once.
    void (*stopAllSounds)() = [] {};
    // The sound actions: play, stop and test one sound by its index.
    void (*playSound)(int32_t sound, bool loop) = [](int32_t, bool) {};
    void (*stopSound)(int32_t sound) = [](int32_t) {};
    bool (*isPlaying)(int32_t sound) = [](int32_t) { return false; };
};
extern RoomSoundHooks Room_SoundHooks;
