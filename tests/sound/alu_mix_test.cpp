// tests/sound/alu_mix_test.cpp: whole updates: conversion to 16-bit samples, channel spreading,
// gain glides, delayed starts, listener masks, and a digest of seconds of mixed sound.
#include <cmath>

#include "sound/mixer/alu.h"
#include "tests/sound/mixer_fixture.h"

namespace {

// Plays data from the listener's own position, where nothing attenuates or pans it away.
ALuint PlayUnspatialised(ALuint buffer) {
    ALuint s = 0;
    alGenSources(1, &s);
    alSourcei(s, AL_BUFFER, ALint(buffer));
    // The flag gives both outputs the same gain but distance still attenuates, so the position is
    // left at its default, the origin, to keep the gain at 1.
    alSourcei(s, AL_UNSPATIALISED, 1);
    alSourcePlay(s);
    return s;
}

TEST_F(MixerTest, MixedSamplesAreClampedAndTruncatedTowardZero) {
    struct Case {
        float sample;
        int16_t out;
    };
    // Values beyond full scale are held at the 16-bit limits instead of wrapping. Truncation shows
    // in the small ones: 1.9 steps become 1 and -1.9 become -1, where rounding would give 2 and
    // -2.
    constexpr Case kCases[] = {
        {1.5f, 32767}, {-1.5f, -32768}, {0.5f, 16384}, {-0.25f, -8192},
        {1.9f / 32768.0f, 1}, {-1.9f / 32768.0f, -1}, {32767.5f / 32768.0f, 32767},
    };
    std::vector<float> samples;
    for (const Case& c : kCases) samples.push_back(c.sample);
    samples.push_back(0.0f);  // the frame that ends a sound is not mixed
    // The buffer has the device's rate, so output frame i is exactly sample i with no
    // interpolation, and each case can be read back at its own index.
    PlayUnspatialised(NewBuffer(AL_FORMAT_MONO_FLOAT32, samples.data(), int32_t(samples.size() * 4), 48000));
    const std::vector<int16_t>& out = device->MixUpdates(1);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].sample);
        EXPECT_EQ(out[2 * i], kCases[i].out);
        EXPECT_EQ(out[2 * i + 1], kCases[i].out);
    }
}

TEST_F(MixerTest, TwoChannelSoundsKeepLeftAndRightApart) {
    const std::vector<int16_t> frames = {16384, -8192, 16384, -8192, 16384, -8192};
    // Six samples make three stereo frames, left at 0.5 and right at -0.25. The unequal levels and
    // opposite signs make swapped or mixed channels visible in the output.
    const ALuint b = NewBuffer(AL_FORMAT_STEREO16, frames.data(), int32_t(frames.size() * 2), 48000);
    const ALuint centre = NewSource(), right = NewSource();
    for (ALuint s : {centre, right}) alSourcei(s, AL_BUFFER, ALint(b));
    // One unit to the right is the default reference distance, so there is no attenuation and the
    // panning is fully directional.
    alSource3f(right, AL_POSITION, 1, 0, 0);

    alSourcePlay(right);
    const std::vector<int16_t>& panned = device->MixUpdates(1);
    EXPECT_EQ(panned[0], 0) << "left reaches only output 0, whose gain is 0";
    EXPECT_EQ(panned[1], -8192) << "right reaches only output 1, at gain 1";

    alSourceStop(right);
    alSourcePlay(centre);
    const std::vector<int16_t>& shared = device->MixUpdates(1);
    const float ambient = 1.0f / std::sqrt(2.0f);  // at the listener: an equal share on both speakers
    // Each source channel is scaled by the gain of the output it feeds: left gives 0.5 × 0.7071 ×
    // 32768 = 11585, right gives -5792 after truncation.
    EXPECT_EQ(shared[0], int16_t(0.5f * ambient * 32768.0f));
    EXPECT_EQ(shared[1], int16_t(-0.25f * ambient * 32768.0f));
}

