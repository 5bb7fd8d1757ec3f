// runner/crash_filter.h: what a headless run prints and how it ends when the process faults.
#pragma once

#include <cstdint>

// Installs the filter for the fault signals (segmentation, bus, arithmetic, illegal instruction).
// In sanitizer builds a fault the sanitizer handles goes on to its handler after the script frames
// are printed, so its report is not lost.
void Platform_InstallCrashFilter();
// Prints the crash report on standard output (the script call stack, the failing code), reports
// "Exception happened code=%08x address=%p" and ends the process with status 1.
[[noreturn]] void Platform_CrashFilter(uint32_t exceptionCode, const void* address);
// The script call stack and the failing code, on standard output.
void CrashFilter_PrintFrames();
// The exception code a fault signal stands for (0xC0000005 for an access violation ...).
uint32_t CrashFilter_ExceptionCode(int signalNumber);
