// world/vm_interpreter.cpp: running a code block: the execution context, the VM stack, the fetch loop, branches and `break`.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/script_object_services.h"
#include "core/code.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/game_options.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/script.h"
#include "core/shell_hooks.h"
#include "core/vm_running.h"
#include "world/vm_debug.h"
#include "world/vm_exec.h"
#include "world/vm_interpreter.h"
#include "world/vm_listing.h"
#include "core/vm_source_lines.h"
#include "core/vm_switches.h"

VMExec* VM_CurrentContext = nullptr;
bool VM_ExceptionUnwinding = false;

void VM_FreeTryRecords(VMTryRecord* records) {
    while (VMTryRecord* r = records) {
        records = r->next;
        delete r;
    }
}

namespace {

uint32_t BranchCounter = 0;
int32_t NestedRuns = 0;

uint32_t WordAt(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Indexed by opcode byte AND 0x1F.
constexpr VMHandler kOpcodeTable[32] = {
    Push,   DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, Pop,           DoDup,        DoConv,
    DoMul,  DoDiv,       DoRem,        DoMod,         DoAdd,           DoSub,         DoAnd,        DoOr,
    DoXor,  DoNeg,       DoNot,        DoShl,         DoShr,           DoSet,         DoBranch,     DoBranchTrue,
    DoBranchFalse, DoCall, DoPushEnv,  DoPopEnv,      DoRet,           DoExit,        DoPopNull,    DoPopNull,
};

// Where a branch or an entry may go: an instruction's start, or the end of the walk.
bool SetPosition(VMExec* ctx, int64_t target) {
    if (target < 0 || target > ctx->codeSize || (target & 3)) return false;
    const int32_t entry = ctx->offsetIndex[target / 4];
    if (entry == 0) return false;
    ctx->offset = int32_t(target);
    ctx->nextOrdinal = entry - 1;
    return true;
}

uint8_t* BlockEnd(const VMExec* ctx) { return ctx->stackBlock + ctx->stackSize; }

void FreeLocals(VMExec* ctx) {
    if (!ctx->localsBorrowed) VM_ReleaseLocals(ctx->locals);
    ctx->locals = nullptr;
}

// Leaves every call entered in this run, releasing their arguments and locals.
void UnwindCalls(VMExec* ctx, uint8_t* sp) {
    while (ctx->depth > 0) sp = VM_PopFrame(sp, ctx);
}

// The fetch loop; the debug form also gives the debugger each instruction before it runs.
template <bool kDebug>
uint8_t* RunInstructions(uint8_t* sp, VMExec* ctx) {
    while (!ctx->leaving && ctx->offset < ctx->codeSize) {
        if (__builtin_expect(sp - ctx->stackBlock < kVMStackHeadroom, 0)) {
            sp = VM_GrowStack(sp, ctx);
            if (ctx->leaving) break;
        }
        if constexpr (kDebug) {
            ctx->current = ctx->offset;
            VM_DebugHooks.beforeInstruction(ctx);
            if (ctx->leaving) break;
        }
        const int32_t at = ctx->offset;
        const uint8_t* instruction = ctx->code + at;
        const uint32_t word = WordAt(instruction);
        const VMHandler handler = ctx->handlers[ctx->nextOrdinal++];
        ctx->current = at;
        ctx->offset = at + VM_InstructionLength(word);
        sp = handler(word, sp, instruction + 4, ctx);
    }
    return sp;
}

uint8_t* Execute(VMExec* ctx) {
    uint8_t* sp = ctx->callRecord;
    for (;;) {
        // Chosen per stretch, not per instruction: a game without a debugger never takes the debug form.
        sp = __builtin_expect(VM_DebugLoopOn, 0) ? RunInstructions<true>(sp, ctx) : RunInstructions<false>(sp, ctx);
        if (ctx->leaving && ctx->resumeAtHandler) {
            // A script exception reached this run's handler: its stack level, the value on top.
            ctx->leaving = false;
            ctx->resumeAtHandler = false;
            VM_ExceptionUnwinding = false;
            sp = BlockEnd(ctx) - ctx->resumeDistance - 16;
            VM_WriteValue(sp, ctx->resumeValue);
            RValue_SetUndefined(&ctx->resumeValue);
            continue;
        }
        if (ctx->leaving) {
            UnwindCalls(ctx, sp);
            return ctx->callRecord;
        }
        if (ctx->depth == 0) return sp;
        // A called block ran off its end: its caller gets the number 0.
        sp = VM_PopFrame(sp, ctx);
        if (!VM_CheckPush(ctx, sp, 16, "Ret")) continue;
        sp -= 16;
        RValue zero;
        RValue_SetReal(&zero, 0.0);
        VM_WriteValue(sp, zero);
    }
}

}  // namespace

// ---- Errors and checks -----------------------------------------------------------------------------

void VM_Fail(VMExec* ctx, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (ctx->leaving) return;
    VM_Error(ctx, "%s", message);
    // A fatal report that returns (a launched game, a swallowed evaluation) still ends this run.
    ctx->leaving = true;
}

bool VM_ReportUnderflow(VMExec* ctx, const char* handler) {
    VM_Fail(ctx, "%s :: Execution Error - VM stack underflow", handler);
    return false;
}

bool VM_ReportOverflow(VMExec* ctx, const char* handler) {
    VM_Fail(ctx, "%s :: Execution Error - VM stack overflow", handler);
    return false;
}

void VM_ReportStackOverflow(const char* name) { Error_Fatal("Stack overflow detected - %s", name ? name : ""); }

const uint8_t* VM_TypedItemToValue(RValue* out, int type, const uint8_t* item) {
    switch (type) {
        case kVMTypeDouble: {
            double d;
            std::memcpy(&d, item, 8);
            out->real = d;
            out->kind = kKindNumber;
            return item + 8;
        }
        case kVMTypeFloat: {
            float f;
            std::memcpy(&f, item, 4);
            out->real = f;
            out->kind = kKindNumber;
            return item + 4;
        }
        case kVMTypeInt:
            out->real = VM_ReadInt32(item);
            out->kind = kKindNumber;
            return item + 4;
        case kVMTypeLong: {
            int64_t l;
            std::memcpy(&l, item, 8);
            out->real = double(l);
            out->kind = kKindNumber;
            return item + 8;
        }
        case kVMTypeBool:
            out->real = VM_ReadInt32(item);
            out->kind = kKindBool;
            return item + 4;
        case kVMTypeVariable:
            std::memcpy(&out->v64, item, 8);
            out->kind = VM_ReadKind(item);
            return item + 16;
        case kVMTypeString: {
            SharedString* s;
            std::memcpy(&s, item, sizeof s);
            out->str = s;
            out->kind = kKindString;
            return item + kVMStringItemBytes;
        }
        case kVMTypeUndefined:
            out->v64 = 0;
            out->kind = kKindUndefined;
            return item;
        default:
            return item;
    }
}

uint8_t* VM_GrowStack(uint8_t* sp, VMExec* ctx, int64_t bytes) {
    if (sp - ctx->stackBlock >= kVMStackHeadroom + bytes) return sp;
    // Doubling keeps deep recursion linear: each growth copies the whole stack.
    int64_t grown = int64_t(ctx->stackSize) + std::max<int64_t>(kVMStackGrowStep, ctx->stackSize);
    while (grown - (BlockEnd(ctx) - sp) < kVMStackHeadroom + bytes) grown *= 2;
    // Deep recursion grows the block without bound; past this many bytes it is a stack overflow.
    if (grown > kVMMaxStackBytes) {
        VM_ReportStackOverflow(ctx->name);
        ctx->leaving = true;
        return sp;
    }
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(grown), "VM_Exec", __LINE__, false));
    const int64_t used = BlockEnd(ctx) - sp;
    std::memcpy(block + grown - used, sp, size_t(used));
    uint8_t* oldEnd = BlockEnd(ctx);
    uint8_t* newEnd = block + grown;
    ctx->callRecord = newEnd - (oldEnd - ctx->callRecord);
    if (ScriptArguments.values && reinterpret_cast<uint8_t*>(ScriptArguments.values) >= ctx->stackBlock &&
        reinterpret_cast<uint8_t*>(ScriptArguments.values) <= oldEnd) {
        ScriptArguments.values = reinterpret_cast<RValue*>(newEnd - (oldEnd - reinterpret_cast<uint8_t*>(ScriptArguments.values)));
    }
    MemoryManager_Free(ctx->stackBlock);
    ctx->stackBlock = block;
    ctx->stackSize = int32_t(grown);
    return newEnd - used;
}

