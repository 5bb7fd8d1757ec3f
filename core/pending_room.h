// core/pending_room.h: the main loop's pending room change.
#pragma once

#include <cstdint>

// A room index switches rooms; the negative codes below are acted on after the frame.
constexpr int32_t kPendingNone = -1;
constexpr int32_t kPendingEndGame = -100;
constexpr int32_t kPendingRestart = -200;
constexpr int32_t kPendingLoadGame = -300;
constexpr int32_t kPendingQuitAfterError = -400;

extern int32_t PendingRoom;

// Ends the game after the current frame.
void Game_RequestEnd();
