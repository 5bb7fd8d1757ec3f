// world/collision_queries.cpp: the collision and instance queries: list scans by target, or the collision tree where it pays.
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>

#include "library/ds/ds_list.h"
#include "world/collision_geometry.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "world/instance_id_map.h"
#include "world/instance_lookup.h"
#include "world/object_table.h"
#include "world/room_instances.h"

namespace {

// Finds the instances of a target that meet a point, rectangle, ellipse, segment or another
// instance, and picks instances by distance or by position in order. A shape query wraps its exact
// test in an `accept` callback and hands it either to Scan, which walks the target's instances, or
// to a tree search, which reports candidates by area. Without a list the first match ends the
// search and is returned; with a list every match is appended and the return value is null. Tree
// searches run CollisionTree_ProcessMoved first.
constexpr int32_t kTargetSelf = -1, kTargetOther = -2, kTargetAll = -3;
// Answers of Collision_ChooseSearch that are told apart here; any other value means a list scan.
constexpr int32_t kUseTree = 1, kUnknownObject = -1;

// Truncated; a value no int holds (NaN, huge) is held to the int range.
int32_t Whole(float v) { return Collision_WholeNumber(v, true); }

bool Live(const CInstance* i) { return !i->markedDestroyed && !i->deactivated; }

// Needed on the tree path only: a tree search is given an area but no target, so each reported
// instance is checked here. An object target also accepts instances of its descendants.
bool Matches(const CInstance* i, int32_t target) {
    if (target == kTargetAll) return true;
    if (target >= kInstanceIdBase) return i->id == target;
    return i->object_index == target || (i->object && i->object->IsDescendantOf(target));
}

// Visits the target's instances in scan order; `accept` answers whether an instance counts.
template <class Accept>
CInstance* Scan(CInstance* self, int32_t target, bool notMe, FoundInstances* list, Accept accept) {
    // True means stop with this instance. The shape test comes last, so it runs only for live
    // instances that are not excluded. When collecting, the answer stays false and the scan goes
    // on to the end.
    auto take = [&](CInstance* i) {
        if (!Live(i) || (notMe && i == self) || !accept(i)) return false;
        if (!list) return true;
        list->push_back(i);
        return false;
    };
    if (target == kTargetAll) {
        for (CInstance* i = CurrentRoomInstances ? CurrentRoomInstances->active.head : nullptr; i; i = i->next) {
            if (take(i)) return i;
        }
    } else if (target >= kInstanceIdBase) {
        // An id names at most one instance, so there is nothing to walk.
        CInstance* i = Instance_FindById(target);
        if (i && take(i)) return i;
    } else if (const CObject* object = target >= 0 ? Object_FindByIndex(target) : nullptr) {
        for (const ObjectInstanceNode* n = object->allInstances.head; n; n = n->next) {
            if (take(n->instance)) return n->instance;
        }
    }
    return nullptr;
}

// The tree's answer for the entries a search reports.
template <class Accept>
auto TreeVisitor(CInstance* self, int32_t target, bool notMe, FoundInstances* list, CInstance** first,
                 Accept& accept) {
    // The answer has the opposite sense to the one in Scan: true goes on, false stops. `accept` is
    // held by reference and must outlive the search; the callers keep it in a local or a
    // parameter.
    return [=, &accept](CInstance* i) {
        if (!Live(i) || !Matches(i, target) || (notMe && i == self) || !accept(i)) return true;
        if (list) {
            list->push_back(i);
            return true;
        }
        *first = i;
        return false;
    };
}

template <class Accept>
CInstance* SearchRect(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool notMe,
                      FoundInstances* list, Accept accept) {
    CollisionTree_ProcessMoved();
    CInstance* first = nullptr;
    const int32_t ax = Whole(x1), ay = Whole(y1), bx = Whole(x2), by = Whole(y2);
    // The corners may come in any order, so each axis is sorted: x1 = 10.9 and x2 = 3.2 search 3
    // to 10. The exact test in `accept` still gets the caller's unrounded corners.
    CollisionTree_Get()->Search(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by),
                                TreeVisitor(self, target, notMe, list, &first, accept));
    return first;
}

