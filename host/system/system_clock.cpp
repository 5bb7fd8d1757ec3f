// host/system/system_clock.cpp: the monotonic microsecond clock (CLOCK_MONOTONIC) and the replaceable clock source.
#include "host/system/system.h"

#include <atomic>
#include <cerrno>
#include <sys/prctl.h>
#include <time.h>

namespace {
int64_t ReadMonotonicMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

const int64_t kClockOrigin = ReadMonotonicMicroseconds();

// An absolute deadline, so that a signal ending the sleep early does not lengthen the total wait.
// The sleeping thread's timer slack is made the least the system allows, once: by default the
// system may end a sleep up to 50 microseconds late to gather wake-ups, which a frame's wait then
// spends spinning.
void SleepMonotonicMicroseconds(int64_t microseconds) {
    thread_local const bool tightened = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)tightened;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    int64_t nanoseconds = int64_t(deadline.tv_nsec) + (microseconds % 1000000) * 1000;
    deadline.tv_sec += time_t(microseconds / 1000000 + nanoseconds / 1000000000);
    deadline.tv_nsec = long(nanoseconds % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

std::atomic<SystemClockReadFn> ClockRead{ReadMonotonicMicroseconds};
std::atomic<SystemClockSleepFn> ClockSleep{SleepMonotonicMicroseconds};
}  // namespace

int64_t SystemClock_Microseconds() { return ReadMonotonicMicroseconds() - kClockOrigin; }

void SystemClock_SetSource(SystemClockReadFn read, SystemClockSleepFn sleep) {
    ClockRead.store(read ? read : ReadMonotonicMicroseconds);
    ClockSleep.store(sleep ? sleep : SleepMonotonicMicroseconds);
}

int64_t SystemClock_Read() { return ClockRead.load()(); }

void SystemClock_Sleep(int64_t microseconds) {
    if (microseconds <= 0) return;
    ClockSleep.load()(microseconds);
}
