// resources/background_table.h: the background table, the BGND reader, look-ups and run-time additions.
#pragma once

#include <cstdint>

class CBackground;

// Main thread only. A position is a background's id for the whole run: deleting empties a slot and
// never shrinks the table. Both arrays hold exactly `count` elements (memory manager,
// "Background_Main"). There is no name map: look-ups by name scan the table.
struct BackgroundTableData {
    int32_t count;
    CBackground** objects;  // owned; null for an empty slot
    char** names;           // owned texts; null for an empty slot
};
extern BackgroundTableData BackgroundTable;

// The BGND reader: (chunk data, chunk size, container base), checked against the loaded block.
// Replaces the table whole; false, with the table left empty and the reason given to
// GameData_Refuse, when a count, entry, name, page entry or tile table does not lie inside it.
bool Background_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// Empties the table before the chunks are read.
void Background_ResetTable();
// Texture slots and owned entries of every background that has a picture.
void Background_InitTextures();
// Shutdown: the names and texture slots, then every background.
void Background_Free();
void Background_DeleteAll();

int32_t Background_Count();
bool Background_Exists(int32_t index);
// Null outside the table and for an empty slot.
CBackground* Background_Get(int32_t index);
// "<undefined>" outside the table and for an empty slot.
const char* Background_GetName(int32_t index);
// The first filled slot whose name is exactly the text, or -1.
int Background_Find(const char* name);

// File names are looked up in the save area, then in the bundle; "http://" and "https://" names are
// downloads, whose slot stays empty until the download completes. New slots are appended and named
// "__newbackground%d" with their index; a load that fails gives its slot up again.
int32_t Background_AddEmpty();
// Index or -1.
int32_t Background_Add(const char* name, bool transparent, bool smooth, bool preload);
// False also for a download, whose result comes later.
bool Background_Replace(int32_t index, const char* name, bool transparent, bool smooth, bool preload);
// The picture's own alpha; the bottom-left colour is not removed.
int32_t Background_AddAlpha(const char* name, bool preload);
bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload);
bool Background_Delete(int32_t index);
// A copy with its own picture (a game-data background's is read back from its page); -1 for a
// missing source.
int32_t Background_Duplicate(int32_t index);
bool Background_Assign(int32_t dest, int32_t source);
