// room/pending_room.cpp: the pending room change.
#include "room/pending_room.h"

int32_t PendingRoom = kPendingNone;

void Game_RequestEnd() { PendingRoom = kPendingEndGame; }