// ---- Blocks and runs ------------------------------------------------------------------------------

VMHandler VM_ResolveHandler(uint32_t word, const uint8_t* operand) {
    const int index = VM_HandlerIndex(word);
    if (index == 7 && ((word >> 16) & 0xFF) == 0x52 && (word & 0xF00) == 0) return DoConvIntToValue;
    if (index == 5 && ((word >> 16) & 0xFF) == 0x55 && (word & 0xFFFF) == 0xFFF9 && (word & kVMOperandBit)) return DoPopLocal;
    if (index == 25 && VM_FirstType(word) == kVMTypeInt && (word & kVMOperandBit)) {
        const int32_t id = VM_ReadInt32(operand);
        if (id >= 0 && id < kScriptIdBase) return DoCallBuiltin;
        if (id >= kScriptIdBase && id < kScriptExecuteId) return DoCallScript;
    }
    return kOpcodeTable[index];
}

bool VM_EnterBlock(VMExec* ctx, VMBuffer* buffer, int32_t entryOffset) {
    if (!buffer->IsPrepared()) buffer->Prepare(VM_ResolveHandler);
    ctx->buffer = buffer;
    ctx->code = buffer->code;
    ctx->codeSize = buffer->walkableSize;
    ctx->handlers = buffer->handlers;
    ctx->offsetIndex = buffer->offsetIndex;
    if (SetPosition(ctx, entryOffset)) return true;
    ctx->offset = ctx->codeSize;
    VM_Fail(ctx, "Execution Error - entry offset %d of %s is not an instruction", entryOffset, ctx->name ? ctx->name : "");
    return false;
}

