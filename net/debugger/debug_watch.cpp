// net/debugger/debug_watch.cpp: reading, bounds-checking and linking the debugger's compiled expressions, and running them.
#include "net/debugger/debug_watch.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/builtin_registry.h"
#include "core/rvalue.h"
#include "core/value_convert.h"
#include "core/variable_names.h"
#include "core/vm_buffer.h"
#include "core/vm_verify.h"
#include "net/debugger/debug_io.h"
#include "net/debugger/debug_values.h"
#include "world/instance.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"
#include "vm/vm_frames.h"

namespace {

constexpr const char* kUnableToEvaluate = "Unable to evaluate";
// Each use of a variable takes 8 bytes of the request, of a function or an end 4: counts larger
// than the rest of the request can hold are cut short there.
constexpr uint32_t kVariableUseBytes = 8, kOffsetBytes = 4;

CInstance* Placeholder = nullptr;

// The word at `at` lies inside the code on a word boundary.
bool WordInside(const std::vector<uint8_t>& code, int64_t at) {
    return at >= 0 && (at & 3) == 0 && at + 4 <= int64_t(code.size());
}

void PutWord(std::vector<uint8_t>& code, int64_t at, uint32_t word) { std::memcpy(code.data() + at, &word, 4); }

uint32_t GetWord(const std::vector<uint8_t>& code, int64_t at) {
    uint32_t word;
    std::memcpy(&word, code.data() + at, 4);
    return word;
}

// Every variable reference must carry an id the link gave it: an operand left as the debugger sent
// it could name any slot, and the interpreter would grow a scope to reach it.
bool ReferencesLinked(const std::vector<uint8_t>& code, const std::vector<int64_t>& linked) {
    for (size_t at = 0; at + 4 <= code.size();) {
        const uint32_t word = GetWord(code, int64_t(at));
        const int handler = VM_HandlerIndex(word);
        const bool push = handler == 0 && VM_FirstType(word) == kVMTypeVariable;
        const bool reference = push || (handler >= 1 && handler <= 3) || handler == 5;
        // The handlers read the operand even without the operand bit: such an instruction is refused.
        if (reference && (!(word & kVMOperandBit) || std::find(linked.begin(), linked.end(), int64_t(at) + 4) == linked.end()))
            return false;
        at += size_t(VM_InstructionLength(word));
    }
    return true;
}

}  // namespace

bool Debug_LinkWatch(DebugReader& request, DebugWatchCode* out) {
    request.Text();  // the expression as typed
    out->code = request.Bytes(request.U32());
    std::vector<uint8_t>& code = out->code;
    bool linked = true;
    std::vector<int64_t> variableWords;

    const uint32_t variables = request.U32();
    for (uint32_t v = 0; v < variables && !request.Short(); ++v) {
        const std::string name = request.Text();
        const uint32_t uses = request.Fits(request.U32(), kVariableUseBytes);
        for (uint32_t u = 0; u < uses; ++u) {
            const int32_t scope = request.S32();
            const int64_t at = int64_t(request.U32()) + 4;
            const int32_t id = Variable_ResolveName(name.c_str(), scope);
            if (!WordInside(code, at) || id < 0) {
                linked = false;
                continue;
            }
            PutWord(code, at, (GetWord(code, at) & 0xF0000000u) | (uint32_t(id) & 0x0FFFFFFFu));
            variableWords.push_back(at);
        }
    }
    const uint32_t functions = request.U32();
    for (uint32_t f = 0; f < functions && !request.Short(); ++f) {
        const std::string name = request.Text();
        const uint32_t uses = request.Fits(request.U32(), kOffsetBytes);
        int id = -1;
        const bool found = Builtin_ResolveName(name.c_str(), &id);
        for (uint32_t u = 0; u < uses; ++u) {
            const int64_t at = int64_t(request.U32()) + 4;
            if (!WordInside(code, at) || !found) {
                linked = false;
                continue;
            }
            PutWord(code, at, uint32_t(id));
        }
    }
    const uint32_t strings = request.U32();
    for (uint32_t s = 0; s < strings && !request.Short(); ++s) out->strings.push_back(request.Text());
    const uint32_t ends = request.Fits(request.U32(), kOffsetBytes);
    for (uint32_t e = 0; e < ends; ++e) {
        const int64_t at = int64_t(request.U32()) - 4;
        if (!WordInside(code, at)) {
            linked = false;
            continue;
        }
        PutWord(code, at, kWatchEndWord);
    }
    return linked && !request.Short() && ReferencesLinked(code, variableWords);
}

