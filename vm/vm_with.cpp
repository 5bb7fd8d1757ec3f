// vm/vm_with.cpp: with-blocks in the bytecode: `pushenv` gathers the target's instances, `popenv` visits the next or leaves.
#include <cstring>

#include "world/instance.h"
#include "world/instance_id_map.h"
#include "vm/vm_exec.h"
#include "world/with_iterator.h"

namespace {

// With-records are pointer-sized words on the VM stack, lowest address first:
//   {next instance or null, saved other, saved self}
//   {second instance, null, saved other, saved self}
//   {list marker, cursor, list base, saved other, saved self}: three or more, walked back
constexpr int kWord = int(sizeof(void*));
const uintptr_t kListMarker = ~uintptr_t(0);

uintptr_t WordAt(const uint8_t* p) {
    uintptr_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

uint8_t* PushWord(uint8_t* sp, uintptr_t w) {
    sp -= kWord;
    std::memcpy(sp, &w, sizeof w);
    return sp;
}

bool IsLive(const CInstance* instance) { return instance && !instance->markedDestroyed && !instance->deactivated; }

uint8_t* SkipBody(uint32_t word, uint8_t* sp, VMExec* ctx) {
    sp = PushWord(sp, 0);
    VM_BranchTo(ctx, int64_t(ctx->current) + int64_t(VM_BranchWords(word)) * 4);
    return sp;
}

// Restores self and other from the two words at `saved` and returns the stack above them.
uint8_t* Restore(uint8_t* saved, VMExec* ctx) {
    ctx->other = reinterpret_cast<CInstance*>(WordAt(saved));
    ctx->self = reinterpret_cast<CInstance*>(WordAt(saved + kWord));
    --ctx->withDepth;
    return saved + 2 * kWord;
}

}  // namespace

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    if (word & 0x800000) {
        // The object form: the body runs once with the script object as self.
        if (!VM_CheckPop(ctx, sp, 16, "DoPushEnv")) return sp;
        RValue v = VM_ReadValue(sp);
        sp += 16;
        if (v.Kind() != kKindObject) {
            RValue_FreeIfNeeded(&v);
            VM_Fail(ctx, "FOo");
            return sp;
        }
        if (!VM_CheckPush(ctx, sp, 3 * kWord, "DoPushEnv")) return sp;
        sp = PushWord(sp, reinterpret_cast<uintptr_t>(ctx->self));
        sp = PushWord(sp, reinterpret_cast<uintptr_t>(ctx->other));
        // A destroyed instance that the value still names is no object to run the body on, unless
        // a room change carried it on.
        VxObjectBase* object = v.obj && Object_IsRetired(v.obj) ? Instance_CarriedSuccessor(v.obj) : v.obj;
        if (!object) {
            ++ctx->withDepth;
            return SkipBody(word, sp, ctx);
        }
        sp = PushWord(sp, 0);
        ++ctx->withDepth;
        ctx->other = ctx->self;
        ctx->self = reinterpret_cast<CInstance*>(object);
        return sp;
    }
    if (!VM_CheckPop(ctx, sp, 4, "DoPushEnv")) return sp;
    const int32_t target = VM_ReadInt32(sp);
    if (target == kVMScopeGlobal) {
        VM_Fail(ctx, "Cannot use global in with statement");
        return sp;
    }
    if (target == kVMScopeLocal) {
        VM_Fail(ctx, "Cannot use local in with statement");
        return sp;
    }
    sp += 4;
    if (!VM_CheckPush(ctx, sp, 5 * kWord, "DoPushEnv")) return sp;
    // Saved other lies below saved self, where Restore reads them.
    sp = PushWord(sp, reinterpret_cast<uintptr_t>(ctx->self));
    sp = PushWord(sp, reinterpret_cast<uintptr_t>(ctx->other));
    ++ctx->withDepth;
    switch (target) {
        case kVMScopeSelf:
        case kVMScopeBuiltin:
            ctx->other = ctx->self;
            return PushWord(sp, 0);
        case kVMScopeOther: {
            CInstance* s = ctx->self;
            ctx->self = ctx->other;
            ctx->other = s;
            return PushWord(sp, 0);
        }
        default:
            break;
    }
    if (target >= kInstanceIdBase) {
        CInstance* instance = Instance_FindById(target);
        if (!IsLive(instance)) return SkipBody(word, sp, ctx);
        ctx->other = ctx->self;
        ctx->self = instance;
        return PushWord(sp, 0);
    }
    if (target != kVMScopeAll && target < 0) return SkipBody(word, sp, ctx);
    int32_t count = 0;
    CInstance** list = WithCollection_Gather(target, &count);
    if (count == 0) return SkipBody(word, sp, ctx);
    ctx->other = ctx->self;
    if (count == 1) {
        ctx->self = list[1];
        WithCollection_Free(list);
        return PushWord(sp, 0);
    }
    if (count == 2) {
        ctx->self = list[1];
        sp = PushWord(sp, 0);
        sp = PushWord(sp, reinterpret_cast<uintptr_t>(list[2]));
        WithCollection_Free(list);
        return sp;
    }
    // {null, all but the last}; the last is visited first.
    ctx->self = list[count];
    sp = PushWord(sp, reinterpret_cast<uintptr_t>(list));
    sp = PushWord(sp, uintptr_t(count));
    return PushWord(sp, kListMarker);
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    if (ctx->withDepth <= 0 || !VM_CheckPop(ctx, sp, 3 * kWord, "DoPopEnv")) {
        if (!ctx->leaving) VM_Fail(ctx, "DoPopEnv :: Execution Error - no with-block to leave");
        return sp;
    }
    const bool leaveEarly = ((word >> 16) & 0xFF) == 0xF0;
    const uintptr_t top = WordAt(sp);
    if (top == kListMarker) {
        if (!VM_CheckPop(ctx, sp, 5 * kWord, "DoPopEnv")) return sp;
        uintptr_t cursor = WordAt(sp + kWord);
        auto** list = reinterpret_cast<CInstance**>(WordAt(sp + 2 * kWord));
        if (!leaveEarly && cursor > 0) {
            --cursor;
            if (CInstance* next = list[cursor]) {
                std::memcpy(sp + kWord, &cursor, sizeof cursor);
                WithCollection_LoadAhead(list, cursor);
                ctx->self = next;
                VM_BranchTo(ctx, int64_t(ctx->current) + int64_t(VM_BranchWords(word)) * 4);
                return sp;
            }
        }
        WithCollection_Free(list);
        return Restore(sp + 3 * kWord, ctx);
    }
    if (leaveEarly) {
        while (VM_StackAvailable(ctx, sp) >= 3 * kWord && WordAt(sp) != 0) sp += kWord;
        return Restore(sp + kWord, ctx);
    }
    if (top != 0) {
        ctx->self = reinterpret_cast<CInstance*>(top);
        VM_BranchTo(ctx, int64_t(ctx->current) + int64_t(VM_BranchWords(word)) * 4);
        return sp + kWord;
    }
    return Restore(sp + kWord, ctx);
}