namespace {

[[gnu::cold, gnu::noinline]] bool ReportBadTarget(VMExec* ctx, int64_t target) {
    VM_Fail(ctx, "Branch :: Execution Error - target %lld is not an instruction", static_cast<long long>(target));
    return false;
}

}  // namespace

bool VM_BranchTo(VMExec* ctx, int64_t target) {
    if (__builtin_expect(SetPosition(ctx, target), 1)) return true;
    return ReportBadTarget(ctx, target);
}

void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, int /*flags*/) {
    VM_ExecuteScoped(code, self, other, result, nullptr, nullptr);
}

void VM_ExecuteScoped(CCode* code, CInstance* self, CInstance* other, RValue* result, VxObjectBase* locals,
                      VxObjectBase* slotZero) {
    if (!code || !code->codeBuffer) return;
    if (NestedRuns >= kVMMaxNestedRuns) {
        VM_ReportStackOverflow(code->name);
        return;
    }
    if (VM_Switches.trace) DebugConsole->Output("script = %s\n", code->name ? code->name : "");
    if (VM_CodeListing) VM_ListCode(code->name, code->codeBuffer, DebugConsole);

    VMExec ctx{};
    ctx.stackSize = kVMStackFirstSize;
    ctx.stackBlock = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(ctx.stackSize), "VM_Exec", __LINE__, false));
    ctx.self = self;
    ctx.other = other;
    ctx.name = code->name;
    ctx.lineTable = code->lineBuffer;
    ctx.source = code->source;

    // The run's arguments are copies taken from the run-wide ones; the run releases them.
    const ScriptArgumentsData saved = ScriptArguments;
    int32_t argc = saved.values ? saved.count : 0;
    if (int64_t(argc) * 16 + 16 + kVMCallRecordBytes + kVMStackHeadroom > ctx.stackSize) argc = 0;
    uint8_t* end = BlockEnd(&ctx);
    auto* args = reinterpret_cast<RValue*>(end - 16 - 16 * argc);
    for (int32_t i = 0; i < argc; ++i) args[i].CopyFrom(saved.values[i]);
    ScriptArguments = {argc ? args : nullptr, argc};

    VMCallRecord base{};
    base.callerRecordDistance = -1;
    base.argumentCount = argc;
    ctx.callRecord = reinterpret_cast<uint8_t*>(args) - kVMCallRecordBytes;
    std::memcpy(ctx.callRecord, &base, sizeof base);

    ctx.outer = VM_CurrentContext;
    if (ctx.outer) ctx.outer->inner = &ctx;
    VM_CurrentContext = &ctx;
    ++NestedRuns;

    if (VxObjectBase* borrowed = VM_DebugLocals) {
        // A debugger's watch reads and writes the paused frame's locals.
        VM_DebugLocals = nullptr;
        ctx.locals = borrowed;
        ctx.localsBorrowed = true;
    } else {
        ctx.locals = locals ? locals : VM_CreateLocals(code->localCount);
        ctx.localsBorrowed = locals != nullptr;
        if (ScriptObjectsEnabled) VM_SetSlotZero(ctx.locals, slotZero);
    }

    uint8_t* sp = ctx.callRecord;
    if (VM_EnterBlock(&ctx, code->codeBuffer, code->codeOffset)) sp = Execute(&ctx);
    if (ctx.resultReady && !ctx.leaving && VM_StackAvailable(&ctx, sp) >= 16) {
        RValue top = VM_ReadValue(sp);
        if (result) {
            RValue_FreeIfNeeded(result);
            *result = top;
        } else {
            RValue_FreeIfNeeded(&top);
        }
    }

    --NestedRuns;
    VM_FreeTryRecords(ctx.tryRecords);
    RValue_FreeIfNeeded(&ctx.resumeValue);
    VM_CurrentContext = ctx.outer;
    if (ctx.outer) ctx.outer->inner = nullptr;
    FreeLocals(&ctx);
    // The arguments may have moved with a grown block.
    auto* finalArgs = reinterpret_cast<RValue*>(BlockEnd(&ctx) - 16 - 16 * argc);
    for (int32_t i = 0; i < argc; ++i) RValue_FreeIfNeeded(&finalArgs[i]);
    ScriptArguments = saved;
    MemoryManager_Free(ctx.stackBlock);
}

