// resources/sprites/sprite_table.h: the sprite table and its name map, the SPRT reader, look-ups by index and name.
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

// The engine-global row of the name map: made with its 128 entries at start-up, its entries freed
// at exit (the names are the sprite table's).
void Sprite_CreateNameMap();
void Sprite_FreeNameMap();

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

// ---- Run-time additions (sprite_add.cpp) -----------------------------------------------------------
// File names are looked up in the save area, then in the bundle; "http://" and "https://" names are
// downloads, whose slot stays empty until the download completes. New slots are appended and named
// "__newsprite%d" with their index. A load that fails gives its new slot up again: the sprite, its
// name and its name-map entry go, and the count returns.

// Index or -1.
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                   int32_t xOrigin, int32_t yOrigin);
// False also for a download, whose result comes later.
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xOrigin, int32_t yOrigin);
// The picture's own alpha; the bottom-left colour is not removed.
int32_t Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xOrigin,
                        int32_t yOrigin);
bool Sprite_ReplaceAlpha(int32_t index, const char* name, int32_t frames, bool precise, bool preload,
                         int32_t xOrigin, int32_t yOrigin);
int32_t Sprite_AddEmpty();
// A copy with its own pictures (a game-data sprite's frames are read back from its pages); -1 for a
// missing source.
int32_t Sprite_Duplicate(int32_t index);
bool Sprite_Assign(int32_t dest, int32_t source);
// The slot stays taken, empty; the name leaves the name map.
bool Sprite_Delete(int32_t index);

// What the sprite table asks of the instances above it; the runner fills it at start-up.
struct SpriteHooks {
    // Instances of the current room showing the sprite get their bounding boxes recomputed.
    void (*markInstancesDirty)(int32_t sprite) = [](int32_t) {};
};
extern SpriteHooks Sprite_Hooks;
void Sprite_MarkInstancesDirty(int32_t sprite);
