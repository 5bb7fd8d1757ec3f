// vm/vm_stack_release.cpp: releasing what a frame's stack still holds when a run stops before popping it.
#include "vm/vm_stack_release.h"

#include <cstring>
#include <vector>

#include "core/builtin_registry.h"
#include "core/rvalue.h"
#include "core/vm_buffer.h"
#include "core/vm_verify.h"
#include "vm/vm_exec.h"
#include "world/with_iterator.h"

namespace {

// With-block records as vm/vm_with.cpp lays them out, lowest address first: the list form
// {marker, cursor, list, other, self}, or {instances still to visit..., null, other, self}.
constexpr int64_t kWord = int64_t(sizeof(void*));
constexpr uintptr_t kListMarker = ~uintptr_t(0);

uintptr_t WordAt(const uint8_t* p) {
    uintptr_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Bytes of the item of `type` at p, or -1 when it does not lie wholly below `base`.
int64_t ItemBytes(uint8_t type, const uint8_t* p, const uint8_t* base) {
    int64_t bytes = 0;
    if (type == kVMLayoutWith) {
        if (base - p < kWord) return -1;
        if (WordAt(p) == kListMarker) {
            bytes = 5 * kWord;
        } else {
            int64_t k = 0;
            while (base - p >= (k + 1) * kWord && WordAt(p + k * kWord) != 0) ++k;
            bytes = (k + 3) * kWord;
        }
    } else {
        bytes = VM_StackItemSize(type);
    }
    return base - p >= bytes ? bytes : -1;
}

// Whether the layout, top item at sp, ends exactly at base.
bool Fits(const std::vector<uint8_t>& layout, const uint8_t* sp, const uint8_t* base) {
    const uint8_t* p = sp;
    for (size_t i = layout.size(); i > 0; --i) {
        const int64_t bytes = ItemBytes(layout[i - 1], p, base);
        if (bytes < 0) return false;
        p += bytes;
    }
    return p == base;
}

// Whether an item of the layout (top item at sp) ends at keep.
bool EndsAt(const std::vector<uint8_t>& layout, const uint8_t* sp, const uint8_t* base, const uint8_t* keep) {
    const uint8_t* p = sp;
    for (size_t i = layout.size(); i > 0 && p < keep; --i) p += ItemBytes(layout[i - 1], p, base);
    return p == keep;
}

void Release(const std::vector<uint8_t>& layout, uint8_t* sp, const uint8_t* base, const uint8_t* keep, VMWithsLeft* left) {
    uint8_t* p = sp;
    for (size_t i = layout.size(); i > 0 && p < keep; --i) {
        const uint8_t type = layout[i - 1];
        const int64_t bytes = ItemBytes(type, p, base);
        if (type == kVMTypeVariable) {
            RValue v = VM_ReadValue(p);
            RValue_FreeIfNeeded(&v);
        } else if (type == kVMTypeString) {
            SharedString* s;
            std::memcpy(&s, p, sizeof s);
            SharedString::ReleaseChecked(s);
        } else if (type == kVMLayoutWith && WordAt(p) == kListMarker) {
            WithCollection_Free(reinterpret_cast<CInstance**>(WordAt(p + 2 * kWord)));
        }
        if (type == kVMLayoutWith && left) {
            // Every form ends in {saved other, saved self}.
            ++left->count;
            left->other = reinterpret_cast<void*>(WordAt(p + bytes - 2 * kWord));
            left->self = reinterpret_cast<void*>(WordAt(p + bytes - kWord));
        }
        p += bytes;
    }
}

}  // namespace

void VM_ReleaseFrameItems(VMBuffer* buffer, int32_t at, bool before, uint8_t* sp, uint8_t* base, const uint8_t* keep,
                          VMWithsLeft* left) {
    if (!keep) keep = base;
    if (!buffer || sp >= keep || keep > base) return;
    if (!buffer->stopLayouts) buffer->stopLayouts = new VMStopLayouts;
    auto& kept = buffer->stopLayouts->byOffset;
    auto found = kept.find(at);
    if (found == kept.end()) {
        int tryHook = -1, tryUnhook = -1;
        if (!Builtin_ResolveName("@@try_hook@@", &tryHook)) tryHook = -1;
        if (!Builtin_ResolveName("@@try_unhook@@", &tryUnhook)) tryUnhook = -1;
        found = kept.emplace(at, VM_StackLayoutsAt(buffer->code, buffer->size, buffer->entryOffset, tryHook, tryUnhook, at)).first;
    }
    const auto& layouts = found->second;
    // Ahead of an instruction only what it would find is there.
    const size_t count = before && !layouts.empty() ? 1 : layouts.size();
    for (size_t k = 0; k < count; ++k) {
        if (!Fits(layouts[k], sp, base)) continue;
        if (EndsAt(layouts[k], sp, base, keep)) Release(layouts[k], sp, base, keep, left);
        return;
    }
}
