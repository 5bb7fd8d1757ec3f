// net/debugger/debug_breakpoints.cpp: breakpoints over the handles we issued, their arming, the break path and stepping.
#include "net/debugger/debug_breakpoints.h"

#include <cstring>

#include "core/clock.h"
#include "core/code.h"
#include "core/game_header.h"
#include "core/profiler.h"
#include "core/vm_buffer.h"
#include "core/vm_source_lines.h"
#include "net/debugger/debug_handles.h"
#include "net/debugger/debug_io.h"
#include "net/debugger/debug_link.h"
#include "net/debugger/debug_watch.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"

// Keeps a fixed table of breakpoints and applies them as patches on the live code blocks. Entries
// change only the table when added; arming sets their patches and disarming clears them. The
// interpreter enters through two hooks, one before an instruction and one at a reached breakpoint.
// Both stop the game through Break, which takes the patches out before it waits. The shared Armed
// flag and the step fields of Debugger decide what each hook has to do.
Breakpoint Breakpoints[kBreakpointCount];

namespace {

// Equals the default position of a Breakpoint, so assigning Breakpoint{} is what frees an entry.
constexpr uint64_t kFree = ~uint64_t(0);
constexpr int32_t kInstructionsPerTickCheck = 20000;
constexpr int64_t kTickInterval = 500000;  // microseconds
constexpr int64_t kMostDebuggerCodeSteps = 10000000;

bool Armed = false;

// Positions were checked against their block when added: the offset fits.
int32_t OffsetOf(uint64_t position) { return int32_t(position & 0xFFFFFFFFu); }

// Sets or clears the entry's patch in every live block over its bytes.
void Patch(const Breakpoint& b, bool set) {
    const uint8_t* bytes = DebugHandle_CodeBytes(b.position);
    if (!bytes) return;
    // Blocks are matched by their byte pointer, and the loop goes on after a match because several
    // code objects can run the same bytes.
    for (CCode* code = CodeObjects.head; code; code = code->next) {
        if (!code->codeBuffer || code->codeBuffer->code != bytes) continue;
        if (set) VMBuffer_SetBreak(code->codeBuffer, OffsetOf(b.position));
        else VMBuffer_ClearBreak(code->codeBuffer, OffsetOf(b.position));
    }
}

// Holds the game at a breakpoint or a finished step; the breakpoints are out meanwhile.
void Break() {
    CProfiler::SetPaused(true);
    Debug_DisarmBreakpoints();
    // Without a server nothing waits here, and the game runs on.
    if (Debugger.server) Debug_WaitWhilePaused();
}

}  // namespace

// Resets the table without touching any block; Debug_ClearBreakpoints is the one that also removes
// patches.
void Debug_InitBreakpoints() {
    for (Breakpoint& b : Breakpoints) b = Breakpoint{};
    Armed = false;
    Debugger.instructionCount = 0;
}

bool Debug_AddBreakpoint(uint64_t position, std::vector<uint8_t> condition) {
    int32_t offset = 0;
    VMBuffer* buffer = DebugHandle_CodeAt(position, &offset);
    if (!buffer) return false;
    // Checked before a slot is taken, so one position never fills two entries; the new condition
    // is dropped.
    if (Debug_FindBreakpoint(position)) return true;
    for (Breakpoint& b : Breakpoints) {
        if (b.position != kFree) continue;
        std::memcpy(&b.savedWord, buffer->code + offset, 4);
        b.position = position;
        b.condition = std::move(condition);
        return true;
    }
    return false;
}

Breakpoint* Debug_FindBreakpoint(uint64_t position) {
    for (Breakpoint& b : Breakpoints) {
        if (b.position == position) return &b;
    }
    return nullptr;
}

void Debug_RemoveBreakpoint(uint64_t position) {
    Breakpoint* b = Debug_FindBreakpoint(position);
    // A free entry matches kFree in the search, so that position has to be refused here.
    if (!b || position == kFree) return;
    // Removed while armed (the keep-alive thread serves commands then): its patch goes now.
    Patch(*b, false);
    *b = Breakpoint{};
}

void Debug_ClearBreakpoints() {
    for (Breakpoint& b : Breakpoints) {
        if (b.position != kFree) Debug_RemoveBreakpoint(b.position);
    }
    Armed = false;
}

