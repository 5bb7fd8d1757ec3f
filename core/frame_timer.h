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

// A frame's wait sleeps to its end, with the least timer slack the system allows, and the frame
// starts when the sleep ends. A wake-up at most this late still counts as on time, so that the next
// frame keeps its schedule and lateness does not add up from frame to frame; a later one (a stall)
// starts the schedule again from the clock. A sleep ends late by its slack and the wake-up, about
// 150 us on a busy machine and now and then a millisecond or more when the cores are all taken; the
// next frame's shorter wait takes such a delay back, so a loaded machine still runs at the room's speed.
constexpr int64_t kFrameWakeAllowanceMicroseconds = 2000;

// Waits until `end` on MicrosecondClock, at most three seconds from now: one sleep to it, window
// messages once, then a spin on the clock only if the sleep ended early, until the time is reached or
// the clock runs backwards. An end already reached handles the messages and returns the clock. Returns
// when the frame after the wait counts as begun: `end` if the wait ended within the allowance of it,
// else the clock at its end.
int64_t FrameWait_Until(int64_t end);
// The same for a wait of d microseconds from now (at most three seconds); d of 0 or less returns at
// once. Serves "sleep" and the refresh-tied pacing of the frame's end too.
void FrameWait(int64_t microseconds);
