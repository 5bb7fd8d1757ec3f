// resources/named_list.h: what the resource tables share: the count of a chunk that lists named
// entries, each entry's offset and name, and the name and object slots the tables keep.
#pragma once

#include <cstdint>

#include "core/memory_manager.h"

struct ChunkView;

// The entry count of a list chunk of `size` bytes; null, or the reason the chunk cannot hold one.
const char* NamedList_ReadCount(const ChunkView& view, uint32_t size, uint32_t* count);
// Entry `index`: its offset (0: an empty slot, *name untouched) and its name ("" for a name offset of
// 0). Null, or the reason when the entry or its name lies outside the game data.
const char* NamedList_ReadEntry(const ChunkView& view, uint32_t index, uint32_t* entry, const char** name);
// A copy of the text for a table's name slot, in the memory manager under the table's module.
char* NamedList_CopyName(const char* text, const char* module);

// Deletes each object and frees each name, then both arrays; either array may be null.
template <class T>
void NamedList_FreeSlots(T** objects, char** names, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (objects) delete objects[i];
        if (names) MemoryManager_Free(names[i]);
    }
    MemoryManager_Free(objects);
    MemoryManager_Free(names);
}