float SquaredDistance(const CInstance* i, float x, float y) {
    const double dx = double(i->x) - x, dy = double(i->y) - y;
    return float(dx * dx + dy * dy);
}

// Nearest (sign 1) or furthest (sign -1) by a strict comparison, so the first in list order wins.
CInstance* Extreme(float x, float y, int32_t target, bool nearest) {
    CInstance* best = nullptr;
    // No squared distance is below zero, so starting at -1 lets even an instance exactly at the
    // point become the furthest.
    float bestValue = nearest ? 3.4028235e38f : -1.0f;
    auto consider = [&](CInstance* i) {
        if (!Live(i)) return;
        const float d = SquaredDistance(i, x, y);
        if (nearest ? d < bestValue : d > bestValue) {
            bestValue = d;
            best = i;
        }
    };
    if (target == kTargetAll) {
        for (CInstance* i = CurrentRoomInstances ? CurrentRoomInstances->active.head : nullptr; i; i = i->next)
            consider(i);
    } else if (const CObject* object = target >= 0 && target < kInstanceIdBase ? Object_FindByIndex(target) : nullptr) {
        for (const ObjectInstanceNode* n = object->allInstances.head; n; n = n->next) consider(n->instance);
    }
    return best;
}

}  // namespace

CInstance* Collision_Point(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                           FoundInstances* list) {
    return Scan(self, target, notMe, list, [=](CInstance* i) { return i->CollisionPoint(x, y, precise); });
}

CInstance* Collision_Rectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                               bool notMe, FoundInstances* list) {
    auto accept = [=](CInstance* i) { return i->CollisionRectangle(x1, y1, x2, y2, precise); };
    // Chosen before any search, so that an unknown object gives null at once.
    const int32_t how = Collision_ChooseSearch(target, nullptr);
    if (how == kUnknownObject) return nullptr;
    if (how == kUseTree) return SearchRect(self, x1, y1, x2, y2, target, notMe, list, accept);
    return Scan(self, target, notMe, list, accept);
}

