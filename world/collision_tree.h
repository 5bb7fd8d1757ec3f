// world/collision_tree.h: the collision tree's entry points that instances call when they move, appear or go.
#pragma once

class CInstance;

// TODO: the spatial tree of the room's instances arrives with the collision events; until then
// these keep the call sites in place and do nothing.
void CollisionTree_MarkMoved(CInstance* instance);
void CollisionTree_RemoveInstance(CInstance* instance);
