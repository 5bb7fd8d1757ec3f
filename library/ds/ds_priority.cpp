// library/ds/ds_priority.cpp: CDS_Priority: linear searches for the extreme priority and removal by moving the last item.
#include "library/ds/ds_priority.h"

#include "core/memory_manager.h"
#include "library/value_compare.h"

namespace {

// The first `used` values move with the block.
RValue* Grow(RValue* block, int32_t slots, int32_t used) {
    const uintptr_t before = reinterpret_cast<uintptr_t>(block);
    auto* grown = static_cast<RValue*>(
        MemoryManager_Realloc(block, sizeof(RValue) * size_t(slots), "Support_Data_Structures", __LINE__));
    RValue_NoteMoved(grown, used, before);
    return grown;
}

void Store(RValue* slot, const RValue* value) {
    RValue copy;
    copy.CopyFrom(*value);
    RValue_FreeIfNeeded(slot);
    *slot = copy;
    RValue_NoteMovedOne(slot, &copy);
}

}  // namespace

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
    if (count >= valueCapacity) {
        values = Grow(values, count + 16, count);
        priorities = Grow(priorities, count + 16, count);
        valueCapacity = priorityCapacity = count + 16;
    }
    Store(&values[count], value);
    Store(&priorities[count], priority);
    ++count;
}

int32_t CDS_Priority::IndexOf(const RValue* value) const {
    for (int32_t i = 0; i < count; ++i)
        if (RValue_Compare(&values[i], value, DsPrecision) == 0) return i;
    return -1;
}

int32_t CDS_Priority::Best(int sign) const {
    if (count == 0) return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < count; ++i)
        if (RValue_Compare(&priorities[i], &priorities[best], DsPrecision) * sign > 0) best = i;
    return best;
}

RValue* CDS_Priority::FindPriority(const RValue* value) const {
    const int32_t i = IndexOf(value);
    return i < 0 ? nullptr : &priorities[i];
}

RValue* CDS_Priority::FindMin() const {
    const int32_t i = Best(-1);
    return i < 0 ? nullptr : &values[i];
}

RValue* CDS_Priority::FindMax() const {
    const int32_t i = Best(1);
    return i < 0 ? nullptr : &values[i];
}

void CDS_Priority::RemoveAt(int32_t k) {
    RValue_FreeIfNeeded(&values[k]);
    RValue_FreeIfNeeded(&priorities[k]);
    const int32_t last = count - 1;
    if (k != last) {
        values[k] = values[last];
        priorities[k] = priorities[last];
        RValue_NoteMovedOne(&values[k], &values[last]);
        RValue_NoteMovedOne(&priorities[k], &priorities[last]);
    }
    // The last slots are no longer items; what they held has moved or been released.
    RValue_SetReal(&values[last], 0.0);
    RValue_SetReal(&priorities[last], 0.0);
    --count;
}

void CDS_Priority::DeleteMin(RValue* out) {
    RValue_AssignReal(out, 0.0);
    const int32_t i = Best(-1);
    if (i < 0) return;
    out->CopyFrom(values[i]);
    RemoveAt(i);
}

void CDS_Priority::DeleteMax(RValue* out) {
    RValue_AssignReal(out, 0.0);
    const int32_t i = Best(1);
    if (i < 0) return;
    out->CopyFrom(values[i]);
    RemoveAt(i);
}

void CDS_Priority::DeleteValue(const RValue* value) {
    const int32_t i = IndexOf(value);
    if (i >= 0) RemoveAt(i);
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
    const int32_t i = IndexOf(value);
    if (i >= 0) Store(&priorities[i], priority);
}

void CDS_Priority::Clear() {
    for (int32_t i = 0; i < valueCapacity; ++i) RValue_FreeIfNeeded(&values[i]);
    for (int32_t i = 0; i < priorityCapacity; ++i) RValue_FreeIfNeeded(&priorities[i]);
    MemoryManager_Free(values);
    MemoryManager_Free(priorities);
    values = priorities = nullptr;
    count = valueCapacity = priorityCapacity = 0;
}

void CDS_Priority::Reserve(int32_t n) {
    Clear();
    if (n <= 0) return;
    values = Grow(nullptr, n, 0);
    priorities = Grow(nullptr, n, 0);
    valueCapacity = priorityCapacity = n;
}

void CDS_Priority::Copy(const CDS_Priority* source) {
    if (source == this) return;
    Clear();
    if (!source) return;
    Reserve(source->valueCapacity);
    for (int32_t i = 0; i < source->valueCapacity; ++i) {
        values[i].CopyFrom(source->values[i]);
        priorities[i].CopyFrom(source->priorities[i]);
    }
    count = source->count;
}
