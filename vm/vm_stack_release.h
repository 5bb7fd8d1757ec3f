// vm/vm_stack_release.h: releasing what a frame's stack still holds when a run stops before popping it.
#pragma once

#include <cstdint>

class VMBuffer;

// Releases the strings, values and with-block lists a frame of `buffer` still holds between `sp`
// and its `base`, stopped at or inside the instruction at offset `at` (< 0: run off the end; with
// `before`, ahead of that instruction). The stack does not describe itself, so the layout comes from
// the load's stack check, redone for this block on this cold path and kept with it. Releases
// nothing where no layout fits the stack exactly. Given `keep` (a level between sp and base), only
// the items above it go; nothing goes when no item ends there.
//
// With `left`, the with-blocks released are counted there, with the self and other saved by the
// outermost of them, which the frame goes back to.
struct VMWithsLeft {
    int32_t count;
    void* self;
    void* other;
};
void VM_ReleaseFrameItems(VMBuffer* buffer, int32_t at, bool before, uint8_t* sp, uint8_t* base,
                          const uint8_t* keep = nullptr, VMWithsLeft* left = nullptr);
