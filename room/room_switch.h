// room/room_switch.h: the life of the live room: starting and ending rooms, switching, ending and restarting the game.
#pragma once

#include <cstdint>

#include "core/c_array.h"
#include "world/instance_array.h"

class CRoom;

// Live rooms by room index, null until entered; a persistent room's entry stays while the game runs.
extern cARRAY_CLASS<CRoom> LiveRooms;
// The index of the running room (the built-in variable "room").
extern int32_t CurrentRoomIndex;
// Copies of the persistent instances on their way from the ending room into the next one; owned.
extern InstanceArray PersistentCarry;
// Deletes the carried copies (shutdown).
void PersistentCarry_FreeAll();
// The engine-global row of the live rooms: made empty at start-up; at exit every room left is
// deleted with its instances (the id map leaves them to the rooms).
void Room_EmptyLiveRooms();

// Starts room `index`, which must exist: a persistent room's live copy comes back, any other room is
// copied from its template with its placed instances, carried persistent instances join, then the
// create events, the creation codes, Game Start (first start only) and Room Start run.
void Room_Start(int32_t index, bool firstStart);
// Ends the current room: Room End (and, when the game ends, Clean Up and Game End), persistent
// instances carried away, the live room kept when persistent, else deleted.
void Room_End(bool gameEnding);
// Room_End, then Room_Start of the index. A room that does not exist is refused as Room_Goto
// refuses it, and the current room goes on.
void SwitchRoom(int32_t index);
// Ends the room with the game's end events and deletes every live room.
void Game_End();
// Starts the game again from the first room of the order.
void Game_Restart();
// Shutdown: every live room is deleted with its lists emptied first, since the id map deletes the
// instances (a fatal error ends the run inside a room, which Game_End has not deleted).
void Room_ForgetLiveRooms();

// A "-headless" run ends here with status 0 once its first room is built.
[[noreturn]] void Room_HeadlessExit();
