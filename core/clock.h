// core/clock.h: the engine's microsecond clock and plain sleep, both over the host clock source.
#pragma once

#include <cstdint>

// Marks the clock's zero; called first by the runner's start-up.
void MicrosecondClock_Init();
// Microseconds since MicrosecondClock_Init, signed 64-bit throughout: it does not wrap in any run.
int64_t MicrosecondClock();
// The host clock's reading at MicrosecondClock_Init (any origin): clock seeds add it back.
int64_t MicrosecondClock_StartCount();
// Sleeps the calling thread; zero or negative returns at once. A fake clock source (tests) makes
// this advance the fake time instead of waiting.
void Platform_Sleep(int32_t milliseconds);
