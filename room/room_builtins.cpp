// room/room_builtins.cpp: the room and game built-ins: room changes, the room order, game end and restart, transitions, sleep.
#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/debug_tag_hooks.h"
#include "core/game_header.h"
#include "core/frame_timer.h"
#include "core/pending_room.h"
#include "core/rvalue.h"
#include "room/game_functions.h"
#include "room/room_commands.h"
#include "room/room_table.h"

// Built-ins marked "no result" leave the caller's result as it was. The count a call passes is not
// checked against the registered one: too few arguments do nothing.

void F_RoomGoto(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Room_Goto(Argument_GetInt32(args, 0));
}

void F_RoomGotoPrevious(RValue*, CInstance*, CInstance*, int, RValue*) { Room_GotoPrevious(); }
void F_RoomGotoNext(RValue*, CInstance*, CInstance*, int, RValue*) { Room_GotoNext(); }
void F_RoomRestart(RValue*, CInstance*, CInstance*, int, RValue*) { Room_Restart(); }

void F_RoomPrevious(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const int32_t room = Argument_GetInt32(args, 0);
    RValue_SetReal(result, Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}

void F_RoomNext(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const int32_t room = Argument_GetInt32(args, 0);
    RValue_SetReal(result, Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}

void F_GameEnd(RValue*, CInstance*, CInstance*, int, RValue*) { Game_RequestEnd(); }

void F_GameRestart(RValue*, CInstance*, CInstance*, int, RValue*) {
    PendingRoom = kPendingRestart;
    if (LayerMode && GameHeader.debugOff == 0) DebugTag_Hooks.add(2, "Game restarted");
}

// Room transitions do not exist in this runner.
void F_TransitionDefine(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, -1); }
void F_TransitionExists(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, -1); }

void F_Sleep(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // Through the frame wait, which keeps the window's messages flowing (and caps the wait).
    FrameWait(int64_t(Argument_GetInt32(args, 0)) * 1000);
}

