// core/profiler.cpp: the profiler's timing marks.
#include "core/profiler.h"

bool ProfilerEnabled = false;

// TODO: timing nodes (find or add, push with the start time, pop and add the elapsed
// microseconds) arrive with the profiler itself; nothing turns the switch on before then.
void CProfiler::Begin(int /*kind*/, int32_t /*id*/) {}

void CProfiler::End() {}
