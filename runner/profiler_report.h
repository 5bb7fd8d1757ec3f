// runner/profiler_report.h: the profiler's set-up from the command line, its frame end with the
// periodic dump, and the text report. Main thread only.
#pragma once

#include <cstdio>

// Writes the report of everything recorded since start-up (nothing is reset by a report).
void Profiler_WriteReport(std::FILE* file);
// Opens the dump file (truncating it) and writes the report; says so on the debug console.
void Profiler_Dump();
// After the main loop: one more report when the profiler was set up with a dump file.
void Profiler_FinalDump();
// Frees the profiler and the report's code-name table (Runner_Shutdown).
void Profiler_Shutdown();
