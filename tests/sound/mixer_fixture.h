// tests/sound/mixer_fixture.h: a current context on the on-demand device, and small buffers made
// where the test can see them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/mixer/al.h"
#include "sound/mixer/al_records.h"
#include "sound/mixer/alc.h"
#include "sound/mixer/alc_device.h"

class MixerTest : public testing::Test {
protected:
    void SetUp() override {
        AudioFrameTime = 0;
        MixerLastMixTime.store(0);
        device = ALCdevice_OpenOnDemand();
        context = alcCreateContext(device);
        alcMakeContextCurrent(context);
        alGetError();
    }
    void TearDown() override {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }

    ALuint NewSource() {
        ALuint id = 0;
        alGenSources(1, &id);
        return id;
    }
    // A buffer over samples the test keeps alive.
    ALuint NewBuffer(ALenum format, const void* data, int32_t bytes, int32_t frequency) {
        ALuint id = 0;
        alGenBuffers(1, &id);
        alBufferData(id, format, data, bytes, frequency);
        return id;
    }
    ALuint NewMono16(const std::vector<int16_t>& samples, int32_t frequency = 48000) {
        return NewBuffer(AL_FORMAT_MONO16, samples.data(), int32_t(samples.size() * 2), frequency);
    }
    ALsource_struct* Source(ALuint id) { return AlContext_FindSource(context, id); }
    ALbuffer_struct* Buffer(ALuint id) { return AlContext_FindBuffer(context, id); }
    ALint GetInt(ALuint source, ALenum parameter) {
        ALint value = -12345;
        alGetSourcei(source, parameter, &value);
        return value;
    }
    float GetFloat(ALuint source, ALenum parameter) {
        float value = -12345.0f;
        alGetSourcef(source, parameter, &value);
        return value;
    }
    // The latest refusal's code, cleared.
    ALenum TakeError() {
        const ALenum error = context->lastError;
        context->lastError = AL_NO_ERROR;
        return error;
    }

    ALCdevice_ondemand* device = nullptr;
    ALCcontext_struct* context = nullptr;
};

// A ramp of distinct values: sample i is i × 100 (wrapping into the 16-bit range).
inline std::vector<int16_t> Ramp16(int32_t count) {
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) samples[size_t(i)] = int16_t(i * 100);
    return samples;
}
