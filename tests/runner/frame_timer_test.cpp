// tests/runner/frame_timer_test.cpp: the frame's wait at its rate, FrameWait's sleeps, and FrameTimer ticks, on a fake clock.
#include "core/frame_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "core/clock.h"
#include "core/runner_settings.h"
#include "core/shell_hooks.h"
#include "tests/runner/fake_clock.h"

namespace {

constexpr int64_t k2To32 = int64_t(1) << 32;

TEST(FrameTimerWait, IsTheFrameTimeLeftWithinZeroToOneSecond) {
    struct Case {
        int32_t rate;
        int64_t elapsed;
        int64_t wait;
    };
    const Case kCases[] = {
        {30, 10000, 23333},           // 33,333.3 - 10,000, truncated
        {60, 0, 16666},
        {60, 16666, 0},
        {60, 20000, 0},               // late: no wait
        {0, 0, 1000000},              // a speed of 0 counts as 1
        {-7, 0, 1000000},
        {1, -5, 1000000},             // at most one second
        {1000000, 0, 1},
        {2000000, 0, 0},
        {30, k2To32 + 1, 0},          // a stall longer than 2^32 microseconds is still late
        {1, -(k2To32 + 1), 1000000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.rate << " fps after " << c.elapsed);
        EXPECT_EQ(FrameTimer_FrameWait(c.rate, c.elapsed), c.wait);
    }
}

class FrameWaitTest : public ::testing::Test {
protected:
    void SetUp() override { Shell_Hooks.processMessages = [] { ++Pumps; }; }
    void TearDown() override {
        RunnerSettings.sleepMargin = 10;
        Shell_Hooks.processMessages = ShellHooks{}.processMessages;
    }
    // Waits until the spin has shrunk to its least: the fake clock's sleeps end on time.
    static void SettleOnTimeSleeps() {
        for (int i = 0; i < 64; ++i) FrameWait(5000);
        fake_clock::Sleeps.clear();
    }
    static inline int Pumps = 0;
    fake_clock::Scope clock;
};

// The wait is one sleep, to the whole milliseconds the margin leaves or to the spin before the end,
// whichever is later; only the last stretch spins, and window messages are handled once, whatever
// the wait's length.
TEST_F(FrameWaitTest, SleepsOnceToTheMarginOrTheSpinThenSpins) {
    struct Case {
        int64_t wait;
        int margin;          // milliseconds
        int64_t wholeSleep;  // the whole milliseconds the margin leaves; 0 for none
        int64_t lasts;       // the time the wait takes
    };
    const Case kCases[] = {
        {8000, 10, 0, 8000},              // shorter than the margin: slept to the spin
        {50000, 10, 40000, 50000},
        {10500, 0, 10000, 10500},
        {5000000, 10, 2990000, 3000000},  // at most three seconds
        {20000, -10, 20000, 20000},       // a negative margin does not sleep past the wait
        {15, 10, 0, 15},                  // within the spin: no sleep at all
    };
    SettleOnTimeSleeps();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.wait);
        RunnerSettings.sleepMargin = c.margin;
        fake_clock::Sleeps.clear();
        Pumps = 0;
        const int64_t before = fake_clock::Now;
        FrameWait(c.wait);
        const int64_t lasted = fake_clock::Now - before;
        EXPECT_GE(lasted, c.lasts);
        EXPECT_LE(lasted, c.lasts + 2);  // stops at the first read at or past the end
        EXPECT_EQ(Pumps, 1);
        // Each read of the fake clock costs a microsecond.
        const int64_t slept = std::max(c.wholeSleep, c.lasts - kFrameWaitSpinMinMicroseconds);
        if (slept > 4) {
            ASSERT_EQ(fake_clock::Sleeps.size(), 1u);
            EXPECT_GE(fake_clock::Sleeps[0], slept - 4);
            EXPECT_LE(fake_clock::Sleeps[0], slept);
        } else {
            EXPECT_TRUE(fake_clock::Sleeps.empty());
        }
    }
    Pumps = 0;
    for (int64_t wait : {0, -5}) FrameWait(wait);
    EXPECT_EQ(Pumps, 0);
    EXPECT_TRUE(fake_clock::Sleeps.empty());
}

