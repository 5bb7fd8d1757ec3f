// bench/audio_bench.cpp: the audio engine's main-thread costs with every voice busy: a play that must
// steal by priority (a walk of the whole voice table), and one audio tick over 128 voices, both on
// the on-demand device.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "resources/game_data.h"
#include "sound/audio_flags.h"
#include "sound/audio_group.h"
#include "sound/audio_sound.h"
#include "sound/audio_tick.h"
#include "sound/audio_voice.h"
#include "sound/mixer/al.h"
#include "sound/mixer/alc.h"
#include "sound/mixer/alc_device.h"
#include "tools/packer/formwriter.h"

namespace {

std::vector<uint8_t> MonoWave(int32_t frames) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1,   0,   1,   0,   0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0,
                                'd', 'a', 't', 'a'};
    const uint32_t bytes = uint32_t(frames) * 2;
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(bytes >> (8 * i)));
    out.resize(out.size() + bytes, 0x11);
    const uint32_t riff = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[size_t(4 + i)] = uint8_t(riff >> (8 * i));
    return out;
}

// The engine started on an on-demand device with one looping WAVE asset on all 128 voices.
struct BusyEngine {
    BusyEngine() {
        device = ALCdevice_OpenOnDemand();
        context = alcCreateContext(device);
        alcMakeContextCurrent(context);
        FormWriter game;
        FormSound sound;
        sound.name = "loop";
        sound.fileName = "loop.wav";
        sound.audoIndex = 0;
        game.sounds.push_back(sound);
        game.audio = {MonoWave(22050)};
        FormLayout layout;
        bytes = game.Build(&layout);
        GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
        const FormChunkSpan* sond = FormLayout_Find(layout, "SOND");
        const FormChunkSpan* audo = FormLayout_Find(layout, "AUDO");
        Audio_Load(bytes.data() + sond->dataOffset, sond->size, bytes.data());
        Audio_WAVs(bytes.data() + audo->dataOffset, audo->size, bytes.data(), 0);
        NewAudioEngine = true;
        Audio_Init(nullptr);
        Audio_Prepare();
        for (int i = 0; i < 128; ++i) Audio_PlaySimpleSound(0, 1.0f, 1);
    }
    ~BusyEngine() {
        Audio_Quit();
        GameData_SetBlock(nullptr, 0);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
    std::vector<uint8_t> bytes;
    ALCdevice_ondemand* device = nullptr;
    ALCcontext_struct* context = nullptr;
};

void BM_PlayStealingAVoice(benchmark::State& state) {
    BusyEngine engine;
    float priority = 2.0f;
    for (auto _ : state) {
        // Each play outranks every voice before it, so it always steals.
        benchmark::DoNotOptimize(Audio_PlaySimpleSound(0, priority, 1));
        priority += 1.0f;
    }
}
BENCHMARK(BM_PlayStealingAVoice);

void BM_AudioTick128Voices(benchmark::State& state) {
    BusyEngine engine;
    Audio_SetGain(0, 0.5f, 1000000);  // a fade that runs on every tick
    for (auto _ : state) Audio_Tick();
}
BENCHMARK(BM_AudioTick128Voices);

}  // namespace
