// world/instance_list.h: InstanceList, a room's intrusive list of instances through their next/prev links, kept by depth.
#pragma once

#include <cstdint>

class CInstance;

// What Remove does with the instance once it is unlinked.
enum InstanceRemoveMode : int {
    kInstanceKeep = 0,
    kInstanceDelete = 1,  // through the virtual destructor
};

// A room's active list runs in ascending `sortDepth` from head to tail (drawn from the tail back);
// its deactivated list keeps no order. The list owns its instances (the room deletes them).
struct InstanceList {
    CInstance* head = nullptr;
    CInstance* tail = nullptr;
    int32_t count = 0;

    // Walks from the tail towards the head past every instance whose sortDepth is above the new
    // depth, so that equal depths keep insertion order; sortDepth takes the depth.
    void InsertByDepth(CInstance* instance);
    void PushBack(CInstance* instance);
    // The instance must be on this list; it keeps living.
    void Unlink(CInstance* instance);
    void Remove(CInstance* instance, int mode);
    // True when the instance is linked on this list (a walk: for checks and rare paths only).
    bool Contains(const CInstance* instance) const;
};
