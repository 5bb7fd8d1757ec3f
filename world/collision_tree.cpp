// world/collision_tree.cpp: stand-ins for the collision tree's entry points until the tree exists.
#include "world/collision_tree.h"

void CollisionTree_MarkMoved(CInstance* /*instance*/) {}

void CollisionTree_RemoveInstance(CInstance* /*instance*/) {}

void CollisionTree_UpdateInstance(CInstance* /*instance*/, const SpriteRect& /*oldBox*/) {}
