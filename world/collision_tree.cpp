// world/collision_tree.cpp: the collision tree's upkeep (moved and update lists, build, reset) and the collision-event pass over it or over object pairs.
#include "world/collision_tree.h"

#include <vector>

#include "core/frame_hooks.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "world/collision_geometry.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/event_lists.h"
#include "world/instance.h"
#include "world/instance_path.h"
#include "world/object_table.h"
#include "world/room_instances.h"

// Keeps an entry for each qualifying instance's box in a spatial tree and runs collision events
// once per pass. A change puts an instance on two lists: draining the moved list recomputes its
// box, and the update list names the instances that query the tree in the next pass. That pass
// drains both lists, gathers candidate pairs, and only then runs handlers, so handler code cannot
// disturb a search under way. With the tree switched off, the pass tests the instances of
// registered object pairs against each other instead.
int32_t CollisionPassCount = 0;

namespace {

InstanceTree* Tree = nullptr;

// Intrusive lists through the instances' own links: adding puts an instance at the head, once.
struct LinkList {
    InstanceLink head;
};
// The head is a sentinel linked to itself, so an empty list is one whose next is its own head, and
// linking or unlinking needs no null tests.
LinkList MovedList = {{&MovedList.head, &MovedList.head}};
LinkList UpdateList = {{&UpdateList.head, &UpdateList.head}};

void Unlink(InstanceLink* link) {
    if (!link->Linked()) return;
    link->previous->next = link->next;
    link->next->previous = link->previous;
    link->Reset();
}

void PushHead(LinkList& list, InstanceLink* link) {
    Unlink(link);
    link->next = list.head.next;
    link->previous = &list.head;
    list.head.next->previous = link;
    list.head.next = link;
}

// Unlinks one by one so that every instance's link is reset; resetting the head alone would leave
// them looking linked.
void Empty(LinkList& list) {
    while (list.head.next != &list.head) Unlink(list.head.next);
}

struct Pair {
    CInstance* query;
    CInstance* found;
};
std::vector<Pair> CollisionPairList;
std::vector<CInstance*> Holding;

bool Live(const CInstance* i) { return !i->markedDestroyed && !i->deactivated; }

bool CollisionsOn(const CInstance* i) { return i->object && (i->object->flags & kObjectFlagCollisions); }

// The helper instances that run scripts (camera and layer scripts, room creation code, carried copies) are on
// no room list: they never enter the tree nor query it.
bool InCurrentRoom(const CInstance* i) {
    const RoomInstances* room = CurrentRoomInstances;
    // A list's first instance has no prev, so it has to be compared with the heads themselves.
    return room && (i->prev || room->active.head == i || room->deactivated.head == i);
}

bool Qualifies(const CInstance* i) { return Live(i) && CollisionsOn(i) && InCurrentRoom(i); }

// A mirrored box can arrive with its sides swapped: left 20 and right 4 become minX 4 and maxX 20.
InstanceTree::Rect Normalised(const SpriteRect& b) {
    return {b.left < b.right ? b.left : b.right, b.top < b.bottom ? b.top : b.bottom,
            b.left < b.right ? b.right : b.left, b.top < b.bottom ? b.bottom : b.top};
}

void MakeTree() {
    delete Tree;
    Tree = new InstanceTree(kCollisionTreeBlockSize);
}

// One of the two objects has a Collision handler for the other, own or inherited on either side.
bool HandlesEachOther(const CInstance* a, const CInstance* b) {
    if (!a->object || !b->object) return false;
    return a->object->FindEventInherited(kEventCollision, b->object_index) ||
           b->object->FindEventInherited(kEventCollision, a->object_index);
}

void StepBack(CInstance* i) {
    i->SetPosition(i->xprevious, i->yprevious);
    // The path position goes back with the coordinates, so that a later path advance starts from
    // where the step began.
    i->SetPathPosition(i->Schedule().path_positionprevious);
}

// Events on both sides, the solid rule around them. `queue` puts the found one up for the next pass.
void HandlePairEvents(CInstance* q, CInstance* f) {
    if (q->solid || f->solid) {
        StepBack(q);
        StepBack(f);
    }
    Event_Perform(q, f, kEventCollision, f->object_index);
    Event_Perform(f, q, kEventCollision, q->object_index);
    // Solidity is read again because the handlers may have changed it. The step is then retried
    // with the current speeds: stepped back from x 100 to 96, an instance with hspeed still 4 and
    // no path returns to 100, and goes back to 96 if the two still overlap there.
    if (q->solid || f->solid) {
        Instance_AdvancePath(q);
        Instance_AdvancePath(f);
        q->SetPosition(q->x + q->hspeed, q->y + q->vspeed);
        f->SetPosition(f->x + f->hspeed, f->y + f->vspeed);
        if (q->CollisionInstance(f, true)) {
            StepBack(q);
            StepBack(f);
        }
    }
}

void HandlePair(CInstance* q, CInstance* f) {
    // Pairs were gathered from boxes alone, and handlers of earlier pairs may have moved or
    // deactivated either side, so the exact test is made only now.
    if (!q->CollisionInstance(f, true) || q->deactivated || f->deactivated) return;
    // Keeps a resting overlap reporting: if A finds B in this pass, B queries in the next one,
    // finds A and queues it in turn, even though neither moves.
    CollisionTree_QueueUpdate(f);
    HandlePairEvents(q, f);
}

bool AnimatedPreciseMask(const CInstance* i) {
    if (!i->precise) return false;
    const CSprite* sprite = i->GetCollisionSprite();
    return sprite && sprite->frameCount > 1;
}

void PassWithTree() {
    CollisionPairList.clear();
    if (Tree) {
        CollisionTree_ProcessMoved();
        while (UpdateList.head.next != &UpdateList.head) {
            InstanceLink* link = UpdateList.head.next;
            CInstance* q = InstanceTreeLinks::OfUpdate(link)->instance;
            // Unlinked before the liveness test, so that a skipped instance cannot keep the loop
            // from ending.
            Unlink(link);
            if (!Live(q) || !InCurrentRoom(q)) continue;
            const InstanceTree::Rect box = CollisionTree_BoxOf(q);
            Tree->Search(box.minX, box.minY, box.maxX, box.maxY, [q](CInstance* f) {
                // The stamp stops a pair from being listed twice. With A and B both queued in pass
                // 7, A lists (A, B) and is stamped 7, so B's search passes over A.
                if (f != q && f->collisionStamp != CollisionPassCount && HandlesEachOther(q, f))
                    CollisionPairList.push_back({q, f});
                return true;
            });
            // An animated precise mask can start to overlap through a frame change alone, so it
            // queries in every pass. It waits in Holding because relinking it here would make this
            // loop endless.
            if (AnimatedPreciseMask(q)) Holding.push_back(q);
            q->collisionStamp = CollisionPassCount;
        }
    }
    ++CollisionPassCount;
    Empty(UpdateList);
    // Must follow the emptying above, which would otherwise discard these entries.
    for (CInstance* i : Holding) PushHead(UpdateList, &i->treeLinks.update);
    Holding.clear();
    for (size_t k = 0; k < CollisionPairList.size(); ++k) HandlePair(CollisionPairList[k].query, CollisionPairList[k].found);
}

bool Skipped(const CInstance* i, uint64_t stamp) { return !Live(i) || i->creationStamp > stamp; }

void PassWithPairs() {
    for (int32_t k = 0; k < CollisionObjectPairs.count; ++k) {
        const CollisionPair& pair = CollisionObjectPairs.items[k];
        if (!pair.active || !pair.firstObject || !pair.firstObject->instances.head) continue;
        // Bars instances made while this pair runs: with stamp 40 the counter moves to 41, and an
        // instance whose creationStamp is 41 is skipped.
        const uint64_t stamp = Instance_StepStamp++;
        CObject* second = pair.secondObject;
        for (ObjectInstanceNode* a = pair.firstObject->instances.head; a; a = a->next) {
            CInstance* s = a->instance;
            if (Skipped(s, stamp)) continue;
            for (ObjectInstanceNode* b = second ? second->instances.head : nullptr; b; b = b->next) {
                CInstance* t = b->instance;
                if (Skipped(t, stamp)) continue;
                // The handlers of an earlier t may have destroyed or deactivated s, so it is
                // checked again before each test.
                if (Skipped(s, stamp)) break;
                if (s->CollisionInstance(t, true)) HandlePairEvents(s, t);
            }
        }
    }
}

}  // namespace

