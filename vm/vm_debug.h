// vm/vm_debug.h: what the interpreter offers the remote debugger above it: the debug loop's hooks, the break handler and the debugger's own code runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/vm_buffer.h"

struct RValue;
struct VMExec;
class CInstance;
class VxObjectBase;

// The debugger fills these at start-up; they run only while VM_DebugLoopOn is set, so a game
// without a debugger never calls them.
struct VMDebugHooks {
    // Before each instruction of the debug loop; ctx->current is the instruction about to run.
    void (*beforeInstruction)(VMExec* ctx) = [](VMExec*) {};
    // A patched instruction was reached. Runs with the breakpoints in force; the handler then
    // runs the instruction itself and calls afterBreak.
    void (*atBreak)(VMExec* ctx) = [](VMExec*) {};
    void (*afterBreak)() = [] {};
};
extern VMDebugHooks VM_DebugHooks;

// Set while a debugger is attached: runs started or resumed meanwhile go through the debug loop,
// which calls beforeInstruction. The plain loop never looks at it.
extern bool VM_DebugLoopOn;

// The handler a breakpoint puts in the place of an instruction's own. The instruction's bytes stay
// as they are (game data may be read-only): the word and operand it receives are the original's.
uint8_t* DoDebugBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx);

// Patches the prepared block at an instruction start; false for an offset that is no instruction
// of the block (outside it, unaligned or inside an operand). Restoring resolves the handler again.
bool VMBuffer_SetBreak(VMBuffer* buffer, int32_t offset);
bool VMBuffer_ClearBreak(VMBuffer* buffer, int32_t offset);
// True when the offset starts an instruction of the block (the block is prepared first).
bool VMBuffer_IsInstructionStart(VMBuffer* buffer, int32_t offset);

// The debugger's own code (watches, conditions): push.s takes its texts from `strings` while it
// runs, and the run borrows `locals` (null: a new scope). Errors are swallowed; true when none
// occurred. result receives what the code returned.
bool VM_RunDebuggerCode(VMBuffer* code, const std::vector<std::string>* strings, CInstance* self, CInstance* other,
                        VxObjectBase* locals, RValue* result);

// Texts of the debugger code being run, null otherwise: push.s in that block (and only there) takes
// them in place of the game data's string table.
extern const std::vector<std::string>* VM_DebugStrings;
extern const VMBuffer* VM_DebugStringsCode;
// While the debugger's code runs (any depth) the debug loop is on and counts its instructions, so
// that the debugger can stop code that would never end.
extern int32_t VM_DebuggerCodeDepth;
extern int64_t VM_DebuggerCodeSteps;
// Locals the next run borrows instead of making its own; taken (cleared) by that run.
extern VxObjectBase* VM_DebugLocals;
