// room/game_functions.h: the game family of built-ins (motion, planning, collisions, instances, rooms, game) and its routines.
#pragma once

struct RValue;
class CInstance;

// Registers the family from its table; the order is binding (a row's position is its id).
void RegisterGameFunctions();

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
