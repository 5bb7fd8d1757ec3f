// core/profiler.h: the profiler's timing marks around built-in calls, code runs and sprite work.
#pragma once

#include <cstdint>

// Run-wide switch; the marks are made only while it is set.
extern bool ProfilerEnabled;

// Node kinds of a mark.
constexpr int kProfileBuiltin = 0;  // id: built-in table index
constexpr int kProfileCode = 1;     // id: code index
constexpr int kProfileSprite = 6;   // id: 3 precise collision, 15 sprite draw, 16 simple sprite draw

class CProfiler {
public:
    // Opens the node for (kind, id); call only while ProfilerEnabled is set.
    static void Begin(int kind, int32_t id);
    // Closes the innermost open node.
    static void End();
};
