// world/timeline_table.cpp: the timeline table filled from the TMLN chunk and changed by scripts.
#include "world/timeline_table.h"

#include <cstdio>
#include <cstring>

#include "core/event_context.h"
#include "core/memory_manager.h"
#include "resources/chunk_view.h"
#include "resources/game_data.h"
#include "resources/named_list.h"
#include "world/timeline.h"

// Holds the timelines that scripts reach by index. A load builds fresh arrays on the side and
// installs them only when every entry was read; TimeLine_Add later appends to those same arrays.
// Look-ups by index go through TimeLine_Get, which gives null for an emptied slot, so deletion
// needs no shifting. TimeLine_Prepare compiles what the table holds when it is called.
TimeLineTableData TimeLineTable = {0, nullptr, nullptr};

namespace {

constexpr const char* kModule = "TimeLine_Main";
constexpr const char* kUndefinedName = "<undefined>";

void FreeSlots(CTimeLine** timelines, char** names, int32_t count) { NamedList_FreeSlots(timelines, names, count); }

// At least one element is allocated even for a count of 0, and an added slot holds garbage until
// the caller sets both its pointers.
void ResizeArrays(int32_t count) {
    const size_t n = size_t(count > 0 ? count : 1);
    TimeLineTable.timelines = static_cast<CTimeLine**>(
        MemoryManager_Realloc(TimeLineTable.timelines, sizeof(CTimeLine*) * n, kModule, __LINE__));
    TimeLineTable.names =
        static_cast<char**>(MemoryManager_Realloc(TimeLineTable.names, sizeof(char*) * n, kModule, __LINE__));
    TimeLineTable.count = count;
}

const char* ReadTimeLines(const ChunkView& view, CTimeLine** timelines, char** names, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        const char* name = nullptr;
        if (const char* why = NamedList_ReadEntry(view, uint32_t(i), &entry, &name)) return why;
        // An entry of 0 keeps its index but leaves both slots untouched, so the arrays must arrive
        // filled with nulls.
        if (entry == 0) continue;
        auto* timeline = new CTimeLine();
        // Stored before the load, so that on failure the caller's FreeSlots reaches this timeline
        // as well.
        timelines[i] = timeline;
        if (!timeline->LoadFromChunk(view, entry)) return "moment list or event entry outside the game data, or moments out of order";
        // Copied, so that no name outlives the block it came from or is freed from inside it.
        if (*name) names[i] = NamedList_CopyName(name, kModule);
    }
    return nullptr;
}

}  // namespace

void TimeLine_ResetTable() {
    FreeSlots(TimeLineTable.timelines, TimeLineTable.names, TimeLineTable.count);
    TimeLineTable = {0, nullptr, nullptr};
}

bool TimeLine_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    const ChunkView view = GameData_ChunkView(data, size);
    uint32_t count = 0;
    const char* why = NamedList_ReadCount(view, size, &count);
    CTimeLine** timelines = nullptr;
    char** names = nullptr;
    if (!why && count > 0) {
        timelines = static_cast<CTimeLine**>(MemoryManager_Alloc(sizeof(CTimeLine*) * count, kModule, __LINE__, true));
        names = static_cast<char**>(MemoryManager_Alloc(sizeof(char*) * count, kModule, __LINE__, true));
        why = ReadTimeLines(view, timelines, names, int32_t(count));
    }
    // The old table goes whether or not the new one could be read.
    TimeLine_ResetTable();
    if (why) {
        // A failed count read leaves no arrays, and then 0 must be passed whatever count holds.
        FreeSlots(timelines, names, timelines ? int32_t(count) : 0);
        GameData_Refuse("TMLN: %s", why);
        return false;
    }
    TimeLineTable = {int32_t(count), timelines, names};
    return true;
}

bool TimeLine_Prepare() {
    for (int32_t i = 0; i < TimeLineTable.count; ++i) {
        CTimeLine* timeline = TimeLineTable.timelines[i];
        if (!timeline) continue;
        // Set before Prepare, which itself adds only the type and the step number to the context.
        EventContext.objectIndex = i;
        if (!timeline->Prepare()) return false;
    }
    return true;
}

void TimeLine_Free() { TimeLine_ResetTable(); }

int32_t TimeLine_Count() { return TimeLineTable.count; }

bool TimeLine_Exists(int32_t index) { return TimeLine_Get(index) != nullptr; }

CTimeLine* TimeLine_Get(int32_t index) {
    if (index < 0 || index >= TimeLineTable.count) return nullptr;
    return TimeLineTable.timelines[index];
}

const char* TimeLine_GetName(int index) {
    if (!TimeLine_Get(index)) return kUndefinedName;
    const char* name = TimeLineTable.names[index];
    return name ? name : "";
}

int TimeLine_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < TimeLineTable.count; ++i) {
        // Emptied slots and timelines without a name are skipped, so searching for "" does not
        // find the unnamed ones.
        if (TimeLineTable.timelines[i] && TimeLineTable.names[i] && std::strcmp(TimeLineTable.names[i], name) == 0) return i;
    }
    return -1;
}

int32_t TimeLine_Add() {
    const int32_t n = TimeLineTable.count;
    // This raises the count, so n is taken first: with 5 slots the new timeline gets index 5 and
    // the name __newtimeline5.
    ResizeArrays(n + 1);
    char text[32];
    std::snprintf(text, sizeof text, "__newtimeline%d", n);
    TimeLineTable.names[n] = NamedList_CopyName(text, kModule);
    TimeLineTable.timelines[n] = new CTimeLine();
    return n;
}

bool TimeLine_Delete(int32_t index) {
    if (!TimeLine_Get(index)) return false;
    delete TimeLineTable.timelines[index];
    // The count stays as it is: after deleting index 2 of 5, the next TimeLine_Add returns 5, not
    // 2.
    TimeLineTable.timelines[index] = nullptr;
    MemoryManager_Free(TimeLineTable.names[index]);
    TimeLineTable.names[index] = nullptr;
    return true;
}
