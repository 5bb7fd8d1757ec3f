// vm/vm_debug.cpp: breakpoint patches of prepared blocks, the break handler and runs of the debugger's own code.
#include "vm/vm_debug.h"

#include <cstring>

#include "core/code.h"
#include "core/error_report.h"
#include "vm/vm_exec.h"
#include "vm/vm_interpreter.h"

VMDebugHooks VM_DebugHooks;
bool VM_DebugLoopOn = false;
const std::vector<std::string>* VM_DebugStrings = nullptr;
const VMBuffer* VM_DebugStringsCode = nullptr;
VxObjectBase* VM_DebugLocals = nullptr;
int32_t VM_DebuggerCodeDepth = 0;
int64_t VM_DebuggerCodeSteps = 0;

namespace {

// The ordinal of the instruction starting at the offset, or -1.
int32_t OrdinalAt(VMBuffer* buffer, int32_t offset) {
    if (!buffer) return -1;
    // The offset index and the handlers exist only after preparation, so a breakpoint may be set
    // in a block that has not run yet.
    if (!buffer->IsPrepared()) buffer->Prepare(VM_ResolveHandler, VM_BuildFastOps);
    if (offset < 0 || offset >= buffer->walkableSize || (offset & 3)) return -1;
    // The index has one entry per 4-byte word and stores the ordinal plus one: an entry of 3 gives
    // ordinal 2, and 0, where no instruction starts, gives -1.
    return buffer->offsetIndex[offset / 4] - 1;
}

}  // namespace

bool VMBuffer_IsInstructionStart(VMBuffer* buffer, int32_t offset) { return OrdinalAt(buffer, offset) >= 0; }

bool VMBuffer_SetBreak(VMBuffer* buffer, int32_t offset) {
    const int32_t ordinal = OrdinalAt(buffer, offset);
    if (ordinal < 0) return false;
    buffer->handlers[ordinal] = DoDebugBreak;
    if (buffer->fastOps) VM_BuildFastOps(buffer);  // the loop must call the break handler
    return true;
}

// The code bytes never changed, so the original handler is found again from the instruction word
// and the operand 4 bytes after it.
bool VMBuffer_ClearBreak(VMBuffer* buffer, int32_t offset) {
    const int32_t ordinal = OrdinalAt(buffer, offset);
    if (ordinal < 0) return false;
    uint32_t word;
    std::memcpy(&word, buffer->code + offset, 4);
    buffer->handlers[ordinal] = VM_ResolveHandler(word, buffer->code + offset + 4);
    if (buffer->fastOps) VM_BuildFastOps(buffer);
    return true;
}

// The handler table holds this function at the patched place, so the real handler is resolved from
// the word; calling through the table would recurse.
uint8_t* DoDebugBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    VM_DebugHooks.atBreak(ctx);
    // The instruction itself, resolved as the block's preparation would have.
    sp = VM_ResolveHandler(word, operand)(word, sp, operand, ctx);
    VM_DebugHooks.afterBreak();
    return sp;
}

bool VM_RunDebuggerCode(VMBuffer* code, const std::vector<std::string>* strings, CInstance* self, CInstance* other,
                        VxObjectBase* locals, RValue* result) {
    // A temporary code object wraps the caller's buffer so that VM_Execute can run it.
    CCode watch(-1, 0);
    watch.codeBuffer = code;
    watch.name = "watch";
    // These run-wide settings are saved and put back below, so a run started inside another leaves
    // the outer one's in force.
    const std::vector<std::string>* savedStrings = VM_DebugStrings;
    const VMBuffer* savedStringsCode = VM_DebugStringsCode;
    const bool savedSwallow = ErrorState.swallowErrors;
    const bool savedCodeError = ErrorState.codeError;
    const bool savedLoop = VM_DebugLoopOn;
    // Only the outermost run resets the count; nested runs add to the same total.
    if (VM_DebuggerCodeDepth++ == 0) VM_DebuggerCodeSteps = 0;
    VM_DebugLoopOn = true;
    VM_DebugStrings = strings;
    VM_DebugStringsCode = code;
    VM_DebugLocals = locals;
    VM_LendLocals(locals);
    ErrorState.swallowErrors = true;
    // Cleared so that, after the run, the flag tells of this run's errors alone; the earlier state
    // is then restored.
    ErrorState.codeError = false;
    VM_Execute(&watch, self, other, result, 0);
    const bool failed = ErrorState.codeError;
    ErrorState.swallowErrors = savedSwallow;
    ErrorState.codeError = savedCodeError;
    --VM_DebuggerCodeDepth;
    VM_DebugLoopOn = savedLoop;
    VM_DebugStrings = savedStrings;
    VM_DebugStringsCode = savedStringsCode;
    // Cleared rather than restored, so a run that ended before taking the locals can't leave them
    // to a later one.
    VM_DebugLocals = nullptr;
    watch.codeBuffer = nullptr;  // the caller's
    return !failed;
}
