// tests/sound/audio_group_fuzz.cpp: an audio group's file on arbitrary bytes: loaded on its thread,
// its sounds played and mixed, then unloaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/runner_settings.h"
#include "resources/game_data.h"
#include "sound/audio_flags.h"
#include "sound/audio_group.h"
#include "sound/audio_sound.h"
#include "sound/audio_tick.h"
#include "sound/audio_voice.h"
#include "sound/mixer/alc.h"
#include "sound/mixer/alc_device.h"
#include "tools/packer/formwriter.h"

namespace {

ALCdevice_ondemand* Device = nullptr;
std::vector<uint8_t> Game;  // the block the tables point into, kept for the whole run

FormSound Sound(const char* name, int32_t kind, int32_t audoIndex) {
    FormSound sound;
    sound.name = name;
    sound.kind = kind;
    sound.fileName = std::string(name) + ".wav";
    sound.group = 1;
    sound.audoIndex = audoIndex;
    return sound;
}

// Ticks until the condition holds, at most `ticks` times.
template <typename Done>
void TickUntil(Done done, int ticks) {
    for (int i = 0; i < ticks && !done(); ++i) Audio_Tick();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RunnerHeadless = true;
    Device = ALCdevice_OpenOnDemand();
    alcMakeContextCurrent(alcCreateContext(Device));
    AudioDisabled = false;
    NewAudioEngine = true;
    // Group 1 holds a WAVE sound, a sound decompressed on load and a compressed one (streamed from
    // memory), at AUDO indices 0 .. 2 of its file.
    FormWriter game;
    game.audioGroups = {"audiogroup_default", "ag_fuzz"};
    game.sounds = {Sound("snd_wave", kSoundKindWave, 0), Sound("snd_whole", kSoundKindDecompressOnLoad, 1),
                   Sound("snd_packed", kSoundKindCompressed, 2)};
    FormLayout layout;
    Game = game.Build(&layout);
    GameData_SetBlock(Game.data(), uint32_t(Game.size()));
    const auto chunk = [&](const char* tag) { return FormLayout_Find(layout, tag); };
    Audio_Load(Game.data() + chunk("SOND")->dataOffset, chunk("SOND")->size, Game.data());
    AudioGroup_Load(Game.data() + chunk("AGRP")->dataOffset, chunk("AGRP")->size, Game.data());
    Audio_Init(nullptr);
    Audio_Prepare();
    // The tables live for the whole run; released before the leak check at exit.
    std::atexit([] { Audio_Quit(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!AudioGroups_LoadFile(1, std::vector<uint8_t>(data, data + size))) return 0;
    TickUntil([] { return AudioGroups_IsLoaded(1); }, 100000);
    for (int32_t id = 0; id < 3; ++id) Audio_PlaySimpleSound(id, 1.0f, 0);
    Device->MixUpdates(2);
    Audio_Tick();
    AudioGroups_Unload(1);
    // Stopped voices leave after a few ticks, and the group unloads in the tick after.
    for (int i = 0; i < 50; ++i) Audio_Tick();
    Device->MixUpdates(1);
    return 0;
}
