// world/event_lists.cpp: building the per-event object lists and the collision pairs from the object definitions.
#include "world/event_lists.h"

#include "core/game_header.h"
#include "core/game_options.h"
#include "core/memory_manager.h"
#include "world/instance.h"
#include "world/instance_array.h"

EventObjectList EventObjectLists[kObjectEventTypeCount][kEventListNumbers];
CollisionPairList CollisionObjectPairs = {nullptr, 0, 0};

namespace {

constexpr const char* kModule = "Object_Lists";
constexpr int32_t kListGrowth = 5;
constexpr int32_t kPairGrowth = 5;
constexpr int32_t kCollisionType = 4;

// The (type, numbers 0..last) that have lists, in build order; every other list stays empty.
struct ListedEvent {
    int32_t type;
    int32_t last;
};
constexpr ListedEvent kListedEvents[] = {
    {0, 0},     // Create
    {1, 0},     // Destroy
    {2, 12},    // Alarm
    {3, 16},    // Step
    {5, 128},   // Keyboard
    {6, 128},   // Mouse
    {7, 128},   // Other
    {8, 77},    // Draw
    {9, 128},   // Key press
    {10, 128},  // Key release
    {13, 128},  // Gesture
    {14, 0},    // Pre Create
};

// Header feature bit that asks for the pair list whatever else holds.
constexpr uint64_t kFeatureCollisionPairs = uint64_t(1) << 57;

void Append(EventObjectList& list, int32_t objectIndex) {
    if (list.count >= list.capacity) {
        list.capacity += kListGrowth;
        list.items = static_cast<int32_t*>(MemoryManager_Realloc(list.items, sizeof(int32_t) * size_t(list.capacity), kModule, __LINE__));
    }
    list.items[list.count++] = objectIndex;
}

void BuildEventList(int32_t type, int32_t last) {
    const int32_t objects = Object_Count();
    for (int32_t number = 0; number <= last; ++number) {
        EventObjectList& list = EventObjectLists[type][number];
        list.count = 0;
        for (int32_t i = 0; i < objects; ++i) {
            const CObject* o = Object_FindByIndex(i);
            if (o && o->FindEventInherited(type, number)) Append(list, i);
        }
    }
}

bool PairModeOn() {
    if (GameHeader.featureBits & kFeatureCollisionPairs) return true;
    // Without the collision tree, pairs are how collisions are found.
    if (!(GameOptions.bits & kOptionCollisionTree)) return true;
    const int32_t objects = Object_Count();
    for (int32_t i = 0; i < objects; ++i) {
        const CObject* o = Object_FindByIndex(i);
        if (o && o->physicsEnabled) return true;
    }
    return false;
}

bool HasPair(int32_t a, int32_t b) {
    for (int32_t k = 0; k < CollisionObjectPairs.count; ++k) {
        const CollisionPair& p = CollisionObjectPairs.items[k];
        if ((p.first == a && p.second == b) || (p.first == b && p.second == a)) return true;
    }
    return false;
}

void AppendPair(int32_t i, int32_t j, CObject* a, CObject* b) {
    CollisionPairList& pairs = CollisionObjectPairs;
    if (pairs.count >= pairs.capacity) {
        pairs.capacity = pairs.count + kPairGrowth;
        pairs.items = static_cast<CollisionPair*>(
            MemoryManager_Realloc(pairs.items, sizeof(CollisionPair) * size_t(pairs.capacity), kModule, __LINE__));
    }
    pairs.items[pairs.count++] = CollisionPair{i, j, a, b, 1};
}

void BuildCollisionPairs() {
    CollisionObjectPairs.count = 0;
    const bool pairMode = PairModeOn();
    const int32_t objects = Object_Count();
    for (int32_t i = 0; i < objects; ++i) {
        CObject* a = Object_FindByIndex(i);
        if (!a) continue;
        for (int32_t j = 0; j < objects; ++j) {
            CObject* b = Object_FindByIndex(j);
            // A handler for an index without a definition can never meet an instance; a record
            // for it would hold a null definition for the collision pass to follow.
            if (!b || !a->FindEventInherited(kCollisionType, j)) continue;
            a->flags |= kObjectFlagInPair;
            b->flags |= kObjectFlagInPair;
            if (pairMode && !HasPair(i, j)) AppendPair(i, j, a, b);
        }
    }
}

}  // namespace

const EventObjectList* EventObjectLists_Get(int32_t type, int32_t number) {
    if (uint32_t(type) >= uint32_t(kObjectEventTypeCount) || uint32_t(number) >= uint32_t(kEventListNumbers)) return nullptr;
    for (const ListedEvent& e : kListedEvents) {
        if (e.type == type) return number <= e.last ? &EventObjectLists[type][number] : nullptr;
    }
    return nullptr;
}

bool Room_AnyoneHasEvent(int32_t type, int32_t number) {
    if (uint32_t(type) >= uint32_t(kObjectEventTypeCount) || number < 0) return false;
    // An object change moves the instance onto its new definition's list only between phases.
    const InstanceArray& changed = Instance_ObjectChangeList;
    for (int32_t k = 0; k < changed.count; ++k) {
        const CInstance* i = changed.items[k];
        if (i->object && !i->deactivated && i->object->HasEvent(type, number)) return true;
    }
    // A definition's own list holds the current room's active instances of it.
    if (const EventObjectList* list = EventObjectLists_Get(type, number)) {
        for (int32_t k = 0; k < list->count; ++k) {
            const CObject* o = Object_FindByIndex(list->items[k]);
            if (o && o->instances.head) return true;
        }
        return false;
    }
    const int32_t objects = Object_Count();
    for (int32_t k = 0; k < objects; ++k) {
        const CObject* o = Object_FindByIndex(k);
        if (o && o->instances.head && o->HasEvent(type, number)) return true;
    }
    return false;
}

void Object_RebuildEventLists() {
    for (const ListedEvent& e : kListedEvents) BuildEventList(e.type, e.last);
    for (EventObjectList& list : EventObjectLists[kCollisionType]) list.count = 0;
    BuildCollisionPairs();
}

void CollisionPairs_ForgetObject(const CObject* object) {
    CollisionPairList& pairs = CollisionObjectPairs;
    int32_t kept = 0;
    for (int32_t k = 0; k < pairs.count; ++k) {
        if (pairs.items[k].firstObject != object && pairs.items[k].secondObject != object) pairs.items[kept++] = pairs.items[k];
    }
    pairs.count = kept;
}

void EventLists_Free() {
    for (auto& type : EventObjectLists) {
        for (EventObjectList& list : type) {
            MemoryManager_Free(list.items);
            list = EventObjectList{0, 0, nullptr};
        }
    }
    MemoryManager_Free(CollisionObjectPairs.items);
    CollisionObjectPairs = {nullptr, 0, 0};
}