CInstance* Collision_Ellipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                             bool notMe, FoundInstances* list) {
    return Scan(self, target, notMe, list,
                [=](CInstance* i) { return i->CollisionEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Collision_Line(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                          bool notMe, FoundInstances* list) {
    auto accept = [=](CInstance* i) { return i->CollisionLine(x1, y1, x2, y2, precise); };
    const int32_t how = Collision_ChooseSearch(target, nullptr);
    if (how == kUnknownObject) return nullptr;
    if (how != kUseTree) return Scan(self, target, notMe, list, accept);
    CollisionTree_ProcessMoved();
    CInstance* first = nullptr;
    // The ends go in as given. Sorting x and y apart, as for a rectangle, would turn the segment
    // (0,10)-(10,0) into (0,0)-(10,10), a different line.
    CollisionTree_Get()->SearchSegment(Whole(x1), Whole(y1), Whole(x2), Whole(y2),
                                       TreeVisitor(self, target, notMe, list, &first, accept));
    return first;
}

CInstance* Instance_Position(float x, float y, int32_t target, FoundInstances* list) {
    // No self is passed, so no instance is left out, and the point test is always the precise one.
    return Scan(nullptr, target, false, list, [=](CInstance* i) { return i->CollisionPoint(x, y, true); });
}

CInstance* Instance_Place(CInstance* self, float x, float y, int32_t target, FoundInstances* list) {
    const int32_t how = Collision_ChooseSearch(target, nullptr);
    // Both early outs come before self is moved, so they have nothing to put back.
    if (how == kUnknownObject || !self) return nullptr;
    const float oldX = self->x, oldY = self->y;
    // Self really is moved for the duration of the query, because the instance test takes self and
    // no position. Every path from here must reach the SetPosition that restores it.
    self->SetPosition(x, y);
    auto accept = [self](CInstance* i) { return i->CollisionInstance(self, true); };
    CInstance* found;
    if (how == kUseTree) {
        CollisionTree_ProcessMoved();
        // The move can leave the bounding box stale, and the search area is read from it next.
        if (self->bboxDirty) self->Compute_BoundingBox(false);
        const InstanceTree::Rect box = CollisionTree_BoxOf(self);
        found = nullptr;
        // Self is excluded here and in the scan below, as it would otherwise be tested against
        // itself.
        CollisionTree_Get()->Search(box.minX, box.minY, box.maxX, box.maxY,
                                    TreeVisitor(self, target, true, list, &found, accept));
    } else {
        found = Scan(self, target, true, list, accept);
    }
    // Put back whether or not something was found. An early return added above would leave self at
    // the tested position.
    self->SetPosition(oldX, oldY);
    return found;
}

CInstance* Instance_Nearest(float x, float y, int32_t target) { return Extreme(x, y, target, true); }

CInstance* Instance_Furthest(float x, float y, int32_t target) { return Extreme(x, y, target, false); }

CInstance* Instance_FindNth(CInstance* self, CInstance* other, int32_t target, int32_t n) {
    if (n < 0) return nullptr;
    InstanceIterator it;
    // The iterator is given self and other along with the target, unlike Scan, which has no case
    // for those two.
    it.Begin(target, self, other);
    for (CInstance* i = it.Current(); i; it.Next(), i = it.Current()) {
        if (!Live(i)) continue;
        // Counts from zero over live instances only: with n = 1 the first live one lowers n to 0
        // and the second is returned.
        if (n-- == 0) return i;
    }
    return nullptr;
}

bool Position_Occupied(float x, float y, int32_t target) { return Instance_Position(x, y, target, nullptr) != nullptr; }

bool Place_Meeting(CInstance* self, int32_t target, float x, float y) {
    return Instance_Place(self, x, y, target, nullptr) != nullptr;
}

bool Position_Meeting(CInstance* self, CInstance* other, float x, float y, int32_t target) {
    // Turned into ids first, because neither Scan nor Matches gives -1 and -2 a meaning of their
    // own.
    if (target == kTargetSelf && self) target = self->id;
    if (target == kTargetOther && other) target = other->id;
    const int32_t how = Collision_ChooseSearch(target, nullptr);
    if (how == kUnknownObject) return false;
    if (how != kUseTree) return Position_Occupied(x, y, target);
    CollisionTree_ProcessMoved();
    // On this path both the search and the precise test use the truncated point, so x = 10.7 is
    // tested as 10. The scan path passes x and y on unchanged.
    const int32_t px = Whole(x), py = Whole(y);
    bool met = false;
    CollisionTree_Get()->Search(px, py, px, py, [&](CInstance* i) {
        if (!Live(i) || !Matches(i, target) || !i->CollisionPoint(float(px), float(py), true)) return true;
        met = true;
        return false;
    });
    return met;
}

void Collision_SortIntoList(const FoundInstances& found, CDS_List* list, float x, float y, bool ordered) {
    struct Entry {
        int32_t id;
        float distance;
    };
    std::vector<Entry> entries;
    entries.reserve(found.size());
    for (const CInstance* i : found) {
        const float dx = i->x - x, dy = i->y - y;
        // Squared distances sort in the same order as real ones, so no root is taken. They are
        // measured to the instance's position, not to its bounding box.
        entries.push_back({i->id, dx * dx + dy * dy});
    }
    if (ordered) {
        // The sort is not stable: instances at equal distance may come out in either order.
        // Unordered results keep the order in which the search found them.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.distance < b.distance; });
    }
    for (const Entry& e : entries) {
        RValue v;
        // The list receives instance ids as reals, not references to the instances, and new
        // entries are added to whatever it already holds.
        RValue_SetReal(&v, double(e.id));
        list->Add(&v);
    }
}
