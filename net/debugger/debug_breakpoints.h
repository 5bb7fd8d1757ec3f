// net/debugger/debug_breakpoints.h: the breakpoint table, arming and disarming, and where the interpreter stops for a breakpoint or a step.
#pragma once

#include <cstdint>
#include <vector>

class DebugReader;
struct VMExec;

constexpr int32_t kBreakpointCount = 256;

struct Breakpoint {
    uint32_t savedWord = 0;  // the instruction word at the position (its bytes are never changed)
    uint64_t position = ~uint64_t(0);  // a code handle plus an offset; all bits set when free
    std::vector<uint8_t> condition;    // a condition blob, empty for none
};
extern Breakpoint Breakpoints[kBreakpointCount];

void Debug_InitBreakpoints();
// False when the position names no instruction of a block we handed out, or the table is full.
// A position already in the table keeps its condition.
bool Debug_AddBreakpoint(uint64_t position, std::vector<uint8_t> condition);
Breakpoint* Debug_FindBreakpoint(uint64_t position);
void Debug_RemoveBreakpoint(uint64_t position);
void Debug_ClearBreakpoints();
void Debug_ArmBreakpoints();
void Debug_DisarmBreakpoints();
// Command 9's payload: u32 count, per breakpoint u64 position, u32 set flag and, in version-2
// mode, u32 condition length and its bytes.
void Debug_SetBreakpoints(DebugReader& request);

// The source line of the frame's current instruction (its offset when the code has no line table).
int32_t Debug_SourceLine(const VMExec* ctx);
// The interpreter's hooks: the step check with the instruction count, and a reached breakpoint.
void Debug_BeforeInstruction(VMExec* ctx);
void Debug_AtBreak(VMExec* ctx);
