// world/collision_queries.h: which of the current room's instances meet a point, shape, line or a placed instance, and the nearest and furthest.
#pragma once

#include <cstdint>
#include <vector>

class CDS_List;
class CInstance;

// Instances found, in the order met. A core given a list appends every match and returns null;
// without one it returns the first match.
using FoundInstances = std::vector<CInstance*>;

// Targets: -3 all, an id, an object index with its descendants; -1, -2 and -4 name nothing.
CInstance* Collision_Point(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                           FoundInstances* list);
CInstance* Collision_Rectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                               bool notMe, FoundInstances* list);
CInstance* Collision_Ellipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                             bool notMe, FoundInstances* list);
CInstance* Collision_Line(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                          bool notMe, FoundInstances* list);
// Precise point test; self counts.
CInstance* Instance_Position(float x, float y, int32_t target, FoundInstances* list);
// Self moved to (x, y) for the test and back after (it stays marked moved).
CInstance* Instance_Place(CInstance* self, float x, float y, int32_t target, FoundInstances* list);
// By squared distance to the instances' positions; the first in list order wins ties.
CInstance* Instance_Nearest(float x, float y, int32_t target);
CInstance* Instance_Furthest(float x, float y, int32_t target);
// The n-th live instance of the target's iteration, from 0; null when none.
CInstance* Instance_FindNth(CInstance* self, CInstance* other, int32_t target, int32_t n);
bool Position_Occupied(float x, float y, int32_t target);
bool Place_Meeting(CInstance* self, int32_t target, float x, float y);
// "position_meeting": -1 and -2 name self and other.
bool Position_Meeting(CInstance* self, CInstance* other, float x, float y, int32_t target);
// Appends the ids to the ds_list (not emptied first); ordered: ascending squared distance from (x, y).
void Collision_SortIntoList(const FoundInstances& found, CDS_List* list, float x, float y, bool ordered);
