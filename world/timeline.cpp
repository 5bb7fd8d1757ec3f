// world/timeline.cpp: a timeline's moment list: loading, searches by step, run-time additions and removals.
#include "world/timeline.h"

#include <cstring>

#include "core/event_context.h"
#include "core/memory_manager.h"
#include "resources/chunk_view.h"
#include "world/event.h"

namespace {

// Keeps the moments of one timeline in two parallel arrays, what to run and at which step, sorted
// by step. Loading and script additions both keep that order, because the binary searches depend
// on it. Edits shift the two arrays alike, so an index means the same moment in each. Prepare
// compiles the events and passes over script entries.
constexpr const char* kModule = "TimeLine_Class";
constexpr uint32_t kMomentBytes = 8;  // s32 step, u32 event entry offset

}  // namespace

CTimeLine::~CTimeLine() { Clear(); }

// Changes only storage and count: added elements hold garbage until the caller fills them, and
// events in cut-off elements must already be deleted.
void CTimeLine::Resize(int32_t n) {
    if (n == 0) {
        MemoryManager_Free(entries);
        MemoryManager_Free(steps);
        entries = nullptr;
        steps = nullptr;
    } else {
        entries = static_cast<TimeLineEntry*>(MemoryManager_Realloc(entries, sizeof(TimeLineEntry) * size_t(n), kModule, __LINE__));
        steps = static_cast<int32_t*>(MemoryManager_Realloc(steps, sizeof(int32_t) * size_t(n), kModule, __LINE__));
    }
    count = n;
}

void CTimeLine::Clear() {
    // Script references are not objects: they are dropped before the events are deleted.
    for (int32_t i = 0; i < count; ++i) {
        if (TimeLineEntry_IsScript(entries[i])) entries[i] = 0;
    }
    for (int32_t i = 0; i < count; ++i) delete TimeLineEntry_Event(entries[i]);
    Resize(0);
}

bool CTimeLine::LoadFromChunk(const ChunkView& view, uint32_t entry) {
    Clear();
    uint32_t moments = 0;
    // The division bound makes the count fit an int32_t; once Contains has passed, the unchecked
    // reads in the loop stay inside the block.
    if (!view.ReadU32(uint64_t(entry) + 4, &moments) || moments > uint32_t(INT32_MAX) / kMomentBytes ||
        !view.Contains(uint64_t(entry) + 8, uint64_t(moments) * kMomentBytes)) {
        return false;
    }
    if (moments == 0) return true;
    Resize(int32_t(moments));
    // Clear may run halfway through the loop; deleting the null entries of moments not yet read
    // does nothing.
    std::memset(entries, 0, sizeof(TimeLineEntry) * moments);
    for (uint32_t i = 0; i < moments; ++i) {
        const uint64_t at = uint64_t(entry) + 8 + uint64_t(i) * kMomentBytes;
        uint32_t step = 0, eventEntry = 0;
        view.ReadU32(at, &step);
        view.ReadU32(at + 4, &eventEntry);
        steps[i] = int32_t(step);
        auto* event = new CEvent();
        // Stored before its load, so that on failure Clear deletes this event too.
        entries[i] = reinterpret_cast<TimeLineEntry>(event);
        // The searches by step rely on the order.
        if (!event->LoadFromChunk(view, eventEntry) || (i > 0 && steps[i] < steps[i - 1])) {
            Clear();
            return false;
        }
    }
    return true;
}

int32_t CTimeLine::FindMoment(int32_t step) const {
    for (int32_t i = 0; i < count; ++i) {
        if (steps[i] == step) return i;
    }
    return -1;
}

int32_t CTimeLine::FirstAtOrAfter(double position) const {
    int32_t low = 0, high = count;
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        // With steps 10, 30, 30, 60 and position 30, high falls to 2 and then 1, low rises to 1,
        // and the first 30 is found.
        if (double(steps[mid]) < position) low = mid + 1;
        else high = mid;
    }
    return low;
}

int32_t CTimeLine::LastAtOrBefore(double position) const {
    int32_t low = 0, high = count;
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        // Equal steps also move low up: for the same input it ends at 3, giving 2, the last 30.
        if (double(steps[mid]) <= position) low = mid + 1;
        else high = mid;
    }
    return low - 1;
}

void CTimeLine::AddScriptMoment(int32_t step, int32_t script) {
    const int32_t c = LastAtOrBefore(step);
    if (c >= 0 && steps[c] == step) return;
    const int32_t at = c + 1;
    Resize(count + 1);
    // Adding 45 to steps 0, 30, 60 gives at = 2; count is already 4, so one element moves up.
    std::memmove(entries + at + 1, entries + at, sizeof(TimeLineEntry) * size_t(count - 1 - at));
    std::memmove(steps + at + 1, steps + at, sizeof(int32_t) * size_t(count - 1 - at));
    entries[at] = TimeLineEntry_FromScript(script);
    steps[at] = step;
}

void CTimeLine::RemoveAt(int32_t i) {
    delete TimeLineEntry_Event(entries[i]);
    std::memmove(entries + i, entries + i + 1, sizeof(TimeLineEntry) * size_t(count - 1 - i));
    std::memmove(steps + i, steps + i + 1, sizeof(int32_t) * size_t(count - 1 - i));
    Resize(count - 1);
}

void CTimeLine::ClearMoment(int32_t step) {
    if (count == 0) return;
    int32_t d = FirstAtOrAfter(step);
    // Past the end every step is smaller, so the comparison below fails on the last moment instead
    // of reading outside the array.
    if (d == count) d = count - 1;
    if (steps[d] == step) RemoveAt(d);
}

bool CTimeLine::Prepare() {
    EventContext.type = kEventTypeTimeline;
    for (int32_t i = 0; i < count; ++i) {
        EventContext.number = steps[i];
        // A script reference has nothing to compile here.
        CEvent* event = TimeLineEntry_Event(entries[i]);
        if (event && !event->Compile()) return false;
    }
    return true;
}