InstanceTree* CollisionTree_Get() { return Tree; }

InstanceTree::Rect CollisionTree_BoxOf(const CInstance* i) {
    return Normalised({i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom});
}

void CollisionTree_Reset() {
    MakeTree();
    Empty(MovedList);
    Empty(UpdateList);
}

void CollisionTree_Drop() {
    delete Tree;
    Tree = nullptr;
}

void CollisionTree_Build() {
    MakeTree();
    // Without the flag the tree is never searched: left empty, it costs the removals nothing.
    if (!CollisionTree_Enabled() || !CurrentRoomInstances) return;
    for (CInstance* i = CurrentRoomInstances->active.head; i; i = i->next) {
        if (!Qualifies(i)) continue;
        if (i->bboxDirty) {
            // Nothing is inserted here, because a recomputed box enters the tree through
            // CollisionTree_UpdateInstance; a second insertion would duplicate the entry.
            i->Compute_BoundingBox(true);
        } else {
            Tree->Insert(CollisionTree_BoxOf(i), i);
        }
    }
}

void CollisionTree_AddInstance(CInstance* instance) {
    if (!CollisionTree_Enabled()) return;
    if (!Tree) MakeTree();
    instance->Compute_BoundingBox(true);
    CollisionTree_QueueUpdate(instance);
}

