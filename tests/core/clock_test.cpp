// tests/core/clock_test.cpp: MicrosecondClock and Platform_Sleep on a fake clock source and the real one.
#include "core/clock.h"

#include <gtest/gtest.h>

#include "host/system/system.h"

namespace {
int64_t FakeNow = 0;
int64_t FakeRead() { return FakeNow; }
void FakeSleep(int64_t microseconds) { FakeNow += microseconds; }

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override { SystemClock_SetSource(FakeRead, FakeSleep); }
    void TearDown() override {
        SystemClock_SetSource(nullptr, nullptr);
        MicrosecondClock_Init();
    }
};
}  // namespace

TEST_F(ClockTest, CountsFromInitAndSleepAdvancesTheFakeWithoutWaiting) {
    FakeNow = 123456;
    MicrosecondClock_Init();
    EXPECT_EQ(MicrosecondClock(), 0);
    FakeNow += 500;
    EXPECT_EQ(MicrosecondClock(), 500);

    // Sixty frames of a 60 Hz wait, as a frame loop would run them.
    for (int frame = 0; frame < 60; ++frame) Platform_Sleep(16);
    EXPECT_EQ(MicrosecondClock(), 500 + 60 * 16000);

    Platform_Sleep(0);
    Platform_Sleep(-5);
    EXPECT_EQ(MicrosecondClock(), 500 + 60 * 16000);
}

TEST_F(ClockTest, StaysExactPastThirtyTwoBits) {
    constexpr int64_t k2To32 = int64_t(1) << 32;
    struct Case { int64_t start, elapsed; };
    const Case cases[] = {
        {0, k2To32 + 3},                          // just past 2^32 microseconds (about 71.6 minutes)
        {k2To32 - 5, 10},                         // the source itself crosses 2^32
        {int64_t(1) << 40, 30LL * 86400 * 1000000},  // a month-long run on a source far from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        FakeNow = c.start;
        MicrosecondClock_Init();
        FakeNow += c.elapsed;
        EXPECT_EQ(MicrosecondClock(), c.elapsed);
    }
    // A sleep longer than 2^31 milliseconds' worth of microseconds is not cut to 32 bits either.
    FakeNow = 0;
    MicrosecondClock_Init();
    Platform_Sleep(INT32_MAX);
    EXPECT_EQ(MicrosecondClock(), int64_t(INT32_MAX) * 1000);
}

TEST(Clock, RealSourceIsMonotonicAndSleeps) {
    MicrosecondClock_Init();
    const int64_t before = MicrosecondClock();
    EXPECT_GE(before, 0);
    Platform_Sleep(2);
    EXPECT_GE(MicrosecondClock() - before, 2000);
}