TEST_F(MixerTest, GainChangesGlideOverTheNextUpdate) {
    // One second of constant level outlasts the three updates, so any change in the output comes
    // from the gain and not from the sound ending.
    const std::vector<int16_t> level(48000, 16384);
    const ALuint s = PlayUnspatialised(NewMono16(level));
    const std::vector<int16_t> first = device->MixUpdates(1);
    EXPECT_EQ(first[0], 16384) << "a sound starts at its gains, without a glide";
    EXPECT_EQ(first[3199], 16384);

    alSourcef(s, AL_GAIN, 0.0f);
    // The gain falls in a straight line over the 1600 frames. Halfway, at frame 800, 8192 is left,
    // and at the last frame 1/1600 of the level, about 10. The tolerances leave room for rounding
    // in the glide.
    const std::vector<int16_t> glide = device->MixUpdates(1);
    EXPECT_EQ(glide[0], 16384) << "the glide starts at the last update's gain";
    EXPECT_NEAR(glide[2 * 800], 8192, 2);
    EXPECT_NEAR(glide[2 * 1599], 16384 / 1600, 1);
    // Samples are interleaved, so steps of two follow the left channel alone. It may hold its
    // value from one frame to the next but must not rise.
    for (size_t i = 2; i < glide.size(); i += 2) ASSERT_LE(glide[i], glide[i - 2]) << "frame " << i / 2;

    for (int16_t v : device->MixUpdates(1)) ASSERT_EQ(v, 0) << "a gain of 0 or near it is skipped";
}

TEST_F(MixerTest, ASoundStartedDuringAnUpdateBeginsWhereItsStartTimeFalls) {
    const std::vector<int16_t> level(48000, 16384);
    MixerLastMixTime.store(1000000);
    AudioFrameTime = 1010000;  // 10 ms after the last mix: 480 frames into this update
    const ALuint s = PlayUnspatialised(NewMono16(level));
    const std::vector<int16_t>& out = device->MixUpdates(1);
    EXPECT_EQ(out[2 * 479], 0);
    EXPECT_EQ(out[2 * 480], 16384);
    // The field holds the frames that remain after the start, 1600 - 480 = 1120, not the 480
    // frames of silence before it.
    EXPECT_EQ(Source(s)->delayedFrames, 1120);
    EXPECT_EQ(Source(s)->bufferPosition, 1120) << "it advances only by the frames it played";

    // A start time a whole update or more ahead, or behind, does not delay.
    const ALuint late = NewSource();
    alSourcei(late, AL_BUFFER, ALint(NewMono16(level)));
    // Both clocks are set again so that the gap is exact, whatever the previous update left in
    // them. 40 ms is 1920 frames, more than the 1600 of an update, so the source plays from frame
    // 0.
    MixerLastMixTime.store(1000000);
    AudioFrameTime = 1000000 + 40000;
    alSourcePlay(late);
    device->MixUpdates(1);
    EXPECT_EQ(Source(late)->delayedFrames, 0);
    EXPECT_EQ(Source(late)->bufferPosition, 1600);
}

TEST_F(MixerTest, OnlySourcesSharingABitWithTheDeviceMaskAreHeard) {
    const std::vector<int16_t> level(48000, 16384);
    const ALuint s = PlayUnspatialised(NewMono16(level));
    // The two masks tried here show that the device's mask has bit 0 set and bit 1 clear: 2 shares
    // nothing with it, 3 shares bit 0.
    alSourceSetListenerMask(s, 2);
    for (int16_t v : device->MixUpdates(1)) ASSERT_EQ(v, 0);
    EXPECT_EQ(Source(s)->bufferPosition, 1600) << "an unheard source still advances";
    alSourceSetListenerMask(s, 3);
    // Full level in the very first frame means the silent update did not leave a gain of 0 to
    // glide up from.
    EXPECT_EQ(device->MixUpdates(1)[0], 16384);
}

// FNV-1a over the samples.
uint64_t Digest(const std::vector<int16_t>& samples) {
    uint64_t h = 14695981039346656037ull;
    for (int16_t s : samples) {
        // Each sample goes in low byte first, whatever the byte order of the host. The cast to
        // uint16_t keeps the shift from dragging in sign bits.
        for (int i = 0; i < 2; ++i) h = (h ^ uint8_t(uint16_t(s) >> (8 * i))) * 1099511628211ull;
    }
    return h;
}

