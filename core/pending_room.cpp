// core/pending_room.cpp: the pending room change.
#include "core/pending_room.h"

int32_t PendingRoom = kPendingNone;

void Game_RequestEnd() { PendingRoom = kPendingEndGame; }
