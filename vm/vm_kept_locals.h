// vm/vm_kept_locals.h: the locals objects of finished calls, kept for the next call of their size.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/game_header.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/vm_buffer.h"
#include "vm/vm_exec.h"

// Kept by slot count with their one slot block. Only while script objects are off: then no
// collection runs and no function object can hold a scope, so a kept object is named by nothing.
// Kept objects leave the object table.
constexpr int32_t kVMKeptLocalsSizes = 64;
constexpr int32_t kVMKeptLocalsPerSize = 32;
struct VMKeptLocalsList {
    VxObjectBase* head;
    int32_t count;
};
extern VMKeptLocalsList VM_KeptLocals[kVMKeptLocalsSizes + 1];
// The class text of the objects VM_CreateLocals makes; they are known by its address.
extern const char kVMLocalsClass[];

// A kept object for a call of this many slots, null when none waits.
[[gnu::always_inline]] inline VxObjectBase* VM_TakeKeptLocals(int32_t slotCount) {
    const int32_t n = slotCount > 0 ? slotCount : 1;
    if (n > kVMKeptLocalsSizes || ScriptObjectsEnabled) return nullptr;
    VMKeptLocalsList& kept = VM_KeptLocals[n];
    VxObjectBase* locals = kept.head;
    if (!locals) return nullptr;
    kept.head = locals->poolNext;
    --kept.count;
    locals->poolNext = nullptr;
    locals->slotCount = n;
    return locals;
}

// VM_CreateLocals without the call where a kept object waits.
[[gnu::always_inline]] inline VxObjectBase* VM_TakeLocals(int32_t slotCount) {
    if (VxObjectBase* kept = VM_TakeKeptLocals(slotCount)) return kept;
    return VM_CreateLocals(slotCount);
}

// True when the object is as VM_CreateLocals made it, apart from its slots' values; its flags, which
// the caller tests first, aside.
[[gnu::always_inline]] inline bool VM_KeepableLocals(const VxObjectBase* locals) {
    // The four links are tested together: any of them set makes the object one of its own.
    const uintptr_t links = reinterpret_cast<uintptr_t>(locals->varMap) | reinterpret_cast<uintptr_t>(locals->prototype) |
                            reinterpret_cast<uintptr_t>(locals->scopeNext) | reinterpret_cast<uintptr_t>(locals->creationStackText);
    return locals->className == kVMLocalsClass && locals->slots && !links && locals->objectKind == kObjectKindPlain &&
           locals->defaultKind == kKindUnset && locals->slotCapacity <= kVMKeptLocalsSizes &&
           VM_KeptLocals[locals->slotCapacity].count < kVMKeptLocalsPerSize;
}

// Slots [first, end) released and unset again; a slot past `end` is left as it is.
[[gnu::always_inline]] inline void VM_ReleaseSlots(RValue* slots, int32_t first, int32_t end) {
    int32_t i = first;
#if defined(__SSE2__)
    // Four slots a turn: their kind words are tested together, and only a turn that finds a
    // reference releases them one by one; the unset values are then stored whole.
    static_assert(sizeof(RValue) == 16 && offsetof(RValue, kind) == 12, "the kind is a value's last word");
    const __m128i unset = _mm_set_epi32(int32_t(kKindUnset), 0, 0, 0);
    const __m128i one = _mm_set1_epi32(1), owning = _mm_set1_epi32(int32_t(kKindMask & ~3u));
    for (; i + 4 <= end; i += 4) {
        RValue* s = &slots[i];
        const __m128i ab = _mm_unpackhi_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&s[0])),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(&s[1])));
        const __m128i cd = _mm_unpackhi_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&s[2])),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(&s[3])));
        // RValue_NeedsFree of each: (kind - 1) & mask below 4.
        const __m128i kinds = _mm_unpackhi_epi64(ab, cd);
        const __m128i owned = _mm_cmpeq_epi32(_mm_and_si128(_mm_sub_epi32(kinds, one), owning), _mm_setzero_si128());
        if (__builtin_expect(_mm_movemask_epi8(owned) != 0, 0))
            for (int k = 0; k < 4; ++k) RValue_FreeIfNeeded(&s[k]);
        for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(&s[k]), unset);
    }
#endif
    for (; i < end; ++i) {
        RValue_FreeIfNeeded(&slots[i]);
        VM_WriteBits(&slots[i], 0, kKindUnset);
    }
}

// Slots [first, end) of the locals are released, the rest being unset already; each slot is unset
// again, and the object waits for the next call of its size. Objects not kept are freed unless a
// function object captured them as its scope.
[[gnu::always_inline]] inline void VM_ReleaseLocalsRange(VxObjectBase* locals, int32_t first, int32_t end) {
    if (!locals) return;
    // Flags of exactly kObjectFlagExtensible (neither captured nor lent) are tested first: nearly
    // every call's own locals are kept.
    if (locals->flags != kObjectFlagExtensible || ScriptObjectsEnabled || !VM_KeepableLocals(locals)) {
        if (!(locals->flags & kObjectFlagCaptured)) VxObjectBase_Free(locals);
        return;
    }
    VM_ReleaseSlots(locals->slots, first, end < locals->slotCapacity ? end : locals->slotCapacity);
    if (__builtin_expect(locals->tableIndex >= 0, 0)) ObjectTable_Remove(locals);
    VMKeptLocalsList& kept = VM_KeptLocals[locals->slotCapacity];
    locals->poolNext = kept.head;
    kept.head = locals;
    ++kept.count;
}