// ---- Branches and break -----------------------------------------------------------------------------

namespace {

// A long loop keeps the window alive: one message pump per 4096 branches.
void CountBranch() {
    if ((++BranchCounter & 0xFFF) == 0) Shell_Hooks.processMessages();
}

}  // namespace

uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    CountBranch();
    VM_BranchTo(ctx, int64_t(ctx->current) + int64_t(VM_BranchWords(word)) * 4);
    return sp;
}

uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    CountBranch();
    if (!VM_CheckPop(ctx, sp, 4, "DoBranchTrue")) return sp;
    const int32_t truth = VM_ReadInt32(sp);
    if (truth != 0) VM_BranchTo(ctx, int64_t(ctx->current) + int64_t(VM_BranchWords(word)) * 4);
    return sp + 4;
}

uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    CountBranch();
    if (!VM_CheckPop(ctx, sp, 4, "DoBranchFalse")) return sp;
    const int32_t truth = VM_ReadInt32(sp);
    if (truth == 0) VM_BranchTo(ctx, int64_t(ctx->current) + int64_t(VM_BranchWords(word)) * 4);
    return sp + 4;
}

uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    if (VM_OpcodeByte(word) == 0xFF) return DoBreak(word, sp, operand, ctx);
    // `popz`: discards the top item of the first type.
    const int bytes = VM_StackItemSize(VM_FirstType(word));
    if (!VM_CheckPop(ctx, sp, bytes, "DoPopNull")) return sp;
    if (VM_FirstType(word) == kVMTypeVariable) {
        RValue v = VM_ReadValue(sp);
        if (v.Kind() == kKindUnset) ScriptObject_Hooks.throwReferenceError("DoPopNull : Could not find variable");
        RValue_FreeIfNeeded(&v);
    } else if (VM_FirstType(word) == kVMTypeString) {
        SharedString* s;
        std::memcpy(&s, sp, sizeof s);
        SharedString::ReleaseChecked(s);
    }
    return sp + bytes;
}

uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    // Breakpoints replace handlers (vm_debug.cpp), not words: sub-operation 0 runs on here; the
    // array-index check is all `break` does.
    if ((word & 0xFFFF) == 0xFFFF) {
        if (!VM_CheckPop(ctx, sp, 4, "DoBreak")) return sp;
        const int32_t index = VM_ReadInt32(sp);
        if (index < 0) {
            VM_Fail(ctx, "Array index must be positive");
        } else if (index >= 32000) {
            VM_Fail(ctx, "Array index must be < %d", 32000);
        }
    }
    return sp;
}

// ---- What the core and the error report ask -------------------------------------------------------

namespace {

bool GetRunningInfo(VMRunningInfo* info) {
    const VMExec* ctx = VM_CurrentContext;
    if (!ctx) return false;
    while (ctx->inner) ctx = ctx->inner;
    *info = {};
    info->codeName = ctx->name ? ctx->name : "";
    info->line = -1;
    const VMLinePair* pair = ctx->lineTable ? VM_FindLineEntry(ctx->lineTable, ctx->current) : nullptr;
    if (pair && ctx->source) {
        info->hasLineTable = true;
        info->line = VM_SourceLine(pair, ctx->source);
        info->lineText = VM_SourceLineText(pair, ctx->source);
    }
    return true;
}

void LeaveNow(VMExec* ctx) {
    if (ctx) ctx->leaving = true;
}

}  // namespace

void VM_InstallHooks() {
    VM_Hooks.runCode = VM_Execute;
    VM_Hooks.getRunningInfo = GetRunningInfo;
    VM_Hooks.leaveNow = LeaveNow;
}
