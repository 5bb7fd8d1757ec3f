// resources/game_data.h: the game data block the chunk readers read: its bounds, their checks, the refusal.
#pragma once

#include <cstdint>

#include "resources/chunk_view.h"

// The loader's process-wide state, read by the chunk readers. The block is used in place for the
// whole run: readers keep pointers into it, so it is never moved while a run uses it.
struct GameDataState {
    const uint8_t* base;  // the "F" of "FORM"; null while there is no block
    const uint8_t* end;   // base + size
    uint32_t size;
    // Chunk data kept for later steps, inside the block; null when the container has no such chunk.
    const uint8_t* textureEntries;  // TPAG: u32 count, count x u32 entry offsets (checked when kept)
    const uint8_t* stringEntries;   // STRG: the u32 entry offsets after its count
    int32_t stringCount;
    const uint8_t* codeEntries;     // CODE: the u32 entry offsets after its count
    const uint8_t* variables;       // VARI chunk data
    uint32_t variablesSize;
    // Raised by each GameData_SetBlock: what was made from a block's contents and kept is stale once
    // it moves (another block may take the same address).
    uint32_t generation;
};
extern GameDataState GameData;

// True when the pointer lies inside the loaded block (its end included): memory there is not the
// caller's to free.
bool GameData_ContainsPointer(const void* pointer);
// The view through which a reader checks its chunk against the whole container. A chunk that is not
// inside the loaded block gets a view in which nothing lies (every check fails).
ChunkView GameData_ChunkView(const uint8_t* data, uint32_t size);
// Makes the block current for the readers (both passes do it first).
void GameData_SetBlock(const uint8_t* block, uint32_t size);

// A reader that meets data outside the container's bounds calls this: the load then fails once the
// pass is over. The first reason is kept and said on the debug console.
void GameData_Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The reason the current pass refused the container, or null.
const char* GameData_RefusalReason();
// Forgets the reason, for a new pass.
void GameData_ClearRefusal();

// Chunk tags are four letters or digits (the header's own tags end in one); anything else is malformed.
bool GameData_IsTagByte(uint8_t c);
bool GameData_IsWellFormedTag(const uint8_t* tag);
