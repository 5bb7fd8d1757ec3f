// world/collision_tree.h: the room's instances in a spatial tree, kept current as they move, and the per-frame collision-event pass.
#pragma once

#include <cstdint>

#include "core/game_options.h"
#include "world/rtree.h"

class CInstance;
class CObject;
struct SpriteRect;

using InstanceTree = RTree<CInstance*, int32_t, float, 6, 2>;
constexpr int32_t kCollisionTreeBlockSize = 1024;

// Set by the options flag or layer mode when the game data is read; with it clear nothing reads the
// tree and every operation but Reset and Build returns at once.
inline bool CollisionTree_Enabled() { return (GameOptions.bits & kOptionCollisionTree) != 0; }

// Collision passes run with the tree; an instance's collisionStamp takes it when it was a query.
extern int32_t CollisionPassCount;

// The tree, or null before the first Reset, Build or addition.
InstanceTree* CollisionTree_Get();
// A new empty tree; both lists emptied. Room end and game end.
void CollisionTree_Reset();
// A new tree of the current room's live instances whose objects have collisions on.
void CollisionTree_Build();
// Drops the tree without a replacement (a mass sweep removes its instances without it).
void CollisionTree_Drop();
// A new instance of the room: its box entered and its collisions checked in the next pass.
void CollisionTree_AddInstance(CInstance* instance);
// The instance's box was recomputed: its entry moves from the old box to the current one.
void CollisionTree_UpdateInstance(CInstance* instance, const SpriteRect& oldBox);
// Out of the tree (retrying over the whole tree) and off both lists.
void CollisionTree_RemoveInstance(CInstance* instance);
// Something the box depends on changed: recomputed at the next drain, checked in the next pass.
void CollisionTree_MarkMoved(CInstance* instance);
void CollisionTree_QueueUpdate(CInstance* instance);
// Re-enters every moved instance's box; every tree query calls it first.
void CollisionTree_ProcessMoved();
// 1 search the tree, 2 scan lists, -1 the target names no object; `object` receives the object
// for an object index (may be null).
int32_t Collision_ChooseSearch(int32_t target, CObject** object);
// The instance's box with ordered corners.
InstanceTree::Rect CollisionTree_BoxOf(const CInstance* instance);
// The collision-event pass (declared with the frame's hooks).
void HandleCollision();
