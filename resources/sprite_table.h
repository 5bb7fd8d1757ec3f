// resources/sprite_table.h: the sprite table and its name map, the SPRT reader, look-ups by index and name.
#pragma once

#include <cstdint>

#include "core/hash_map.h"

class CSprite;

// Main thread only. A position is a sprite's id for the whole run: deleting empties a slot and
// never shrinks the table. Both arrays hold exactly `count` elements (memory manager, "Sprite_Main").
struct SpriteTableData {
    int32_t count;
    CSprite** objects;  // owned; null for an empty slot
    char** names;       // owned texts; null for an empty slot
    OpenHashMap_String<int32_t> nameMap;  // keys are the texts of `names`
};
extern SpriteTableData SpriteTable;

constexpr int32_t kSpriteNameMapCapacity = 128;

// The SPRT reader: (chunk data, chunk size, container base), checked against the loaded block.
// Replaces the table whole; false, with the table left empty and the reason given to
// GameData_Refuse, when any count, offset, entry, name, frame entry or packed mask does not lie
// inside the game data.
bool Sprite_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// Empties the table and the name map before the chunks are read.
void Sprite_ResetTable();
// Texture slots and owned entries for every sprite whose frames are run-time bitmaps.
void Sprite_InitTextures();
// Shutdown: releases every texture slot, then deletes everything.
void Sprite_Free();
// Deletes every sprite and name and empties the name map; count 0.
void Sprite_DeleteAll();

int32_t Sprite_Count();
bool Sprite_Exists(int32_t index);
// Null for an index outside the table or an empty slot.
CSprite* Sprite_Get(int32_t index);
// "<undefined>" for an index outside the table or an empty slot.
const char* Sprite_GetName(int32_t index);
// The index of the sprite of exactly that name, or -1.
int Sprite_Find(const char* name);
