// vm/vm_builtin_run.h: a built-in's run over the stack's arguments, inline for the call handler and the plain loop alike.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/builtin_registry.h"
#include "core/profiler.h"
#include "core/rvalue.h"
#include "core/stack_trace.h"
#include "vm/vm_exec.h"
#include "vm/vm_frames.h"

// Writes a result over the last argument slot of arguments that started at sp: the new top, in the
// halves the loop reads values in.
[[gnu::always_inline]] inline uint8_t* VM_PlaceResult(uint8_t* sp, int argc, const RValue& result) {
    uint8_t* at = sp + int64_t(argc) * 16 - 16;
    VM_WriteValueHalves(at, result);
    return at;
}

// The most arguments a call with fewer than its routine reads is padded to; no routine reads more.
constexpr int kVMPaddedArguments = 32;

// Runs the routine over the aligned arguments with the running built-in and its trace record set,
// then leaves its result where the arguments were. Padded: the call gave fewer than the routine
// reads (or none), so it gets the given ones followed by undefined values, never the bytes past
// them (nor null).
template <bool kPadded>
[[gnu::always_inline]] inline uint8_t* VM_RunBuiltin(const BuiltinFunctionRecord* record, int32_t id, int argc, uint8_t* sp, VMExec* ctx) {
    int32_t pad = 0;
    RValue* args = VM_AlignArguments(sp, argc, &pad);
    RValue result;
    RValue_SetReal(&result, 0.0);
    const BuiltinFunctionRecord* savedBuiltin = CurrentBuiltin;
    CurrentBuiltin = record;
    StackTraceRecord trace;
    StackTrace_Push(&trace, record->name, -1);
    ctx->builtinStackTop = sp + int64_t(argc) * 16;
    if (__builtin_expect(ProfilerEnabled, 0)) CProfiler::Begin(kProfileBuiltin, id);
    if constexpr (kPadded) {
        RValue given[kVMPaddedArguments];
        const int n = std::max(record->argumentCount, 1);
        for (int i = 0; i < n; ++i) RValue_SetUndefined(&given[i]);
        if (argc) std::memcpy(static_cast<void*>(given), args, size_t(argc) * sizeof(RValue));
        record->routine(&result, ctx->self, ctx->other, argc, given);
        if (argc) std::memcpy(static_cast<void*>(args), given, size_t(argc) * sizeof(RValue));
    } else {
        record->routine(&result, ctx->self, ctx->other, argc, args);
    }
    Profiler_EndIfEnabled();
    StackTrace_Pop(&trace);
    CurrentBuiltin = savedBuiltin;
    VM_CurrentContext = ctx;
    // A built-in's arguments often own texts, and this frame calls out anyway: released in place.
    VM_ReleaseEach(args, argc);
    return VM_PlaceResult(sp, argc, result);
}

// A built-in's quick form over the aligned arguments at sp: the new top, as the routine's run would
// leave it; null, with nothing changed, where the routine must run. It needs no frame or record.
[[gnu::always_inline]] inline uint8_t* VM_RunQuick(BuiltinQuickRoutine quick, int argc, uint8_t* sp) {
    auto* args = reinterpret_cast<RValue*>(sp);
    RValue result;
    RValue_SetReal(&result, 0.0);
    if (!quick(&result, args)) return nullptr;
    // The stack's own values, often a text the call before made: released in place.
    VM_ReleaseEach(args, argc);
    return VM_PlaceResult(sp, argc, result);
}

// The calls off the common path: an id with no routine (reported), and a call with fewer
// arguments than its routine reads, or none, so that its padding block is in no other frame.
[[gnu::cold, gnu::noinline]] uint8_t* VM_FailUnregistered(int32_t id, uint8_t* sp, VMExec* ctx);
[[gnu::noinline]] uint8_t* VM_CallBuiltinPadded(const BuiltinFunctionRecord* record, int32_t id, int argc, uint8_t* sp, VMExec* ctx);

// A built-in by id over argc arguments at sp (which the caller checked are there).
[[gnu::always_inline]] inline uint8_t* VM_CallBuiltinInline(int32_t id, int argc, uint8_t* sp, VMExec* ctx) {
    const BuiltinFunctionRecord* record = Builtin_Record(id);
    if (__builtin_expect(!record || !record->routine, 0)) return VM_FailUnregistered(id, sp, ctx);
    if (__builtin_expect(argc < record->argumentCount || argc == 0, 0)) return VM_CallBuiltinPadded(record, id, argc, sp, ctx);
    return VM_RunBuiltin<false>(record, id, argc, sp, ctx);
}
