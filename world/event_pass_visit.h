// world/event_pass_visit.h: the visiting rule every per-frame event pass shares (for the passes' own files).
#pragma once

#include <cstdint>

#include "world/event_lists.h"
#include "world/instance.h"
#include "world/object_table.h"

// Reads the step stamp for one pass and advances it; the pass skips instances stamped above it.
inline uint64_t EventPass_TakeStamp() { return Instance_StepStamp++; }

// Calls visit(instance) for each instance of each object of the list (type, number), in list order,
// walking the object's own instances from the head. Destroyed, deactivated and newer instances are
// skipped. The next node is taken before the visit, and the list is re-read at every object, since
// an event may add instances or change definitions.
template <typename Visit>
void EventPass_ForEach(int32_t type, int32_t number, uint64_t stamp, Visit&& visit) {
    const EventObjectList* list = EventObjectLists_Get(type, number);
    if (!list) return;
    for (int32_t k = 0; k < list->count; ++k) {
        const CObject* object = Object_FindByIndex(list->items[k]);
        if (!object) continue;
        for (ObjectInstanceNode *node = object->instances.head, *next; node; node = next) {
            next = node->next;
            CInstance* instance = node->instance;
            if (instance->markedDestroyed || instance->deactivated || instance->creationStamp > stamp) continue;
            visit(instance);
        }
    }
}
