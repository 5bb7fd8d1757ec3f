// core/frame_timer.cpp: FrameTimer ticks, the frame's wait at its rate, and FrameWait's sleeps.
#include "core/frame_timer.h"

#include <algorithm>
#include <climits>

#include "core/clock.h"
#include "core/runner_settings.h"
#include "core/shell_hooks.h"
#include "host/system/system.h"

FrameTimer GameClock;

namespace {
constexpr double kMicrosecondsPerSecond = 1000000.0;
// A tick of a tiny fixed rate saturates here (about 31 years) rather than overflowing the stamps.
constexpr double kMaxTickMicroseconds = 1e15;

int64_t TickLength(double rate) { return int64_t(std::min(kMicrosecondsPerSecond / rate, kMaxTickMicroseconds)); }

// How late the frame wait's sleeps end, as the wait has lately seen it: it sleeps to this much before
// its end and spins the rest. A later wake-up raises it at once, with room to spare; earlier ones
// lower it by a sixteenth of the difference a wait. Main thread only.
int64_t WakeLateness = kFrameWaitSpinMicroseconds;

void LearnWakeLateness(int64_t late) {
    const int64_t next = late > WakeLateness ? late + late / 4 : WakeLateness - (WakeLateness - late) / 16;
    WakeLateness = std::clamp(next, kFrameWaitSpinMinMicroseconds, kFrameWaitSpinMicroseconds);
}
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
    return fps >= double(INT32_MAX) ? INT32_MAX : int32_t(fps);
}

int64_t FrameTimer_FrameWait(int32_t rate, int64_t elapsed) {
    const double wait = kMicrosecondsPerSecond / double(std::max(rate, 1)) - double(elapsed);
    if (!(wait > 0.0)) return 0;
    return wait >= double(kFrameWaitMaxMicroseconds) ? kFrameWaitMaxMicroseconds : int64_t(wait);
}

void FrameWait(int64_t microseconds) {
    if (microseconds <= 0) return;
    const int64_t d = std::min(microseconds, kSleepWaitMaxMicroseconds);
    const int64_t start = MicrosecondClock();
    const int64_t end = start + d;
    // Whole milliseconds to sleep; a negative margin may not stretch the sleep past the wait.
    const int64_t margin = int64_t(RunnerSettings.sleepMargin) * 1000;
    const int64_t sleepMs = std::clamp<int64_t>((d - margin) / 1000, 0, d / 1000);
    // One sleep: to the whole milliseconds the margin leaves or, the margin being for coarse system
    // timers, to as late as sleeps have lately woken before the end, whichever is later.
    int64_t now = MicrosecondClock();
    const int64_t wake = std::max(start + sleepMs * 1000, end - WakeLateness);
    if (now >= start && wake > now) {
        SystemClock_Sleep(wake - now);
        now = MicrosecondClock();
        if (now >= start) LearnWakeLateness(now - wake);
    }
    Shell_Hooks.processMessages();
    while (now >= start && now < end) now = MicrosecondClock();
}
