// tests/sound/alu_fetch_test.cpp: the resampling step, the fetchers' interpolation and sample
// conversions, and positions across buffer ends, loops and queues, in the fetch and in the update.
#include "sound/mixer/alu.h"
#include "tests/sound/mixer_fixture.h"

namespace {

// Fetch positions and steps are fixed point with 14 fraction bits, so this step reads one source
// frame per output frame, half of it lands midway between two frames, and 3 * kOneFrame skips two
// frames each time.
constexpr uint32_t kOneFrame = kFractionOne;

TEST(AluStep, BufferRateTimesPitchOverDeviceRateIn14BitSteps) {
    struct Case {
        int32_t bufferFrequency;
        float pitch;
        uint32_t step;
    };
    // The result is truncated, never rounded: 8000 Hz at pitch 0.001 works out at 2.73 and must
    // give 2. A zero or negative rate must give 0, because a negative value converted to the
    // unsigned step would become a huge one.
    constexpr Case kCases[] = {
        {44100, 1.0f, 15052},  // 0.91875 × 16384 = 15052.8, truncated
        {48000, 1.0f, 16384}, {22050, 1.0f, 7526},   {44100, 0.8f, 12042}, {44100, 1.2f, 18063},
        {8000, 0.001f, 2},     {96000, 2.0f, 65536}, {0, 1.0f, 0},         {-44100, 1.0f, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bufferFrequency << " Hz at pitch " << c.pitch);
        EXPECT_EQ(Alu_SourceStep(c.bufferFrequency, c.pitch, 48000), c.step);
    }
}

// Half-frame steps make every second output a blend of two neighbours, so one short buffer checks
// both the conversion to float and the interpolation. Stereo blends each channel with its own
// kind: left goes 0, 0.25, 0.5 while right goes -1, -0.5, 0.
TEST_F(MixerTest, FetchersInterpolateBetweenConvertedFrames) {
    const uint8_t unsigned8[2] = {128, 192};             // 0 and 0.5
    const int16_t signed16[4] = {0, -32768, 16384, 0};   // stereo: (0, -1) then (0.5, 0)
    const float floats[2] = {0.25f, 0.75f};
    struct Case {
        const char* name;
        ALenum format;
        const void* data;
        int32_t bytes;
        std::vector<float> out;  // four frames from 0 at half-frame steps, not looping
    };
    const Case kCases[] = {
        {"mono 8-bit", AL_FORMAT_MONO8, unsigned8, 2, {0.0f, 0.25f, 0.5f, 0.5f}},
        {"stereo 16-bit", AL_FORMAT_STEREO16, signed16, 8, {0.0f, -1.0f, 0.25f, -0.5f, 0.5f, 0.0f, 0.5f, 0.0f}},
        {"mono float", AL_FORMAT_MONO_FLOAT32, floats, 8, {0.25f, 0.5f, 0.75f, 0.75f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ALbuffer_struct* b = Buffer(NewBuffer(c.format, c.data, c.bytes, 48000));
        // Eight floats hold four stereo frames. A mono fetch fills only the first four, and the
        // resize below drops the rest; the filler -9 lies outside the sample range, so an output
        // left unwritten shows up in the comparison.
        std::vector<float> out(8, -9.0f);
        // The last frame holds, so the fourth output repeats the third before the sound ends.
        EXPECT_EQ(b->fetcher(b, 0, 0, kOneFrame / 2, false, out.data(), 4), 3);
        out.resize(c.out.size());
        EXPECT_EQ(out, c.out);
    }
}

// At position 1.5 the fetcher has no frame 2 to blend with, so it takes frame 0: halfway between
// 0.5 and 0 is 0.25. A looping sound does not end, so all six frames are counted, unlike the fetch
// above that stops at its last frame.
TEST_F(MixerTest, TheLastFrameOfALoopBlendsIntoTheLoopStart) {
    const std::vector<int16_t> samples = {0, 16384};
    const ALbuffer_struct* b = Buffer(NewMono16(samples));
    std::vector<float> out(6);
    EXPECT_EQ(b->fetcher(b, 0, 0, kOneFrame / 2, true, out.data(), 6), 6);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.25f, 0.0f, 0.25f}));
}

