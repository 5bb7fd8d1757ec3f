// world/collision_tree.h: the collision tree's entry points that instances call when they move, appear or go.
#pragma once

class CInstance;
struct SpriteRect;

// TODO: the spatial tree of the room's instances arrives with the collision events; until then
// these keep the call sites in place and do nothing.
void CollisionTree_MarkMoved(CInstance* instance);
void CollisionTree_RemoveInstance(CInstance* instance);
// The instance's box was recomputed: its entry moves from the old box to the current one.
void CollisionTree_UpdateInstance(CInstance* instance, const SpriteRect& oldBox);
