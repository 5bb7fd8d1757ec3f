// core/clock.cpp: MicrosecondClock and Platform_Sleep.
#include "core/clock.h"

#include <atomic>

#include "host/system/system.h"

namespace {
// The host source already counts microseconds, so there is no counter frequency to scale by and
// no product that could overflow.
std::atomic<int64_t> ClockStart{0};
}  // namespace

void MicrosecondClock_Init() { ClockStart.store(SystemClock_Read()); }

int64_t MicrosecondClock() { return SystemClock_Read() - ClockStart.load(); }

int64_t MicrosecondClock_StartCount() { return ClockStart.load(); }

void Platform_Sleep(int32_t milliseconds) { SystemClock_Sleep(int64_t(milliseconds) * 1000); }
