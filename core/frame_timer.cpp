// core/frame_timer.cpp: FrameTimer ticks, the frame's wait at its rate, and FrameWait's sleeps.
#include "core/frame_timer.h"

#include <algorithm>
#include <climits>

#include "core/clock.h"
#include "core/shell_hooks.h"
#include "host/system/system.h"

// Measures game time in microseconds and paces frames. FrameTimer::Tick moves the stamp by a fixed
// step or to the clock, and GetFPS reads the rate back from that. FrameTimer_FrameWait works out
// the time a frame has left, and FrameWait_Until sleeps it away while keeping window messages
// handled.
FrameTimer GameClock;

namespace {
constexpr double kMicrosecondsPerSecond = 1000000.0;
// A tick of a tiny fixed rate saturates here (about 31 years) rather than overflowing the stamps.
constexpr double kMaxTickMicroseconds = 1e15;

// The rate must be above 0, which callers check. A rate of 60 gives 16666, the fraction being
// dropped.
int64_t TickLength(double rate) { return int64_t(std::min(kMicrosecondsPerSecond / rate, kMaxTickMicroseconds)); }

}  // namespace

void FrameTimer::Reset() {
    accumulated = 0;
    lastDelta = 0;
    paused = false;
    lastStamp = fixedRate > 0.0 ? MicrosecondClock() : 0;
}

void FrameTimer::SetRate(double rate) {
    fixedRate = rate;
    Reset();
}

void FrameTimer::Tick() {
    const int64_t stamp = fixedRate > 0.0 ? lastStamp + TickLength(fixedRate) : MicrosecondClock();
    lastDelta = stamp - lastStamp;
    // The stamp and lastDelta advance even while paused, so paused time is not added on resuming.
    if (!paused) accumulated += lastDelta;
    lastStamp = stamp;
}

double FrameTimer::GetFPS() const {
    if (fixedRate > 0.0) return fixedRate;
    if (lastDelta > 0) return kMicrosecondsPerSecond / double(lastDelta);
    return 30.0;
}

int32_t FrameTimer_WholeFPS(const FrameTimer& timer) {
    const double fps = timer.GetFPS();
    // Capped first, because converting an out-of-range double to an integer is undefined.
    return fps >= double(INT32_MAX) ? INT32_MAX : int32_t(fps);
}

int64_t FrameTimer_FrameWait(int32_t rate, int64_t elapsed) {
    // At rate 60 with 4000 used, 12666 remain.
    const double wait = kMicrosecondsPerSecond / double(std::max(rate, 1)) - double(elapsed);
    if (!(wait > 0.0)) return 0;
    return wait >= double(kFrameWaitMaxMicroseconds) ? kFrameWaitMaxMicroseconds : int64_t(wait);
}

int64_t FrameWait_Until(int64_t end) {
    const int64_t start = MicrosecondClock();
    if (end <= start) {
        Shell_Hooks.processMessages();
        return MicrosecondClock();
    }
    end = std::min(end, start + kSleepWaitMaxMicroseconds);
    SystemClock_Sleep(end - start);
    int64_t now = MicrosecondClock();
    Shell_Hooks.processMessages();
    if (now < start) return now;
    // Waking 1500 late still returns `end`; 2500 late returns the clock.
    if (now - end > kFrameWakeAllowanceMicroseconds) return now;
    while (now >= start && now < end) now = MicrosecondClock();
    return now < start ? now : end;
}

void FrameWait(int64_t microseconds) {
    if (microseconds <= 0) return;
    // Capped before the addition, so a huge wait cannot overflow.
    FrameWait_Until(MicrosecondClock() + std::min(microseconds, kSleepWaitMaxMicroseconds));
}
