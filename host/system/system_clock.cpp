// host/system/system_clock.cpp: the monotonic microsecond clock (CLOCK_MONOTONIC).
#include "host/system/system.h"

#include <time.h>

namespace {
int64_t ReadMonotonicMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

const int64_t kClockOrigin = ReadMonotonicMicroseconds();
}  // namespace

int64_t SystemClock_Microseconds() { return ReadMonotonicMicroseconds() - kClockOrigin; }
