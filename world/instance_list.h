// world/instance_list.h: InstanceList, a room's intrusive list of instances through their next/prev links, kept by depth.
#pragma once

#include <cstdint>
#include <vector>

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
    // Each instance linked takes the next number of its list. While `ordered` holds, the list runs
    // in ascending (sortDepth, number): nothing but InsertByDepth placed an instance out of turn,
    // and no depth is NaN. It holds again once the list is empty.
    uint32_t nextNumber = 1;
    bool ordered = true;
    // The order the last InstanceWalk of the list went in, as the instances' pass lines
    // (Instance_PassLines): a guess of what comes next, which no walk trusts or reads as an
    // instance (see world/instance_walk.h).
    std::vector<const void*> walkOrder;

    // Walks from the tail towards the head past every instance whose sortDepth is above the new
    // depth, so that equal depths keep insertion order; sortDepth takes the depth.
    void InsertByDepth(CInstance* instance);
    void PushBack(CInstance* instance);
    // The instance must be on this list; it keeps living.
    void Unlink(CInstance* instance);
    void Remove(CInstance* instance, int mode);
    // True when the instance is linked on this list (a walk: for checks and rare paths only).
    bool Contains(const CInstance* instance) const;
    // For two instances of an ordered list: true when a comes before b.
    static bool Before(const CInstance* a, const CInstance* b);

private:
    void Number(CInstance* instance);
};
