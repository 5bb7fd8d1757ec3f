// world/with_iterator.cpp: gathering a with-statement's instances once each, and walking them back from the last.
#include "world/with_iterator.h"

#include "core/memory_manager.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"
#include "world/object_table.h"
#include "world/room_instances.h"

namespace {

constexpr int32_t kTargetSelf = -1;
constexpr int32_t kTargetOther = -2;
constexpr int32_t kTargetAll = -3;
constexpr int32_t kTargetNoone = -4;
constexpr int32_t kTargetGlobal = -5;
constexpr int32_t kTargetSelfToo = -6;  // behaves as self
constexpr int32_t kTargetLocal = -7;

// Run-wide: instances link in through their own withLink, so a second sighting only moves the
// instance to the tail and nothing is counted twice. Empty between statements.
struct WithCollection {
    InstanceLink head;
    int32_t count;
};
WithCollection Collection = {{&Collection.head, &Collection.head, nullptr, nullptr}, 0};

void Detach(InstanceLink* link) {
    link->previous->next = link->next;
    link->next->previous = link->previous;
    link->Reset();
    --Collection.count;
}

void AppendMoving(CInstance* instance) {
    InstanceLink* link = &instance->withLink;
    if (link->owner == &Collection) Detach(link);
    link->previous = Collection.head.previous;
    link->next = &Collection.head;
    Collection.head.previous->next = link;
    Collection.head.previous = link;
    link->owner = &Collection;
    ++Collection.count;
}

bool IsLive(const CInstance* instance) { return !instance->markedDestroyed && !instance->deactivated; }

void AppendPendingOf(const InstanceArray& list, int32_t target) {
    for (int32_t i = 0; i < list.count; ++i) {
        CInstance* instance = list.items[i];
        if (instance->object_index == target && IsLive(instance)) AppendMoving(instance);
    }
}

// Empties the collection into {null, instances...}.
CInstance** Drain(int32_t* count) {
    *count = Collection.count;
    if (Collection.count == 0) return nullptr;
    auto* list = static_cast<CInstance**>(
        MemoryManager_Alloc(sizeof(CInstance*) * size_t(Collection.count + 1), __FILE__, __LINE__, false));
    list[0] = nullptr;
    int32_t n = 1;
    while (Collection.head.next != &Collection.head) {
        InstanceLink* link = Collection.head.next;
        list[n++] = link->instance;
        Detach(link);
    }
    return list;
}

}  // namespace

CInstance** WithCollection_Gather(int32_t target, int32_t* count) {
    if (target == kTargetAll) {
        for (CInstance* i = CurrentRoomInstances ? CurrentRoomInstances->active.head : nullptr; i; i = i->next) {
            if (IsLive(i)) AppendMoving(i);
        }
    } else if (const CObject* object = target >= 0 ? Object_FindByIndex(target) : nullptr) {
        for (const ObjectInstanceNode* n = object->allInstances.head; n; n = n->next) {
            if (n->instance && IsLive(n->instance)) AppendMoving(n->instance);
        }
        AppendPendingOf(Instance_ObjectChangeList, target);
        AppendPendingOf(Instance_ActivationList, target);
    }
    return Drain(count);
}

int32_t WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, int32_t target) {
    it->savedSelf = *self;
    it->savedOther = *other;
    it->list = nullptr;
    it->cursor = 0;
    // One instance: a list holding only its null end, so the first Next ends the statement.
    auto single = [it](CInstance** s, CInstance** o, CInstance* newSelf, CInstance* newOther) {
        it->list = static_cast<CInstance**>(MemoryManager_Alloc(sizeof(CInstance*), __FILE__, __LINE__, true));
        it->cursor = 1;
        *s = newSelf;
        *o = newOther;
        return 1;
    };
    switch (target) {
        case kTargetSelf:
        case kTargetSelfToo:
            return single(self, other, it->savedSelf, it->savedSelf);
        case kTargetOther:
            return single(self, other, it->savedOther, it->savedSelf);
        case kTargetNoone:
        case kTargetGlobal:
        case kTargetLocal:
            return -1;
        default:
            break;
    }
    if (target >= kInstanceIdBase) {
        CInstance* instance = Instance_FindById(target);
        if (!instance || !IsLive(instance)) return 0;
        return single(self, other, instance, it->savedSelf);
    }
    if (target < kTargetLocal) return 0;
    int32_t count = 0;
    it->list = WithCollection_Gather(target, &count);
    if (count == 0) return 0;
    it->cursor = count;
    *self = it->list[count];
    *other = it->savedSelf;
    return count;
}

bool WithIterator_Next(WithIterator* it, CInstance** self) {
    if (!it->list || it->cursor <= 0) return false;
    CInstance* next = it->list[--it->cursor];
    if (!next) return false;
    *self = next;
    return true;
}

void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other) {
    MemoryManager_Free(it->list);
    it->list = nullptr;
    *self = it->savedSelf;
    *other = it->savedOther;
}
