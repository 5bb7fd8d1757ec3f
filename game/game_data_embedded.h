// game/game_data_embedded.h: the puzzle's game data container, embedded in the program by a generated source.
#pragma once

#include <cstdint>

// The whole "FORM" container, its 8-byte header included; writable, as the loader may patch it.
extern uint8_t MinceryGameData[];
// Bytes of the whole container.
extern const uint32_t MinceryGameDataSize;
