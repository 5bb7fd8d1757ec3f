// sound/sond_entry.h: one SOND record as both audio engines read it.
#pragma once

#include <cstdint>

struct ChunkView;

struct SondEntry {
    int32_t kind = 0;
    uint32_t typeText = 0, fileName = 0, effects = 0;  // offsets of texts in the game data; 0: none
    float volume = 1.0f, pan = 0.0f;
    int32_t groupWord = 0;  // the audio group for the new engine, the preload flag for the legacy one
    int32_t audoIndex = -1;
};

// False when the record does not lie wholly inside the game data.
bool SondEntry_Read(const ChunkView& view, uint32_t entry, SondEntry* out);