// Not guarded by Armed: calling it again patches entries added since the last arming.
void Debug_ArmBreakpoints() {
    for (const Breakpoint& b : Breakpoints) {
        if (b.position != kFree) Patch(b, true);
    }
    Armed = true;
}

void Debug_DisarmBreakpoints() {
    if (!Armed) return;
    for (int32_t i = kBreakpointCount - 1; i >= 0; --i) {
        if (Breakpoints[i].position != kFree) Patch(Breakpoints[i], false);
    }
    Armed = false;
}

void Debug_SetBreakpoints(DebugReader& request) {
    const uint32_t count = request.U32();
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t position = request.U64();
        const uint32_t set = request.U32();
        std::vector<uint8_t> condition;
        // The condition is read for removals too, since the next record starts right after it.
        // Outside LayerMode a record is 12 bytes, so two of them and the count take 28.
        if (LayerMode) condition = request.Bytes(request.U32());
        // A truncated record ends the loop, whatever count promised; the records before it stay
        // applied.
        if (request.Short()) return;
        if (set) Debug_AddBreakpoint(position, std::move(condition));
        else Debug_RemoveBreakpoint(position);
    }
}

int32_t Debug_SourceLine(const VMExec* ctx) {
    const VMBuffer* lineTable = VM_LineTable(ctx);
    const VMLinePair* pair = lineTable ? VM_FindLineEntry(lineTable, ctx->current) : nullptr;
    if (pair && VM_Source(ctx)) return VM_SourceLine(pair, VM_Source(ctx));
    // Without debug information every instruction counts as a line of its own.
    return ctx->current;
}

void Debug_BeforeInstruction(VMExec* ctx) {
    if (VM_DebuggerCodeDepth > 0) {
        // A watch or condition is never stepped, and one that runs too long is stopped.
        if (++VM_DebuggerCodeSteps > kMostDebuggerCodeSteps)
            VM_Fail(ctx, "Watch :: Execution Error - more than %d instructions", int32_t(kMostDebuggerCodeSteps));
        return;
    }
    if (Debugger.stepKind == kStepNone) {
        // The clock is read only once the count passes 20000, which keeps the cost per instruction
        // low.
        if (++Debugger.instructionCount > kInstructionsPerTickCheck) {
            Debugger.instructionCount = 0;
            if (MicrosecondClock() - Debugger.lastTick > kTickInterval) Debug_Tick();
        }
        return;
    }
    // Lines are compared within one block only: the same number in another block still counts as a
    // move.
    const bool moved = ctx->buffer != Debugger.stepCode || Debug_SourceLine(ctx) != Debugger.stepLine;
    if (!moved) return;
    const int32_t depth = Debug_CallDepth();
    bool stop = false;
    switch (Debugger.stepKind) {
        case kStepInto: stop = true; break;
        // With stepDepth 2, a call running at depth 3 is passed over, and the stop comes back at
        // depth 2 or less.
        case kStepOver: stop = depth <= Debugger.stepDepth; break;
        case kStepOut: stop = depth <= Debugger.stepDepth && ctx->buffer != Debugger.stepCode; break;
        default: break;
    }
    if (!stop) return;
    // Cleared before the wait, so that a step requested during the pause is not wiped afterwards.
    Debugger.stepKind = kStepNone;
    Break();
    Debug_ArmBreakpoints();
}

void Debug_AtBreak(VMExec* ctx) {
    bool stop = true;
    if (LayerMode && ctx->buffer) {
        const uint64_t position = DebugHandle_ForCode(ctx->buffer) + uint64_t(ctx->current);
        const Breakpoint* b = Debug_FindBreakpoint(position);
        if (b && !b->condition.empty()) {
            // The condition runs unpatched code, so it cannot stop itself.
            const std::vector<uint8_t> condition = b->condition;
            Debug_DisarmBreakpoints();
            double value = 0.0;
            // A condition that fails to evaluate stops the game; otherwise 1 stops and 0.5 runs
            // on.
            stop = !Debug_EvaluateCondition(condition.data(), int32_t(condition.size()), &value) || value > 0.5;
        }
    }
    if (stop) Break();
    else Debug_DisarmBreakpoints();
}
