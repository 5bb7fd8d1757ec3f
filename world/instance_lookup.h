// world/instance_lookup.h: the instances a target names: iteration over self, other, the room, one id or an object with its descendants.
#pragma once

#include <cstdint>

#include "world/instance_id_map.h"

class CInstance;
class CObject;
struct ObjectInstanceNode;

// True when an object definition of that index exists.
bool InstanceLookup_ObjectExists(int32_t objectIndex);

// Targets: -1 self, -2 other, -3 the current room's active list, an id above 99999 that instance,
// any other value an object index: the object's and its descendants' instances, then the entries
// of the pending object-change and activation lists that carry the index, then (only when asked)
// the room's deactivated instances of the object or a descendant. Current is null once the
// iteration is over. Destroyed and deactivated instances are yielded too (and an instance may come
// twice through the pending lists): the caller decides what counts.
struct InstanceIterator {
    enum class State : int8_t {
        Single = -1,
        Active = -2,
        ObjectList = 0,
        ObjectChanges = 1,
        Activations = 2,
        Deactivated = 3,
        Done = 4,
    };
    ObjectInstanceNode* node;     // ObjectList cursor
    CInstance* cursor;            // Active and Deactivated cursor
    CInstance* single;
    int32_t target;
    int32_t position;             // in the pending list of the state
    State state;
    bool includeDeactivated;

    void Begin(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated = false);
    CInstance* Current();
    void Next();
};
