// resources/path_table.h: the path table, the PATH reader, look-ups, additions, copies and deletion.
#pragma once

#include <cstdint>

class CPath;

// Main thread only. A position is a path's id for the whole run: deleting empties a slot and never
// shrinks the table. Both arrays hold exactly `count` elements (memory manager, "Path_Main").
struct PathTableData {
    int32_t count;
    CPath** objects;  // owned; null for an empty slot
    char** names;     // owned texts; null for an empty slot and for a slot filled by Path_Assign
};
extern PathTableData PathTable;

// Forgets the arrays without freeing them; once, before any game data exists.
void Path_InitTable();
// Deletes every path and name; count 0.
void Path_ResetTable();
// The PATH reader: (chunk data, chunk size, container base), checked against the loaded block.
// Replaces the table whole; false, with the table left empty and the reason given to
// GameData_Refuse, when a count, entry, name or point list does not lie inside it.
bool Path_Load(const uint8_t* data, uint32_t size, const uint8_t* base);

int32_t Path_Count();
bool Path_Exists(int32_t index);
// Null outside the table and for an empty slot.
CPath* Path_Get(int32_t index);
// "<undefined>" when the path does not exist.
const char* Path_GetName(int32_t index);
// The first filled slot whose name is exactly the text, or -1.
int32_t Path_Find(const char* name);

// Appends an empty path named "__newpath%d" with its index.
int32_t Path_Add();
// A new path with the source's settings and points; -1 for a missing source.
int32_t Path_Duplicate(int32_t index);
// The source's settings and points into the target slot (an empty one gets a new path); false for
// a missing source, a target outside the table, or a path assigned to itself (reported).
bool Path_Assign(int32_t target, int32_t source);
bool Path_Delete(int32_t index);
