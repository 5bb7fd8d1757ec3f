// room/room_commands.h: the requests for a room change that built-ins and actions share, the screen save, and the room and game built-ins.
#pragma once

#include <cstdint>

// The room transition kind ("transition_kind"); transitions do not exist, so every room command
// sets it back to 0.
extern int32_t TransitionKind;

// Each asks for a room change by setting PendingRoom; the frame acts on it after the step. A room
// that does not exist is a fatal report ("Unexisting room number: ", "Moving to previous room
// before the first room.", "Moving to next room after the last room.") and PendingRoom -400, never
// a pending index that names no room.
void Room_Goto(int32_t index);
void Room_GotoPrevious();
void Room_GotoNext();
void Room_Restart();

// Saves the current render target as a PNG file named in the save area. False when nothing was
// written: an empty name (reported), a name that leads out of the save area, or no pixels to read.
bool Screen_Save(const char* fileName);

// "room_goto", "room_goto_previous", "room_goto_next", "room_restart", "room_previous", "room_next",
// "game_end", "game_restart", "transition_define", "transition_exists", "sleep".