// Sleeps that end late lengthen the spin to cover them, so waits still end on time; once they end on
// time again the spin shrinks back.
int64_t SleepLateness = 0;
void LateSleep(int64_t microseconds) {
    fake_clock::Sleep(microseconds);
    fake_clock::Now += SleepLateness;
}

TEST_F(FrameWaitTest, TheSpinCoversHowLateSleepsEnd) {
    SettleOnTimeSleeps();
    SystemClock_SetSource(fake_clock::Read, LateSleep);
    SleepLateness = 120;
    auto spun = [](int64_t wait) {  // the wait's sleep ends this long before the end
        fake_clock::Sleeps.clear();
        FrameWait(wait);
        return wait - fake_clock::Sleeps.back() - 1;
    };
    int64_t before = fake_clock::Now;
    spun(8000);  // the first late wake-up ends after the wait
    EXPECT_LE(fake_clock::Now - before, 8000 + 120);
    for (int i = 0; i < 20; ++i) {
        before = fake_clock::Now;
        const int64_t spin = spun(8000);
        EXPECT_GE(spin, 120);
        EXPECT_LE(spin, kFrameWaitSpinMicroseconds);
        EXPECT_LE(fake_clock::Now - before, 8000 + 2);
    }
    SleepLateness = 0;
    for (int i = 0; i < 64; ++i) spun(8000);
    EXPECT_LE(spun(8000), kFrameWaitSpinMinMicroseconds + 1);
}

// The wait stops when the clock runs backwards instead of waiting for the old end.
int64_t BackwardsReads = 0;
int64_t BackwardsRead() { return ++BackwardsReads < 3 ? 1000000 : 5; }

TEST_F(FrameWaitTest, StopsWhenTheClockRunsBackwards) {
    SystemClock_SetSource(BackwardsRead, fake_clock::Sleep);
    MicrosecondClock_Init();
    BackwardsReads = 0;
    FrameWait(5000);
    EXPECT_EQ(BackwardsReads, 3);
    EXPECT_EQ(fake_clock::Sleeps.size(), 1u);  // one sleep between the reads
}

class FrameTimerTest : public ::testing::Test {
protected:
    fake_clock::Scope clock;
};

TEST_F(FrameTimerTest, FixedRateAdvancesByTheFrameTimeAndPauseStopsTheSum) {
    fake_clock::ReadTick = 0;
    fake_clock::Now = 7000;
    FrameTimer t;
    t.SetRate(60.0);
    EXPECT_EQ(t.lastStamp, 7000);
    for (int i = 0; i < 3; ++i) t.Tick();
    EXPECT_EQ(t.lastDelta, 16666);
    EXPECT_EQ(t.accumulated, 3 * 16666);
    EXPECT_EQ(t.lastStamp, 7000 + 3 * 16666);
    EXPECT_EQ(t.GetFPS(), 60.0);
    t.paused = true;
    t.Tick();
    EXPECT_EQ(t.accumulated, 3 * 16666);
    EXPECT_EQ(t.lastStamp, 7000 + 4 * 16666);

    // Rates a script may set at either extreme stay within the integers.
    t.SetRate(1e300);
    EXPECT_EQ(FrameTimer_WholeFPS(t), INT32_MAX);
    t.SetRate(1e-300);
    t.Tick();
    EXPECT_GT(t.lastDelta, 0);
    EXPECT_EQ(FrameTimer_WholeFPS(t), 0);
}

TEST_F(FrameTimerTest, ClockRateFollowsTheClockPastThirtyTwoBits) {
    fake_clock::ReadTick = 0;
    FrameTimer t;
    t.SetRate(0.0);
    EXPECT_EQ(t.lastStamp, 0);
    EXPECT_EQ(t.GetFPS(), 30.0);  // no tick yet
    fake_clock::Now = 2 * k2To32;
    t.Tick();
    EXPECT_EQ(t.lastDelta, 2 * k2To32);
    fake_clock::Now += 20000;
    t.Tick();
    EXPECT_EQ(t.lastDelta, 20000);
    EXPECT_EQ(t.accumulated, 2 * k2To32 + 20000);
    EXPECT_DOUBLE_EQ(t.GetFPS(), 50.0);
    t.Reset();
    EXPECT_EQ(t.accumulated, 0);
    EXPECT_EQ(t.GetFPS(), 30.0);
}

}  // namespace
