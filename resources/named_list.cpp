// resources/named_list.cpp: reading the count and the named entries of a list chunk.
#include "resources/named_list.h"

#include <cstring>
#include <limits>

#include "resources/chunk_view.h"

// Reads list chunks for the resource tables: a count, then one offset per entry, each leading to a
// record that starts with a name offset. Callers take the count first and keep each index below
// it, since NamedList_ReadEntry does not check the index.
const char* NamedList_ReadCount(const ChunkView& view, uint32_t size, uint32_t* count) {
    *count = 0;
    if (!view.data) return "chunk outside the game data";
    if (size < 4 || !view.ReadU32(view.DataOffset(), count)) return "no count";
    // A chunk of 16 bytes has room for 3 offsets, so a count of 4 is refused.
    if (*count > (size - 4) / 4 || *count > uint32_t(std::numeric_limits<int32_t>::max())) return "count past the chunk";
    return nullptr;
}

const char* NamedList_ReadEntry(const ChunkView& view, uint32_t index, uint32_t* entry, const char** name) {
    *entry = 0;
    view.ReadU32(uint64_t(view.DataOffset()) + 4 + 4 * uint64_t(index), entry);
    if (*entry == 0) return nullptr;
    uint32_t nameOffset = 0;
    if (!view.ReadU32(*entry, &nameOffset)) return "entry outside the game data";
    *name = nameOffset == 0 ? "" : view.TextAt(nameOffset);
    return *name ? nullptr : "name outside the game data";
}

char* NamedList_CopyName(const char* text, const char* module) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, module, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}
