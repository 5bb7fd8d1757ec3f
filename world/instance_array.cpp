// world/instance_array.cpp: growable instance arrays and the pending lists that the frame step applies.
#include "world/instance_array.h"

#include "core/memory_manager.h"
#include "world/room_instances.h"

// Holds the work a phase leaves for the frame step in pointer arrays that grow on demand.
// Uniqueness is checked by a linear scan, so its cost rises with the list's length. An instance
// about to go away is taken out here, so that no later pass follows a dead pointer.
InstanceArray Instance_ResortList;
InstanceArray Instance_ObjectChangeList;
InstanceArray Instance_ActivationList;

namespace {
constexpr int32_t kFirstCapacity = 16;
}  // namespace

int32_t InstanceArray::Push(CInstance* instance) {
    if (count >= capacity) {
        // Capacity runs 0, 16, 32, 64; growth may move the storage, so a kept copy of `items` can
        // go stale.
        const int32_t grown = capacity > 0 ? capacity * 2 : kFirstCapacity;
        items = static_cast<CInstance**>(MemoryManager_Realloc(items, sizeof(CInstance*) * size_t(grown), __FILE__, __LINE__));
        capacity = grown;
    }
    items[count] = instance;
    return count++;
}

int32_t InstanceArray::AddUnique(CInstance* instance) {
    const int32_t at = IndexOf(instance);
    return at >= 0 ? at : Push(instance);
}

int32_t InstanceArray::IndexOf(const CInstance* instance) const {
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] == instance) return i;
    }
    return -1;
}

void InstanceArray::Remove(const CInstance* instance) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Closes gaps in place, so later indexes shift: dropping B from A, B, C, B leaves A, C.
        if (items[i] != instance) items[kept++] = items[i];
    }
    count = kept;
}

void InstanceArray::Free() {
    MemoryManager_Free(items);
    items = nullptr;
    capacity = 0;
    count = 0;
}

void Instance_ForgetPending(CInstance* instance) {
    if (Instance_ActivationList.count > 0) {
        Instance_ActivationList.Remove(instance);
        if (CurrentRoomInstances) CurrentRoomInstances->UnlinkInstance(instance);
    }
    if (Instance_ResortList.count > 0) Instance_ResortList.Remove(instance);
    if (Instance_ObjectChangeList.count > 0) Instance_ObjectChangeList.Remove(instance);
}

// Pending activations stay queued; the two emptied lists keep their storage for reuse.
void PendingLists_Reset() {
    Instance_ObjectChangeList.Clear();
    Instance_ResortList.Clear();
}
