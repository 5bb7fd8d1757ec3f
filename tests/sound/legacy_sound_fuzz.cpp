// tests/sound/legacy_sound_fuzz.cpp: "sound_add" of arbitrary bytes, played and mixed, then replaced and deleted while playing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/platform_paths.h"
#include "core/runner_settings.h"
#include "sound/legacy_samples.h"
#include "sound/legacy_sound_table.h"
#include "sound/mixer/alc.h"
#include "sound/mixer/alc_device.h"
#include "tests/fuzz/scratch_folder.h"

namespace {
ALCdevice_ondemand* Device = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RunnerHeadless = true;
    Device = ALCdevice_OpenOnDemand();
    alcMakeContextCurrent(alcCreateContext(Device));
    // Added sounds are looked for in the save area: a scratch one of this process.
    setenv("XDG_DATA_HOME", FuzzScratchFolder("legacyfuzz"), 1);
    PlatformPaths_SetGameName("legacyfuzz");
    std::filesystem::create_directories(Platform_GetSaveDirectory());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(Platform_GetSaveDirectory() + "sound.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const int32_t kind = size > 0 ? data[0] % 4 : 0;
    const int32_t index = Sound_Add("sound.wav", kind, true);
    if (CSound* sound = Sound_Get(index)) {
        Sound_Play(sound->fileName.c_str(), sound->GetSoundId(), true);
        Device->MixUpdates(2);
        // Replaced and deleted while it plays: the mixer must not read the bytes that go.
        Sound_Replace(index, "sound.wav", kind, true);
        if (CSound* again = Sound_Get(index)) Sound_Play(again->fileName.c_str(), again->GetSoundId(), false);
        Device->MixUpdates(2);
        Sound_Delete(index);
        Device->MixUpdates(1);
    }
    Sound_Free();
    Slot_Clear();
    return 0;
}
