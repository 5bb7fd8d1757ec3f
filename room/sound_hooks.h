// room/sound_hooks.h: what game end asks of the audio engine above it. The runner fills the table at
// start-up (Runner_InstallHooks); until then nothing is playing to stop.
#pragma once

struct RoomSoundHooks {
    // Game end and restart: every voice stops at once.
    void (*stopAllSounds)() = [] {};
};
extern RoomSoundHooks Room_SoundHooks;