TEST_F(MixerTest, SecondsOfMixedSoundMatchTheirDigest) {
    // Sources of every fetcher kind, moving, looping, queued, starting and ending at different times.
    std::vector<int16_t> triangle(44100);
    for (size_t i = 0; i < triangle.size(); ++i) triangle[i] = int16_t((int32_t(i % 200) - 100) * 300);
    std::vector<uint8_t> noise(2 * 22050);
    uint32_t seed = 12345;
    // The generator starts from a fixed seed, so the noise is the same on every run, as a stored
    // digest requires. The top byte is used because the low bits of such a generator repeat with
    // short periods.
    for (uint8_t& v : noise) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    std::vector<float> saw(24000);
    for (size_t i = 0; i < saw.size(); ++i) saw[i] = float(i % 480) / 480.0f - 0.5f;
    std::vector<int16_t> chirp(2 * 8000);
    // The arithmetic is unsigned, so subtracting 10000 wraps for small values; narrowing to 16
    // bits brings back the intended range of -10000 to 9999.
    for (size_t i = 0; i < chirp.size(); ++i) chirp[i] = int16_t((i * i / 7) % 20000 - 10000);

    const ALuint looped = NewSource();
    alSourcei(looped, AL_BUFFER, ALint(NewMono16(triangle, 44100)));
    alSourcei(looped, AL_LOOPING, 1);
    alSourcef(looped, AL_PITCH, 1.1f);
    alSource3f(looped, AL_POSITION, 3, 0, -2);
    const ALuint stereo = NewSource();
    alSourcei(stereo, AL_BUFFER, ALint(NewBuffer(AL_FORMAT_STEREO8, noise.data(), int32_t(noise.size()), 22050)));
    alSourcef(stereo, AL_GAIN, 0.3f);
    const ALuint moving = NewSource();
    alSourcei(moving, AL_BUFFER, ALint(NewBuffer(AL_FORMAT_MONO_FLOAT32, saw.data(), int32_t(saw.size() * 4), 48000)));
    alSourcei(moving, AL_LOOPING, 1);
    const ALuint queued = NewSource();
    // Each part is 16000 bytes, or 4000 stereo frames: a quarter of a second at 16000 Hz. The two
    // together last 0.625 seconds at pitch 0.8, about 19 updates, so a start at update 20 ends
    // well before update 90.
    const ALuint parts[2] = {NewBuffer(AL_FORMAT_STEREO16, chirp.data(), 16000, 16000),
                             NewBuffer(AL_FORMAT_STEREO16, chirp.data() + 8000, 16000, 16000)};
    alSourceQueueBuffers(queued, 2, parts);
    alSourcef(queued, AL_PITCH, 0.8f);
    alSource3f(queued, AL_POSITION, -1, 0, 1);

    for (ALuint s : {looped, stereo, moving}) alSourcePlay(s);
    std::vector<int16_t> all;
    for (int update = 0; update < 90; ++update) {  // three seconds
        const float angle = float(update) * 0.1f;
        // The source circles the listener at distance 4, turning 0.1 radian per update, so its
        // gains change and glide in each update while its attenuation stays the same.
        alSource3f(moving, AL_POSITION, 4.0f * std::sin(angle), 0.0f, 4.0f * std::cos(angle));
        if (update == 20) alSourcePlay(queued);
        if (update == 45) alSourcef(looped, AL_GAIN, 0.2f);
        const std::vector<int16_t>& out = device->MixUpdates(1);
        all.insert(all.end(), out.begin(), out.end());
    }
    // Checking the states first tells a source that ended at the wrong time apart from a mere
    // change in sample values. The stereo noise lasts one second, 30 of the 90 updates.
    EXPECT_EQ(GetInt(stereo, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(GetInt(queued, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(GetInt(looped, AL_SOURCE_STATE), AL_PLAYING);
    const uint64_t digest = Digest(all);
    // A single sample that differs by one changes the digest, so even a different rounding in the
    // mixer fails here. The message prints the value to compare or to store after an intended
    // change of sound.
    EXPECT_EQ(digest, 0x980127af4b578f57ull) << "new digest 0x" << std::hex << digest;
}

}  // namespace
