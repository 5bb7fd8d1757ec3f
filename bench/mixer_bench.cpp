// bench/mixer_bench.cpp: the mixer's cost per playing voice: mono 16-bit 44.1 kHz sources at
// pitches 0.8 to 1.2, panned around the listener and resampled to 48 kHz stereo, on the on-demand
// device. Each iteration mixes one second of sound (30 updates); the counter is CPU time per voice
// per second of sound. Arguments: voices, and whether the sources move (a gain glide every update).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sound/mixer/al.h"
#include "sound/mixer/alc.h"
#include "sound/mixer/alc_device.h"

namespace {

constexpr int kSounds = 8;  // voices share a few sounds, as a game's do

void BM_MixVoices(benchmark::State& state) {
    const int voices = int(state.range(0));
    const bool moving = state.range(1) != 0;
    ALCdevice_ondemand* device = ALCdevice_OpenOnDemand();
    ALCcontext_struct* context = alcCreateContext(device);
    alcMakeContextCurrent(context);

    // One second of noise per sound, 16-bit mono at 44.1 kHz.
    std::vector<std::vector<int16_t>> sounds(kSounds, std::vector<int16_t>(44100));
    uint32_t seed = 1;
    for (auto& sound : sounds) {
        for (int16_t& v : sound) v = int16_t((seed = seed * 1664525u + 1013904223u) >> 16);
    }
    ALuint buffers[kSounds];
    alGenBuffers(kSounds, buffers);
    for (int i = 0; i < kSounds; ++i) alBufferData(buffers[i], AL_FORMAT_MONO16, sounds[i].data(), 88200, 44100);

    std::vector<ALuint> sources(static_cast<size_t>(voices));
    alGenSources(voices, sources.data());
    for (int i = 0; i < voices; ++i) {
        const ALuint s = sources[size_t(i)];
        alSourcei(s, AL_BUFFER, ALint(buffers[i % kSounds]));
        alSourcei(s, AL_LOOPING, 1);
        alSourcef(s, AL_PITCH, voices > 1 ? 0.8f + 0.4f * float(i) / float(voices - 1) : 1.0f);
        const float angle = 6.2831853f * float(i) / float(voices);
        alSource3f(s, AL_POSITION, 3.0f * std::sin(angle), 0.0f, 3.0f * std::cos(angle));
        alSourcePlay(s);
    }
    device->MixUpdates(1);

    float turn = 0.0f;
    for (auto _ : state) {
        if (!moving) {
            benchmark::DoNotOptimize(device->MixUpdates(30).data());
            continue;
        }
        for (int update = 0; update < 30; ++update) {
            turn += 0.05f;
            for (int i = 0; i < voices; ++i) {
                const float angle = turn + 6.2831853f * float(i) / float(voices);
                alSource3f(sources[size_t(i)], AL_POSITION, 3.0f * std::sin(angle), 0.0f, 3.0f * std::cos(angle));
            }
            benchmark::DoNotOptimize(device->MixUpdates(1).data());
        }
    }
    state.counters["per_voice_second"] =
        benchmark::Counter(double(voices), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);

    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_MixVoices)->ArgsProduct({{1, 32, 128}, {0, 1}})->ArgNames({"voices", "moving"})->Unit(benchmark::kMillisecond);

}  // namespace
