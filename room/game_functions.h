// room/game_functions.h: the game family of built-ins (motion, planning, collisions, instances, rooms, game) and its routines.
#pragma once

// Declares the script-callable routines of the game family as free functions, grouped under the
// source file each group names. The macro below gives them one common signature, so a single table
// can hold any of them as a plain function pointer, and RegisterGameFunctions enters that table.
// An id comes from a row's position in the table, so the order of the declarations here carries no
// meaning. The signatures use RValue and CInstance only through pointers, so forward declarations
// are enough and an includer does not pull in either definition.
struct RValue;
class CInstance;

// Registers the family from its table; the order is binding (a row's position is its id).
void RegisterGameFunctions();

// Expands to a declaration without its semicolon, which each use supplies: GAME_ROUTINE(F_Sleep);
// becomes void F_Sleep(RValue* result, CInstance* self, ...);. A change to the parameter list must
// be made in the definitions too: C++ would take a definition with the old list as a separate
// overload, and calls to the declared one would fail to link. The #undef at the end keeps the
// macro from leaking into includers.
#define GAME_ROUTINE(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

// room/instance_builtins.cpp
GAME_ROUTINE(F_InstanceCreate);
GAME_ROUTINE(F_InstanceCreateDepth);
GAME_ROUTINE(F_InstanceCreateLayer);
GAME_ROUTINE(F_InstanceCopy);
GAME_ROUTINE(F_InstanceChange);
GAME_ROUTINE(F_InstanceDestroy);
GAME_ROUTINE(F_InstanceExists);
GAME_ROUTINE(F_InstanceNumber);
GAME_ROUTINE(F_InstanceIdGet);
GAME_ROUTINE(F_InstanceSprite);
GAME_ROUTINE(F_PositionDestroy);
GAME_ROUTINE(F_PositionChange);
GAME_ROUTINE(F_InstanceDeactivateAll);
GAME_ROUTINE(F_InstanceDeactivateObject);
GAME_ROUTINE(F_InstanceDeactivateRegion);
GAME_ROUTINE(F_InstanceDeactivateRegionSpecial);
GAME_ROUTINE(F_InstanceActivateAll);
GAME_ROUTINE(F_InstanceActivateObject);
GAME_ROUTINE(F_InstanceActivateRegion);

// room/motion_builtins.cpp
GAME_ROUTINE(F_MoveRandom);
GAME_ROUTINE(F_PlaceFree);
GAME_ROUTINE(F_PlaceEmpty);
GAME_ROUTINE(F_PlaceMeeting);
GAME_ROUTINE(F_PlaceSnapped);
GAME_ROUTINE(F_MoveSnap);
GAME_ROUTINE(F_MoveTowardsPoint);
GAME_ROUTINE(F_MoveContact);
GAME_ROUTINE(F_MoveContactSolid);
GAME_ROUTINE(F_MoveContactAll);
GAME_ROUTINE(F_MoveOutsideSolid);
GAME_ROUTINE(F_MoveOutsideAll);
GAME_ROUTINE(F_MoveBounceSolid);
GAME_ROUTINE(F_MoveBounceAll);
GAME_ROUTINE(F_MoveWrap);
GAME_ROUTINE(F_MotionSet);
GAME_ROUTINE(F_MotionAdd);
GAME_ROUTINE(F_DistanceToPoint);
GAME_ROUTINE(F_DistanceToObject);

// room/motion_planning_builtins.cpp
GAME_ROUTINE(F_MpLinearStep);
GAME_ROUTINE(F_MpLinearPath);
GAME_ROUTINE(F_MpLinearStepObject);
GAME_ROUTINE(F_MpLinearPathObject);
GAME_ROUTINE(F_MpPotentialSettings);
GAME_ROUTINE(F_MpPotentialStep);
GAME_ROUTINE(F_MpPotentialPath);
GAME_ROUTINE(F_MpPotentialStepObject);
GAME_ROUTINE(F_MpPotentialPathObject);
GAME_ROUTINE(F_MpGridCreate);
GAME_ROUTINE(F_MpGridDestroy);
GAME_ROUTINE(F_MpGridClearAll);
GAME_ROUTINE(F_MpGridClearCell);
GAME_ROUTINE(F_MpGridClearRectangle);
GAME_ROUTINE(F_MpGridAddCell);
GAME_ROUTINE(F_MpGridGetCell);
GAME_ROUTINE(F_MpGridAddRectangle);
GAME_ROUTINE(F_MpGridAddInstances);
GAME_ROUTINE(F_MpGridPath);
GAME_ROUTINE(F_MpGridDraw);
GAME_ROUTINE(F_MpGridToDsGrid);

// room/collision_query_builtins.cpp
GAME_ROUTINE(F_CollisionPoint);
GAME_ROUTINE(F_CollisionPointList);
GAME_ROUTINE(F_CollisionRectangle);
GAME_ROUTINE(F_CollisionRectangleList);
GAME_ROUTINE(F_CollisionCircle);
GAME_ROUTINE(F_CollisionCircleList);
GAME_ROUTINE(F_CollisionEllipse);
GAME_ROUTINE(F_CollisionEllipseList);
GAME_ROUTINE(F_CollisionLine);
GAME_ROUTINE(F_CollisionLineList);
GAME_ROUTINE(F_InstanceFind);
GAME_ROUTINE(F_InstancePosition);
GAME_ROUTINE(F_InstancePositionList);
GAME_ROUTINE(F_InstanceNearest);
GAME_ROUTINE(F_InstanceFurthest);
GAME_ROUTINE(F_InstancePlace);
GAME_ROUTINE(F_InstancePlaceList);
GAME_ROUTINE(F_PositionEmpty);
GAME_ROUTINE(F_PositionMeeting);

// room/room_builtins.cpp
GAME_ROUTINE(F_RoomGoto);
GAME_ROUTINE(F_RoomGotoPrevious);
GAME_ROUTINE(F_RoomGotoNext);
GAME_ROUTINE(F_RoomPrevious);
GAME_ROUTINE(F_RoomNext);
GAME_ROUTINE(F_RoomRestart);
GAME_ROUTINE(F_GameEnd);
GAME_ROUTINE(F_GameRestart);
GAME_ROUTINE(F_TransitionDefine);
GAME_ROUTINE(F_TransitionExists);
GAME_ROUTINE(F_Sleep);

#undef GAME_ROUTINE
