// tests/sound/ogg_fuzz.cpp: Ogg Vorbis on arbitrary bytes: decoded whole, streamed from memory and streamed from a file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/runner_settings.h"
#include "sound/audio_ogg.h"
#include "sound/audio_sound.h"
#include "sound/mixer/al.h"
#include "sound/mixer/alc.h"
#include "sound/mixer/alc_device.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

std::string& StreamFile() {
    static std::string path;
    return path;
}

void Quiet(void*, const char*) {}

// Reads a little from the stream, seeks into it and reads again, as a stream worker would.
void Exercise(OggStream* stream) {
    if (!stream) return;
    int32_t channels = 0, rate = 0;
    Ogg_Format(stream, &channels, &rate);
    char pcm[16384];
    for (int i = 0; i < 4 && Ogg_Read(stream, pcm, sizeof pcm) > 0; ++i) {
    }
    const int64_t total = Ogg_TotalSamples(stream);
    Ogg_SeekSample(stream, total > 2 ? total / 2 : 1);
    (void)Ogg_TellSample(stream);
    Ogg_Read(stream, pcm, sizeof pcm);
    Ogg_Rewind(stream);
    Ogg_Read(stream, pcm, sizeof pcm);
    Ogg_CloseSound(stream);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RunnerHeadless = true;
    alcMakeContextCurrent(alcCreateContext(ALCdevice_OpenOnDemand()));
    StreamFile() = std::string(FuzzScratchFolder("oggfuzz")) + "/stream.ogg";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    AudioSound sound;
    sound.name = const_cast<char*>("fuzz");
    sound.oggData = data;
    sound.oggSize = uint32_t(size);

    // Whole, as a sound decompressed on load: the buffer owns the samples it was given.
    if (const ALuint buffer = DecompressOgg(&sound)) {
        alBufferTakeData(buffer);
        ALuint id = buffer;
        alDeleteBuffers(1, &id);
    }
    // Compressed in memory, as a stream channel reads it.
    sound.compressed = true;
    COggAudio::ExamineSound(&sound);
    Exercise(Ogg_OpenSound(&sound, Quiet, nullptr));

    // Streamed from a file.
    std::ofstream(StreamFile(), std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    sound.streamed = true;
    sound.path = const_cast<char*>(StreamFile().c_str());
    COggAudio::ExamineSound(&sound);
    Exercise(Ogg_OpenSound(&sound, Quiet, nullptr));

    sound.name = nullptr;  // neither text is the sound's to free
    sound.path = nullptr;
    return 0;
}
