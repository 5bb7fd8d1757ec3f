// resources/path_table.cpp: the path table: the PATH chunk, look-ups, additions, copies and deletion.
#include "resources/path_table.h"

#include <cstdio>
#include <cstring>

#include "core/error_report.h"
#include "core/memory_manager.h"
#include "resources/chunk_view.h"
#include "resources/game_data.h"
#include "resources/named_list.h"
#include "resources/path.h"

// Holds the paths in two parallel arrays, objects and names, under one count; a slot's position is
// the path's index. Loading builds both arrays aside and installs them only once the chunk has
// been read in full, while a refused chunk leaves the table empty. Deletion empties a slot without
// closing the gap, so indices stay valid and a null object stands for a missing path. The arrays
// may move when a path is added, but the path objects do not.
PathTableData PathTable = {0, nullptr, nullptr};

namespace {

constexpr const char* kModule = "Path_Main";
constexpr const char* kUndefinedName = "<undefined>";

// Asks for at least one element, so the size is never 0. A caller that grows the table has to fill
// both new slots, as Path_Add does.
void ResizeArrays(int32_t count) {
    const size_t n = size_t(count > 0 ? count : 1);
    PathTable.objects =
        static_cast<CPath**>(MemoryManager_Realloc(PathTable.objects, sizeof(CPath*) * n, kModule, __LINE__));
    PathTable.names = static_cast<char**>(MemoryManager_Realloc(PathTable.names, sizeof(char*) * n, kModule, __LINE__));
    PathTable.count = count;
}

// Returns null on success, otherwise the reason; entries already read then stay in the arrays for
// the caller to free.
const char* ReadPaths(const ChunkView& view, CPath** objects, char** names, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        const char* name = nullptr;
        if (const char* why = NamedList_ReadEntry(view, uint32_t(i), &entry, &name)) return why;
        // An entry offset of 0 is a gap: it keeps its index but gets no path.
        if (entry == 0) continue;
        auto* path = new CPath();
        // Stored before loading, so that the caller's clean-up also reaches a path whose load
        // fails.
        objects[i] = path;
        if (!path->LoadFromChunk(view, entry)) return "entry or points outside the game data";
        names[i] = NamedList_CopyName(name, kModule);
    }
    return nullptr;
}

}  // namespace

// Forgets the arrays without freeing them; Path_ResetTable is the one that frees.
void Path_InitTable() { PathTable = {0, nullptr, nullptr}; }

void Path_ResetTable() {
    NamedList_FreeSlots(PathTable.objects, PathTable.names, PathTable.count);
    PathTable = {0, nullptr, nullptr};
}

bool Path_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    const ChunkView view = GameData_ChunkView(data, size);
    uint32_t count = 0;
    const char* why = NamedList_ReadCount(view, size, &count);
    auto* objects = why || count == 0
                        ? nullptr
                        : static_cast<CPath**>(MemoryManager_Alloc(sizeof(CPath*) * count, kModule, __LINE__, true));
    auto* names = why || count == 0
                      ? nullptr
                      : static_cast<char**>(MemoryManager_Alloc(sizeof(char*) * count, kModule, __LINE__, true));
    if (!why) why = ReadPaths(view, objects, names, int32_t(count));
    // Runs before the result is tested, so the old paths go even when the new chunk is refused.
    Path_ResetTable();
    if (why) {
        NamedList_FreeSlots(objects, names, objects ? int32_t(count) : 0);
        GameData_Refuse("PATH: %s", why);
        return false;
    }
    PathTable = {int32_t(count), objects, names};
    return true;
}

int32_t Path_Count() { return PathTable.count; }

bool Path_Exists(int32_t index) { return Path_Get(index) != nullptr; }

CPath* Path_Get(int32_t index) {
    if (index < 0 || index >= PathTable.count) return nullptr;
    return PathTable.objects[index];
}

const char* Path_GetName(int32_t index) {
    if (!Path_Get(index)) return kUndefinedName;
    const char* name = PathTable.names[index];
    return name ? name : kUndefinedName;
}

int32_t Path_Find(const char* name) {
    if (!name) return -1;
    // The first match wins if names repeat; the comparison is case-sensitive.
    for (int32_t i = 0; i < PathTable.count; ++i) {
        if (PathTable.objects[i] && PathTable.names[i] && std::strcmp(PathTable.names[i], name) == 0) return i;
    }
    return -1;
}

int32_t Path_Add() {
    const int32_t n = PathTable.count;
    ResizeArrays(n + 1);
    char text[256];
    // With 3 slots the name is __newpath3; deleting does not lower the count, so the number is not
    // taken again until the table is replaced.
    std::snprintf(text, sizeof text, "__newpath%d", n);
    PathTable.names[n] = NamedList_CopyName(text, kModule);
    PathTable.objects[n] = new CPath();
    return n;
}

int32_t Path_Duplicate(int32_t index) {
    if (!Path_Get(index)) return -1;
    const int32_t n = Path_Add();
    // The source is read from the table again because Path_Add may have moved the arrays.
    PathTable.objects[n]->Assign(*PathTable.objects[index]);
    return n;
}

bool Path_Assign(int32_t target, int32_t source) {
    const CPath* from = Path_Get(source);
    if (!from || target < 0 || target >= PathTable.count) return false;
    if (target == source) {
        Error_BuildReport("ERROR: Can not assign a path to itself!", 0);
        return false;
    }
    // A deleted target gets a new object but no name, so Path_GetName still answers "<undefined>"
    // and Path_Find passes it over.
    if (!PathTable.objects[target]) PathTable.objects[target] = new CPath();
    PathTable.objects[target]->Assign(*from);
    return true;
}

bool Path_Delete(int32_t index) {
    if (!Path_Get(index)) return false;
    delete PathTable.objects[index];
    // Must be null after the delete, since Path_Get judges by this pointer alone.
    PathTable.objects[index] = nullptr;
    MemoryManager_Free(PathTable.names[index]);
    PathTable.names[index] = nullptr;
    return true;
}
