// world/instance_lookup.cpp: the target iteration over the room, the object instance lists and the pending lists.
#include "world/instance_lookup.h"

#include "world/instance.h"
#include "world/instance_array.h"
#include "world/object_table.h"
#include "world/room_instances.h"

// Iterates over the instances a target value names. Begin picks the starting state, Current
// returns the instance reached or null at the end, and Next steps past it, so callers alternate
// the two. An object index runs through the object's own list, the pending changes, the pending
// activations and, on request, the room's deactivated list.
bool InstanceLookup_ObjectExists(int32_t objectIndex) { return Object_Exists(objectIndex); }

namespace {

// Descendants count here, while the pending lists match the exact index only.
bool IsOfTarget(const CInstance* instance, int32_t target) {
    return instance->object_index == target || (instance->object && instance->object->IsDescendantOf(target));
}

}  // namespace

void InstanceIterator::Begin(int32_t t, CInstance* self, CInstance* other, bool include) {
    target = t;
    position = 0;
    single = nullptr;
    cursor = nullptr;
    node = nullptr;
    includeDeactivated = include;
    if (t == -1 || t == -2) {
        // A null self or other gives an empty iteration.
        single = t == -1 ? self : other;
        state = State::Single;
    } else if (t == -3) {
        cursor = CurrentRoomInstances ? CurrentRoomInstances->active.head : nullptr;
        state = State::Active;
    } else if (t >= kInstanceIdBase) {
        // includeDeactivated plays no part in a look-up by id.
        single = Instance_FindById(t);
        state = State::Single;
    } else {
        const CObject* object = Object_FindByIndex(t);
        node = object ? object->allInstances.head : nullptr;
        // Without a first instance, the iteration starts at the pending lists.
        state = node && node->instance ? State::ObjectList : State::ObjectChanges;
    }
}

CInstance* InstanceIterator::Current() {
    for (;;) {
        switch (state) {
            case State::Single:
                return single;
            case State::Active:
                return cursor;
            case State::ObjectList:
                return node ? node->instance : nullptr;
            case State::ObjectChanges:
            case State::Activations: {
                const InstanceArray& list = state == State::ObjectChanges ? Instance_ObjectChangeList : Instance_ActivationList;
                for (; position < list.count; ++position) {
                    if (list.items[position]->object_index == target) return list.items[position];
                }
                // Both pending lists share position, so the second must start from 0 again.
                position = 0;
                if (state == State::ObjectChanges) {
                    state = State::Activations;
                } else if (includeDeactivated) {
                    cursor = CurrentRoomInstances ? CurrentRoomInstances->deactivated.head : nullptr;
                    state = State::Deactivated;
                } else {
                    state = State::Done;
                }
                continue;
            }
            case State::Deactivated:
                while (cursor && !IsOfTarget(cursor, target)) cursor = cursor->next;
                return cursor;
            case State::Done:
                return nullptr;
        }
    }
}

void InstanceIterator::Next() {
    switch (state) {
        case State::Single:
            state = State::Done;
            break;
        case State::Active:
        case State::Deactivated:
            // The link is read only now, so the instance must still be on its list: Unlink nulls
            // next, which would end the iteration here.
            if (cursor) cursor = cursor->next;
            break;
        case State::ObjectList:
            node = node ? node->next : nullptr;
            if (!node || !node->instance) {
                state = State::ObjectChanges;
                position = 0;
            }
            break;
        case State::ObjectChanges:
        case State::Activations:
            // With matches at 1 and 4, Current stops at 1, this makes it 2, and the next Current
            // scans on to 4.
            ++position;
            break;
        case State::Done:
            break;
    }
}
