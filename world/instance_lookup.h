// world/instance_lookup.h: the instance look-ups that variable access needs, answered from a small stand-in registry.
#pragma once

#include <cstdint>

class CInstance;

// The registry stands for the current room's active list (in order) and the instance-id map.
// TODO: replaced by the room's instance lists and the id hash once rooms create instances.
void InstanceRegistry_Add(CInstance* instance);
void InstanceRegistry_Remove(CInstance* instance);
void InstanceRegistry_Clear();

// The instance of that id (destroyed and deactivated ones included), null for none or a negative id.
// TODO: replaced by the look-up in the instance-id hash.
CInstance* Instance_FindById(int32_t id);

// True when an object definition of that index exists.
// TODO: replaced by the object table's look-up (Object_FindByIndex).
bool InstanceLookup_ObjectExists(int32_t objectIndex);

// Instances of a target: -1 self, -2 other, -3 the active list, an id above 99999 that instance,
// any other value an object index. Current is null once the iteration is over. Destroyed and
// deactivated instances are yielded too; the caller decides what counts.
// TODO: replaced by the iterator over object instance lists (with descendants) and the pending lists.
struct InstanceIterator {
    enum class State : int8_t { Single, Active, Object, Done };
    CInstance* single;
    int32_t target;
    int32_t position;
    State state;

    void Begin(int32_t target, CInstance* self, CInstance* other);
    CInstance* Current();
    void Next();
};