namespace {

void SetUnset(RValue* value) {
    value->v64 = 0;
    value->flags = 0;
    value->kind = kKindUnset;
}

// Runs linked code with the paused frame's self, other and locals (the placeholder instance stands
// in for a missing self or other); false when it failed.
bool RunLinked(const DebugWatchCode& watch, RValue* result) {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    VxObjectBase* locals = nullptr;
    if (VMExec* paused = VM_CurrentContext) {
        // A frame that makes its locals on first use gets them now, so the watch reads and writes
        // the frame's own, as it would had the frame made them on entry.
        if (paused->buffer) VM_MakeLocalsOnDemand(paused, kVMScopeLocal, 0);
        self = paused->self;
        other = paused->other;
        locals = paused->locals;
    }
    if (!self || !other) {
        if (!Placeholder) Placeholder = new CInstance(0.0f, 0.0f, -1, -1);
        if (!self) self = Placeholder;
        if (!other) other = Placeholder;
    }
    // The debugger's code meets the same stack check as the game's before it runs.
    int tryHook = -1, tryUnhook = -1;
    if (!Builtin_ResolveName("@@try_hook@@", &tryHook)) tryHook = -1;
    if (!Builtin_ResolveName("@@try_unhook@@", &tryUnhook)) tryUnhook = -1;
    const int32_t entry = 0;
    std::string why;
    if (!VM_VerifyBlock(watch.code.data(), int32_t(watch.code.size()), &entry, 1, tryHook, tryUnhook, &why)) return false;
    // The block borrows the linked bytes; the interpreter checks every branch and operand in them.
    VMBuffer buffer(watch.code.data(), int32_t(watch.code.size()), false);
    return VM_RunDebuggerCode(&buffer, &watch.strings, self, other, locals, result);
}

}  // namespace

void Debug_RunWatch(const DebugWatchCode& watch, RValue* result) {
    RValue_FreeIfNeeded(result);
    SetUnset(result);
    if (!RunLinked(watch, result)) {
        RValue_FreeIfNeeded(result);
        RValue_SetString(result, kUnableToEvaluate);
    }
}

bool Debug_EvaluateCondition(const uint8_t* blob, int32_t length, double* value) {
    *value = 0.0;
    DebugReader request(blob, length);
    DebugWatchCode watch;
    if (!Debug_LinkWatch(request, &watch)) return false;
    RValue result;
    SetUnset(&result);
    const bool ran = RunLinked(watch, &result);
    if (ran && result.Kind() != kKindUnset) *value = RValue_ToReal(&result);
    RValue_FreeIfNeeded(&result);
    return ran;
}

void Debug_WriteWatches(DebugReader& request, DebugWriter& reply) {
    const uint32_t count = request.U32();
    const size_t counted = reply.Placeholder();
    uint32_t written = 0;
    for (uint32_t i = 0; i < count && !request.Short(); ++i) {
        const uint32_t id = request.U32();
        DebugWatchCode watch;
        const bool linked = Debug_LinkWatch(request, &watch);
        if (request.Short()) break;
        RValue result;
        SetUnset(&result);
        if (linked) {
            Debug_RunWatch(watch, &result);
        } else {
            RValue_SetString(&result, kUnableToEvaluate);
        }
        reply.U32(id);
        Debug_WriteValue(reply, result);
        RValue_FreeIfNeeded(&result);
        ++written;
    }
    reply.Patch(counted, written);
}

void Debug_FreeWatchPlaceholder() {
    delete Placeholder;
    Placeholder = nullptr;
}
