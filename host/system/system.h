// host/system/system.h: the operating-system services the engine needs (locks, clock, message box, stack text).
#pragma once

#include <cstdint>

// A recursive lock. The name only documents which lock is meant; it is not kept.
struct SystemLock;

SystemLock* SystemLock_Create(const char* name);
void SystemLock_Destroy(SystemLock* lock);
void SystemLock_Enter(SystemLock* lock);
void SystemLock_Leave(SystemLock* lock);
// A memory barrier run by every thread of the process that is running now (a thread that is not has
// passed one when it stopped). Ready tells whether the system offers it, setting it up on the first
// call; without it ProcessBarrier must not be relied on.
bool SystemLock_ProcessBarrierReady();
void SystemLock_ProcessBarrier();

// Monotonic microseconds since the first call in this process; 64-bit so it never wraps in a run.
int64_t SystemClock_Microseconds();

// The clock source that the engine's clock and sleep use: monotonic microseconds (any origin) and a
// sleep of that many microseconds. Tests install a fake whose sleep advances its own clock, so that
// waits built on the clock end at once and runs are deterministic. Null functions restore the real
// source (CLOCK_MONOTONIC and clock_nanosleep). The source may be read from any thread.
using SystemClockReadFn = int64_t (*)();
using SystemClockSleepFn = void (*)(int64_t microseconds);
void SystemClock_SetSource(SystemClockReadFn read, SystemClockSleepFn sleep);
int64_t SystemClock_Read();
// A zero or negative time returns at once.
void SystemClock_Sleep(int64_t microseconds);

// A modal, topmost message box, through the back end installed last; the caption may be null.
void System_ShowMessageBox(const char* caption, const char* text);

// The null back end, in place until one is installed and where a dialog cannot be shown:
// "[caption] text" on standard error.
void System_WriteMessageToStandardError(const char* caption, const char* text);
// Replaces the message-box back end (the runner installs its dialog at start-up; null restores
// the standard-error one).
using SystemMessageBoxFn = void (*)(const char* caption, const char* text);
void System_SetMessageBoxHandler(SystemMessageBoxFn handler);

// Return addresses of the calling thread, innermost first; `skip` frames are dropped from the top.
// Returns the number written, at most `capacity`.
int System_CaptureStack(void** frames, int capacity, int skip);
// Best-effort symbol name of a code address; writes an empty text when none is known.
void System_SymbolName(void* address, char* out, int outSize);
