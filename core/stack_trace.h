// core/stack_trace.h: the chain of records that every compiled function pushes, for error reports.
#pragma once

#include <cstdint>

struct StackTraceRecord {
    StackTraceRecord* previous;
    const char* functionName;
    int32_t line;  // negative when no line is known
};

// Innermost record; compiled code reaches it through the compiled-code descriptor.
extern StackTraceRecord* StackTraceHead;
// The head that the error and crash reports walk: the one a compiled game's descriptor names, set
// while the game data is loaded, else the engine's own.
extern StackTraceRecord** StackTraceChain;
inline const StackTraceRecord* StackTrace_Innermost() { return StackTraceChain ? *StackTraceChain : StackTraceHead; }

inline void StackTrace_Push(StackTraceRecord* record, const char* name, int32_t line) {
    record->previous = StackTraceHead;
    record->functionName = name;
    record->line = line;
    StackTraceHead = record;
}
inline void StackTrace_Pop(StackTraceRecord* record) { StackTraceHead = record->previous; }
