// world/event_lists.h: per event type and number, the objects that handle it (own or inherited), and the object pairs with Collision handlers.
#pragma once

#include <cstdint>

#include "world/object_table.h"

// Event numbers a per-event list can exist for; which (type, number) pairs have one is fixed (the
// table in event_lists.cpp): a handler with a number past its type's last listed number is reached
// only by a direct perform.
constexpr int32_t kEventListNumbers = 256;

// Object indices in ascending order; storage grows by five entries at a time.
struct EventObjectList {
    int32_t capacity;
    int32_t count;
    int32_t* items;  // memory-manager block
};
extern EventObjectList EventObjectLists[kObjectEventTypeCount][kEventListNumbers];

// The list of (type, number), or null where none is kept (Collision, Trigger, Clean Up, numbers
// past a type's last listed one, anything out of range).
const EventObjectList* EventObjectLists_Get(int32_t type, int32_t number);

// One unordered pair of objects with a Collision handler between them, stored once; `first` is
// the object on which the handler for the other was found first in index order.
struct CollisionPair {
    int32_t first;
    int32_t second;
    CObject* firstObject;   // not owned
    CObject* secondObject;
    uint8_t active;
};
struct CollisionPairList {
    CollisionPair* items;  // memory-manager block
    int32_t count;
    int32_t capacity;
};
extern CollisionPairList CollisionObjectPairs;

// False when no active instance of the current room can have the handler (type, number), own or
// inherited; true when one may (a destroyed one not yet swept, or one waiting for its object change
// to be applied, may answer true). Looks at each definition that handles the event and each pending
// object change, never at every instance, so a per-frame pass asks it before walking the room.
bool Room_AnyoneHasEvent(int32_t type, int32_t number);

// Flag of a definition that takes part in a collision pair.
constexpr uint32_t kObjectFlagInPair = 0x8;

// Drops every pair that names the definition, which is about to be freed.
void CollisionPairs_ForgetObject(const CObject* object);
// Frees the lists and the pairs (the object table is going away).
void EventLists_Free();
