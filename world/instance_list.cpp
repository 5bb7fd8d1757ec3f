// world/instance_list.cpp: linking instances into a room list by depth, and unlinking them.
#include "world/instance_list.h"

#include <cassert>

#include "world/instance.h"

// Links instances into a doubly linked list through their own next and prev fields. Both ways in
// finish in Number, which records the holder and the tie-breaking number that Before compares, and
// Unlink takes the links and holder away again. An instance must be off its old list before it is
// linked, since its links are simply overwritten.
void InstanceList::InsertByDepth(CInstance* instance) {
    ++count;
    // With sortDepths 10, 20, 30 and a new depth of 20, the walk passes 30 and stops at 20. A null
    // after means the new head.
    CInstance* after = tail;
    while (after && instance->depth < after->sortDepth) after = after->prev;
    instance->prev = after;
    if (after) {
        instance->next = after->next;
        after->next = instance;
    } else {
        instance->next = head;
        head = instance;
    }
    (instance->next ? instance->next->prev : tail) = instance;
    instance->sortDepth = instance->depth;
    // A NaN depth stops the walk wherever it stands, so the order is no longer the depths'.
    if (instance->sortDepth != instance->sortDepth) ordered = false;
    Number(instance);
}

void InstanceList::PushBack(CInstance* instance) {
    ++count;
    instance->next = nullptr;
    instance->prev = tail;
    // The negated test also catches a NaN at the tail; equal depths pass, since the newcomer's
    // number is higher.
    if (tail && !(tail->sortDepth <= instance->sortDepth)) ordered = false;
    if (instance->sortDepth != instance->sortDepth) ordered = false;
    (tail ? tail->next : head) = instance;
    tail = instance;
    Number(instance);
}

void InstanceList::Number(CInstance* instance) {
    instance->holder = this;
    if (nextNumber == UINT32_MAX) {
        // Numbered again from the head, which keeps every comparison the list's order gave.
        nextNumber = 1;
        // The instance is already linked, so this pass numbers it too.
        for (CInstance* i = head; i; i = i->next) i->listNumber = nextNumber++;
        return;
    }
    instance->listNumber = nextNumber++;
}

bool InstanceList::Before(const CInstance* a, const CInstance* b) {
    // Equal depths fall to the lower number: (5, 3) comes before (5, 7).
    return a->sortDepth < b->sortDepth || (!(b->sortDepth < a->sortDepth) && a->listNumber < b->listNumber);
}

void InstanceList::Unlink(CInstance* instance) {
    assert((instance->prev ? instance->prev->next == instance : head == instance) &&
           "unlinking an instance from a list that does not hold it");
    (instance->prev ? instance->prev->next : head) = instance->next;
    (instance->next ? instance->next->prev : tail) = instance->prev;
    instance->next = instance->prev = nullptr;
    instance->holder = nullptr;
    if (--count == 0) {
        ordered = true;
        nextNumber = 1;
    }
}

void InstanceList::Remove(CInstance* instance, int mode) {
    Unlink(instance);
    // Unlinked first, so no neighbour still points at it.
    if (mode == kInstanceDelete) Instance_Free(instance);
}

bool InstanceList::Contains(const CInstance* instance) const {
    for (const CInstance* i = head; i; i = i->next) {
        if (i == instance) return true;
    }
    return false;
}
