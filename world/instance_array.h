// world/instance_array.h: InstanceArray, a growable array of instance pointers, and the three pending instance lists.
#pragma once

#include <cstdint>

class CInstance;

// Memory-manager storage; the capacity doubles when full. The array refers to instances, owns none.
struct InstanceArray {
    CInstance** items = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;

    // Appends without looking for duplicates; the new index.
    int32_t Push(CInstance* instance);
    // The index of the pointer when already present, else appends it.
    int32_t AddUnique(CInstance* instance);
    int32_t IndexOf(const CInstance* instance) const;
    // Drops every entry equal to the instance, keeping the others in order.
    void Remove(const CInstance* instance);
    void Clear() { count = 0; }
    void Free();
};

// Filled during a phase, applied by the frame step after it; an instance being deleted leaves all
// three first (Instance_ForgetPending).
extern InstanceArray Instance_ResortList;        // re-sort by depth into the active list, each once
extern InstanceArray Instance_ObjectChangeList;  // object changed: lists to relink, each once
extern InstanceArray Instance_ActivationList;    // deactivated flag changed; duplicates allowed

// Called by the instance destructor: while activations are pending the instance also leaves the
// current room's lists, since the activation pass would otherwise find it there.
void Instance_ForgetPending(CInstance* instance);
// Empties the object-change and re-sort lists.
void PendingLists_Reset();
