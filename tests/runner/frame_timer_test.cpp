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
    void TearDown() override { Shell_Hooks.processMessages = ShellHooks{}.processMessages; }
    static inline int Pumps = 0;
    fake_clock::Scope clock;
};

// Sleeps that end this much after their time.
int64_t SleepLateness = 0;
void LateSleep(int64_t microseconds) {
    fake_clock::Sleep(microseconds);
    fake_clock::Now += SleepLateness;
}

// The wait is one sleep to its end, whatever its length and the sleep margin; nothing spins after a
// sleep that ends on time, and window messages are handled once.
TEST_F(FrameWaitTest, SleepsOnceToTheEndAndPumpsOnce) {
    struct Case {
        int64_t wait;
        int64_t lasts;
    };
    const Case kCases[] = {{8000, 8000}, {16666, 16666}, {15, 15}, {5000000, 3000000}};  // at most three seconds
    for (int margin : {10, 0, -10}) {
        RunnerSettings.sleepMargin = margin;
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.wait << " with a margin of " << margin);
            fake_clock::Sleeps.clear();
            Pumps = 0;
            const int64_t before = fake_clock::Now;
            FrameWait(c.wait);
            const int64_t lasted = fake_clock::Now - before;
            EXPECT_GE(lasted, c.lasts);
            EXPECT_LE(lasted, c.lasts + 3);  // each read of the fake clock costs a microsecond
            EXPECT_EQ(Pumps, 1);
            ASSERT_EQ(fake_clock::Sleeps.size(), 1u);
            EXPECT_GE(fake_clock::Sleeps[0], c.lasts - 2);
            EXPECT_LE(fake_clock::Sleeps[0], c.lasts);
        }
    }
    RunnerSettings.sleepMargin = 10;
    Pumps = 0;
    fake_clock::Sleeps.clear();
    for (int64_t wait : {0, -5}) FrameWait(wait);
    EXPECT_EQ(Pumps, 0);
    EXPECT_TRUE(fake_clock::Sleeps.empty());
}

// A wake-up within the allowance counts as the end itself, so the next frame keeps the schedule; a
// later one counts from the clock; an end already passed handles the messages and returns the clock
// without a sleep.
TEST_F(FrameWaitTest, TheFrameBeginsAtItsEndUnlessTheWakeUpIsPastTheAllowance) {
    SystemClock_SetSource(fake_clock::Read, LateSleep);
    struct Case {
        int64_t lateness;
        bool onTime;
    };
    const Case kCases[] = {{0, true}, {150, true}, {kFrameWakeAllowanceMicroseconds - 2, true},
                           {kFrameWakeAllowanceMicroseconds + 1, false}, {4000, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lateness);
        SleepLateness = c.lateness;
        Pumps = 0;
        const int64_t end = fake_clock::Now + 10000;
        const int64_t begun = FrameWait_Until(end);
        EXPECT_EQ(Pumps, 1);
        if (c.onTime) {
            EXPECT_EQ(begun, end);
        } else {
            EXPECT_GE(begun, end + c.lateness);
            EXPECT_LE(begun, end + c.lateness + 2);
        }
    }
    SleepLateness = 0;
    Pumps = 0;
    fake_clock::Sleeps.clear();
    const int64_t now = fake_clock::Now;
    EXPECT_GE(FrameWait_Until(now - 5), now);
    EXPECT_EQ(Pumps, 1);
    EXPECT_TRUE(fake_clock::Sleeps.empty());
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
