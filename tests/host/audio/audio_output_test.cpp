// tests/host/audio/audio_output_test.cpp: the update ring's pacing (whole updates, never more than
// the ring ahead of playback) and the SDL output under the dummy driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host/audio/audio_output.h"
#include "host/audio/audio_ring.h"

namespace {

// The ring leaves updateFrames at its default here, and the expected numbers need that to be 1600
// frames: four updates make 6400 frames. An update counts as free only when playback has left all
// of it, so partly played updates are rounded away.
TEST(AudioRing, OnlyWholeFreeUpdatesAreMixed) {
    struct Case {
        int64_t written, played;
        int32_t free;
    };
    // With 6400 written and 1599 played, 4801 frames still wait and the 1599 free ones fall one
    // short of an update, so the answer is 0. One more played frame makes it 1.
    constexpr Case kCases[] = {
        {0, 0, 4},          {1600, 0, 3},         {6400, 0, 0},           {6400, 1599, 0},
        {6400, 1600, 1},    {6400, 4000, 2},      {16000, 9600, 0},       {16000, 11200, 1},
    };
    std::vector<int16_t> samples(4 * 1600 * 2);
    AudioRing ring;
    ring.samples = samples.data();
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "written " << c.written << ", played " << c.played);
        ring.written = c.written;
        ring.played = c.played;
        EXPECT_EQ(AudioRing_FreeUpdates(ring), c.free);
        // Positions only grow, so the slot comes from the remainder: 16000 % 6400 is frame 3200,
        // which is sample 6400 because a frame holds two samples.
        EXPECT_EQ(AudioRing_NextUpdate(ring), samples.data() + (c.written % 6400) * 2);
    }
}

TEST(AudioRing, PlaybackTakesWrittenFramesAcrossTheWrapThenSilence) {
    std::vector<int16_t> samples(2 * 4 * 2);  // four updates of two stereo frames
    AudioRing ring;
    // The ring only points at this storage, so the vector has to outlive it.
    ring.samples = samples.data();
    ring.updateFrames = 2;
    for (int update = 0; update < 4; ++update) {
        int16_t* at = AudioRing_NextUpdate(ring);
        // Values name their origin: update 2 holds 20 to 23, so a misplaced frame shows up in the
        // comparisons below.
        for (int i = 0; i < 4; ++i) at[i] = int16_t(update * 10 + i);
        AudioRing_CommitUpdate(ring);
    }
    EXPECT_EQ(AudioRing_FreeUpdates(ring), 0);
    int16_t out[12];
    EXPECT_EQ(AudioRing_Play(ring, out, 6), 6);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[11], 23);
    // Six of the eight frames are gone and the last two still occupy one update, which leaves
    // three free.
    EXPECT_EQ(AudioRing_FreeUpdates(ring), 3);
    int16_t* at = AudioRing_NextUpdate(ring);
    EXPECT_EQ(at, samples.data()) << "the next update goes to the ring's start";
    for (int i = 0; i < 4; ++i) at[i] = int16_t(40 + i);
    AudioRing_CommitUpdate(ring);
    // Two frames of update 3, the two new ones across the wrap, then two of silence.
    std::fill(std::begin(out), std::end(out), int16_t(-1));
    // Only four frames are waiting, so the call returns 4, and the rest of the buffer must turn
    // from -1 to 0.
    EXPECT_EQ(AudioRing_Play(ring, out, 6), 4);
    EXPECT_EQ((std::vector<int16_t>(out, out + 12)), (std::vector<int16_t>{30, 31, 32, 33, 40, 41, 42, 43, 0, 0, 0, 0}));
    // Silence does not count as played: both positions stop at 10 frames, not 12.
    EXPECT_EQ(ring.played.load(), ring.written.load());
}

// The counters are atomic because the mix callback runs on the output's thread while the test
// polls them.
struct MixCounter {
    std::atomic<int32_t> calls{0};
    std::atomic<int32_t> wrongSize{0};
};

void CountMix(void* user, int16_t* samples, int32_t frames) {
    auto* counter = static_cast<MixCounter*>(user);
    if (frames != 1600) counter->wrongSize.fetch_add(1);
    for (int32_t i = 0; i < frames * 2; ++i) samples[i] = 0;
    // Counted last, so a wrong size is already recorded when the test sees this call.
    counter->calls.fetch_add(1);
}

// SDL's dummy driver consumes sound at real-time pace without a sound card.
TEST(AudioOutput, MixesWholeUpdatesOnItsThreadAtPlaybackPace) {
    // SDL picks its driver when audio is initialised, so the variable has to be set before
    // AudioOutput_Init.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string whyNot;
    ASSERT_TRUE(AudioOutput_Init(&whyNot)) << whyNot;
    EXPECT_GE(AudioOutput_DeviceCount(), 1);
    AudioOutputFormat format;
    AudioOutput* output = AudioOutput_Open(nullptr, format, &whyNot);
    ASSERT_NE(output, nullptr) << whyNot;
    MixCounter counter;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(AudioOutput_Start(output, CountMix, &counter, &whyNot)) << whyNot;
    const auto deadline = start + std::chrono::seconds(20);
    // The eighth call can come only after playback has freed four updates, about 0.13 s at 30 per
    // second. The deadline keeps a stalled device from hanging the test.
    while (counter.calls.load() < 8 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Stopping comes before the final counts are read, and before the counter, a local of this
    // test, goes out of scope.
    AudioOutput_Stop(output);
    // Measured after the stop, so the time covers the counted calls: 0.2 s would allow 4 + 6 + 4 =
    // 14.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(counter.calls.load(), 8) << "playback moves on";
    EXPECT_EQ(counter.wrongSize.load(), 0);
    // Four updates fill the ring at once; more only as playback frees them (30 per second).
    EXPECT_LE(counter.calls.load(), 4 + int32_t(seconds * 30.0) + 4) << seconds << " s";
    AudioOutput_Close(output);
    AudioOutput_Quit();
}

TEST(AudioOutput, AnUnknownDeviceDoesNotOpen) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string whyNot;
    ASSERT_TRUE(AudioOutput_Init(&whyNot)) << whyNot;
    EXPECT_EQ(AudioOutput_Open("no such device", AudioOutputFormat{}, &whyNot), nullptr);
    EXPECT_FALSE(whyNot.empty());
    AudioOutput_Quit();
}

}  // namespace