TEST_F(MixerTest, FetchPositionsCrossBufferEnds) {
    const std::vector<int16_t> ramp = Ramp16(100);  // i × 100
    const std::vector<int16_t> tail = {-100, -200, -300};
    const std::vector<uint8_t> other = {1, 2, 3};
    enum Kind { kRamp, kTail, kOther, kEmpty };
    // Fresh buffers per case, queued on a new source when there are several.
    auto make = [&](std::vector<Kind> kinds) {
        std::vector<ALuint> ids;
        for (Kind k : kinds) {
            // For kEmpty none of the uploads below run, which leaves a buffer that has a name but
            // no data.
            ALuint id = 0;
            alGenBuffers(1, &id);
            if (k == kRamp) alBufferData(id, AL_FORMAT_MONO16, ramp.data(), 200, 48000);
            if (k == kTail) alBufferData(id, AL_FORMAT_MONO16, tail.data(), 6, 48000);
            if (k == kOther) alBufferData(id, AL_FORMAT_MONO8, other.data(), 3, 48000);
            ids.push_back(id);
        }
        // The fetcher is handed only the first buffer, so queueing is what lets it find the ones
        // after it. A lone buffer stays unqueued and therefore has no successor.
        if (ids.size() > 1) alSourceQueueBuffers(NewSource(), ALsizei(ids.size()), ids.data());
        return Buffer(ids[0]);
    };
    struct Case {
        const char* name;
        std::vector<Kind> buffers;
        int32_t position;
        uint32_t step;
        bool looping;
        // The return value is lower than the frames asked for when the sound runs out. It is one
        // less than the number of frames rendered, as the frame whose step leaves the sound is
        // left out.
        int32_t frames, returned;
        std::vector<float> firstValues;  // times 32768
    };
    // Overshoot is carried over a buffer end, not reset to 0. Stepping 5 from position 2 over two
    // tails of 3 frames gives 7, less 6 is frame 1 of the ramp, value 100. From there 21 frames
    // lie before the end at 106, so 20 are counted. In a loop the position wraps by the length:
    // 250 in 100 frames reads frame 50.
    const Case kCases[] = {
        // The frame that steps past the end is rendered but not counted.
        {"end of a lone buffer", {kRamp}, 90, kOneFrame, false, 1600, 9, {9000, 9100, 9200}},
        {"a position beyond the end", {kRamp}, 150, kOneFrame, false, 1600, 0, {}},
        {"loop with an overshoot", {kRamp}, 97, 3 * kOneFrame, true, 16, 16, {9700, 0, 300, 600}},
        {"a loop shorter than a step", {kTail}, 0, 4 * kOneFrame, true, 16, 16, {-100, -200, -300, -100}},
        {"a position beyond a loop's end", {kRamp}, 250, kOneFrame, true, 16, 16, {5000, 5100}},
        {"into the next queued buffer", {kRamp, kTail}, 98, kOneFrame, false, 1600, 4, {9800, 9900, -100, -200}},
        {"a step over a whole queued buffer", {kTail, kTail, kRamp}, 2, 5 * kOneFrame, false, 1600, 20, {-300, 100, 600}},
        {"past an empty queued buffer", {kEmpty, kTail}, 0, kOneFrame, false, 1600, 2, {-100, -200, -300}},
        {"a queued buffer of another layout ends the fetch", {kTail, kOther}, 0, kOneFrame, false, 1600, 2, {-100, -200}},
    };
    // One fetcher serves all cases because each fetch starts in a mono 16-bit buffer or an empty
    // one. It would misread 8-bit data, which is why a queued buffer of another layout has to end
    // the fetch.
    const SampleFetcher mono16 = Alu_ChooseFetcher(1, 2);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ALbuffer_struct* buffer = make(c.buffers);
        std::vector<float> out(size_t(c.frames), 0.0f);
        EXPECT_EQ(mono16(buffer, c.position, 0, c.step, c.looping, out.data(), c.frames), c.returned);
        // Whole-frame steps from fraction 0 blend nothing, and a 16-bit value divided by 32768 is
        // exact in a float, so the values can be compared for equality.
        for (size_t i = 0; i < c.firstValues.size(); ++i) EXPECT_EQ(out[i] * 32768.0f, c.firstValues[i]) << "frame " << i;
    }
}

