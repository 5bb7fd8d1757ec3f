// core/frame_timer.h: FrameTimer, a microsecond timer that follows the clock or a fixed rate; the frame's wait and FrameWait.
#pragma once

#include <cstdint>

// All times are signed 64-bit microseconds of MicrosecondClock, so nothing wraps in any run.
struct FrameTimer {
    int64_t accumulated = 0;  // sum of the ticks' advances while not paused
    int64_t lastStamp = 0;
    bool paused = false;
    double fixedRate = 0.0;   // frames per second; 0 or less: the timer follows MicrosecondClock
    int64_t lastDelta = 0;    // the last tick's advance

    void Reset();
    // Stores the rate, then resets.
    void SetRate(double rate);
    // A fixed rate advances by exactly 1,000,000 / rate (truncated); otherwise to the clock's time.
    void Tick();
    // The fixed rate; else the rate the last tick implies; else 30.
    double GetFPS() const;
};

// The game clock: its fixed rate is the game speed in layer mode.
extern FrameTimer GameClock;

// GetFPS truncated to a whole number, at most INT32_MAX.
int32_t FrameTimer_WholeFPS(const FrameTimer& timer);

constexpr int64_t kFrameWaitMaxMicroseconds = 1000000;  // one frame never waits longer
constexpr int64_t kSleepWaitMaxMicroseconds = 3000000;  // nor does one call of FrameWait

// The wait before a frame at `rate` frames per second that has already used `elapsed`:
// 1,000,000 / rate − elapsed, truncated, within 0 .. 1,000,000. A rate below 1 counts as 1.
int64_t FrameTimer_FrameWait(int32_t rate, int64_t elapsed);

// The last part of a wait spins: a sleep ends late by the timer slack (50 us by default on Linux) and
// the wake-up, measured at up to about 150 us on a busy machine. The spin is as long as sleeps have
// lately ended late, within these bounds.
constexpr int64_t kFrameWaitSpinMicroseconds = 200;
constexpr int64_t kFrameWaitSpinMinMicroseconds = 20;

// Waits d microseconds (at most three seconds): sleeps for all but RunnerSettings.sleepMargin
// milliseconds of it, then sleeps the margin up to the spin against the end time, handles window
// messages once, and spins on the clock until the time is reached or the clock runs backwards. Also
// serves "sleep" and the refresh-tied pacing of the frame's end.
void FrameWait(int64_t microseconds);
