// resources/fonts/font_table.h: the font table, the FONT reader, look-ups, fonts added at run time, deletion.
#pragma once

#include <cstdint>

class CFontLR;

// Main thread only. A position is a font's id for the whole run: deleting empties a slot and never
// shrinks the table. Both arrays hold `capacity` elements, the first `count` in use (memory
// manager, "Font_Main").
struct FontTableData {
    int32_t count = 0;
    int32_t capacity = 0;
    CFontLR** fonts = nullptr;  // owned; null for an empty slot
    char** names = nullptr;     // owned texts; null for an empty slot
    bool addAntialias = true;          // read when font_add builds a TrueType font
    int32_t dynamicTextureSize = 1024;  // the glyph cache's largest page side; font_texture_page_size
};
extern FontTableData FontTable;

// The FONT reader: (chunk data, chunk size, container base), checked against the loaded block.
// False, with the table left empty and the reason given to GameData_Refuse, when a count, entry,
// name, page entry or glyph record does not lie inside the game data.
bool Font_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// Starts FreeType once for the process, then deletes every font.
void Font_ResetTable();
void Font_InitTextures();
void Font_ReleaseTextures();
// Shutdown: textures, every font, and FreeType.
void Font_Free();

int32_t Font_Count();
bool Font_Exists(int32_t index);
// Null outside the table and for an empty slot.
CFontLR* Font_Get(int32_t index);
// "<undefined>" when the font does not exist.
const char* Font_GetName(int32_t index);
// The first filled slot whose name is exactly the text, or -1.
int Font_Find(const char* name);

// New fonts take a new slot at the end, named "__newfont%d" with their index.
int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
// Characters first, first + 1, ... one per frame of the sprite.
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
// False for an index outside the table; an empty slot inside it is filled (and stays unnamed).
bool Font_ReplaceSprite(int32_t font, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t font, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation);
bool Font_Delete(int32_t index);