// One update mixes 1600 frames at 48000 Hz, so a 1000-frame loop or queue is crossed once in the
// first update, leaving the position at 1600 - 1000 = 600.
TEST_F(MixerTest, UpdatesAdvanceThroughLoopsAndQueues) {
    const std::vector<int16_t> thousand(1000, 100);
    const std::vector<int16_t> hundred(100, 100);
    const ALuint loopSource = NewSource(), queueSource = NewSource(), shortSource = NewSource(), slowSource = NewSource();
    alSourcei(loopSource, AL_BUFFER, ALint(NewMono16(thousand)));
    alSourcei(loopSource, AL_LOOPING, 1);
    const ALuint queued[2] = {NewMono16(thousand), NewMono16(thousand)};
    alSourceQueueBuffers(queueSource, 2, queued);
    alSourcei(shortSource, AL_BUFFER, ALint(NewMono16(hundred)));
    const std::vector<int16_t> second(44100, 1);
    alSourcei(slowSource, AL_BUFFER, ALint(NewMono16(second, 44100)));
    for (ALuint s : {loopSource, queueSource, shortSource, slowSource}) alSourcePlay(s);
    // Only ten frames remain after this offset, so the source ends inside the first update.
    // Stopping also puts its position back to 0.
    alSourcef(shortSource, AL_SAMPLE_OFFSET, 90.0f);

    device->MixUpdates(1);
    EXPECT_EQ(Source(loopSource)->bufferPosition, 600);
    EXPECT_EQ(Source(queueSource)->currentBuffer, Buffer(queued[1]));
    EXPECT_EQ(Source(queueSource)->bufferPosition, 600);
    EXPECT_EQ(GetInt(queueSource, AL_BUFFERS_PROCESSED), 1);
    EXPECT_EQ(GetInt(shortSource, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(Source(shortSource)->bufferPosition, 0);
    // 1600 × 15052 = 24083200 sixteen-thousandths: 1469 frames and 15104 over.
    EXPECT_EQ(Source(slowSource)->bufferPosition, 1469);
    EXPECT_EQ(Source(slowSource)->fraction, 15104u);

    // The second update starts from 600 and reaches 2200. The loop wraps twice to 200, while the
    // queue, 2000 frames long in all, runs out.
    device->MixUpdates(1);
    EXPECT_EQ(Source(loopSource)->bufferPosition, 200);
    EXPECT_EQ(GetInt(loopSource, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(GetInt(queueSource, AL_SOURCE_STATE), AL_STOPPED);
    // At the end of a queue no buffer is current, and the last one counts as processed too.
    EXPECT_EQ(Source(queueSource)->currentBuffer, nullptr);
    EXPECT_EQ(GetInt(queueSource, AL_BUFFERS_PROCESSED), 2);
}

TEST_F(MixerTest, ABufferWithoutDataEndsItsSoundInsteadOfSpinning) {
    ALuint empty = 0;
    alGenBuffers(1, &empty);
    const ALuint s = NewSource();
    alSourcei(s, AL_BUFFER, ALint(empty));
    // Looping is what makes this case hard: wrapping a position by a length of 0 makes no
    // progress, so the source has to stop even though it is told to loop.
    alSourcei(s, AL_LOOPING, 1);
    alSourcePlay(s);
    for (int16_t v : device->MixUpdates(1)) ASSERT_EQ(v, 0);
    EXPECT_EQ(GetInt(s, AL_SOURCE_STATE), AL_STOPPED);
}

}  // namespace
