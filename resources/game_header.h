// resources/game_header.h: the reader of the header chunk (GEN8, GEN7, GENL) in both passes.
#pragma once

#include <cstdint>

#include "core/game_header.h"

// The header pass's reading of a GEN7, GEN8 or GENL chunk: every field and switch of the header, the
// format number (700 for the older tags). False, with nothing changed, when the chunk does not hold
// what its format version says it holds; the loader then refuses the container.
bool GameHeader_ReadForHeaderPass(const uint8_t* data, uint32_t size, bool olderTag);