void CollisionTree_UpdateInstance(CInstance* instance, const SpriteRect& oldBox) {
    if (!CollisionTree_Enabled() || !Qualifies(instance)) return;
    if (!Tree) MakeTree();
    // Removal needs the box the entry was filed under, and comes first because both entries carry
    // the same pointer and the new one could be taken instead.
    Tree->Remove(Normalised(oldBox), instance, true);
    Tree->Insert(CollisionTree_BoxOf(instance), instance);
}

void CollisionTree_RemoveInstance(CInstance* instance) {
    // Whatever the flag says now: an entry or link left behind would dangle.
    if (Tree) Tree->Remove(CollisionTree_BoxOf(instance), instance, true);
    Unlink(&instance->treeLinks.moved);
    Unlink(&instance->treeLinks.update);
}

void CollisionTree_MarkMoved(CInstance* instance) {
    if (!CollisionTree_Enabled()) return;
    // Marking again before the drain only relinks the instance, so several changes cost one
    // recomputation.
    PushHead(MovedList, &instance->treeLinks.moved);
    PushHead(UpdateList, &instance->treeLinks.update);
}

void CollisionTree_QueueUpdate(CInstance* instance) {
    if (!CollisionTree_Enabled()) return;
    PushHead(UpdateList, &instance->treeLinks.update);
}

void CollisionTree_ProcessMoved() {
    if (!CollisionTree_Enabled()) return;
    while (MovedList.head.next != &MovedList.head) {
        InstanceLink* link = MovedList.head.next;
        CInstance* instance = InstanceTreeLinks::OfMoved(link)->instance;
        // Unlinked before the recomputation, so a mark made during it stays queued instead of
        // being lost.
        Unlink(link);
        // The box follows the skeleton's posed bounds where there is one.
        if (Live(instance)) instance->Compute_BoundingBox(true);
    }
}

int32_t Collision_ChooseSearch(int32_t target, CObject** object) {
    // This return and the next leave `object` unwritten, so a caller must not rely on it after
    // them.
    if (target >= kInstanceIdBase || !CollisionTree_Enabled() || !Tree) return 2;
    if (target == -3) return 1;
    CObject* o = target >= 0 ? Object_FindByIndex(target) : nullptr;
    if (object) *object = o;
    if (!o) return -1;
    // Scanning wins when the instances are fewer than the root's level: at level 3, two instances
    // are scanned and three are searched for in the tree.
    return o->allInstances.count < Tree->RootLevel() ? 2 : 1;
}

void HandleCollision() {
    if (CollisionTree_Enabled()) {
        PassWithTree();
    } else {
        PassWithPairs();
    }
}
