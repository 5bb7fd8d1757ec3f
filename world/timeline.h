// world/timeline.h: CTimeLine, a timeline's moments: what runs at which step, kept in step order.
#pragma once

#include <cstdint>

class CEvent;
struct ChunkView;

// A moment's entry: a CEvent pointer (even, owned by the timeline) or a script reference, the
// script index x 2 + 1 (odd). 0 is no entry.
using TimeLineEntry = intptr_t;

inline bool TimeLineEntry_IsScript(TimeLineEntry entry) { return (entry & 1) != 0; }
// Signed: a negative script index survives the round trip and is caught when the moment runs.
inline int32_t TimeLineEntry_Script(TimeLineEntry entry) { return int32_t((entry - 1) / 2); }
inline TimeLineEntry TimeLineEntry_FromScript(int32_t script) { return TimeLineEntry(script) * 2 + 1; }
inline CEvent* TimeLineEntry_Event(TimeLineEntry entry) {
    return TimeLineEntry_IsScript(entry) ? nullptr : reinterpret_cast<CEvent*>(entry);
}

// Main thread only. Both arrays hold `count` elements (memory manager), steps never decrease.
class CTimeLine {
public:
    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Drops every moment; the events are deleted, script references only forgotten.
    void Clear();
    // Replaces the moments with those of a TMLN entry {name; m; m x {step; event entry offset}}
    // at a container offset. False, with no moments left, when the list or an event entry lies
    // outside the container or the steps are out of order.
    bool LoadFromChunk(const ChunkView& view, uint32_t entry);

    int32_t GetCount() const { return count; }
    // 0 outside 0 .. count-1.
    TimeLineEntry GetEntry(int32_t i) const { return i >= 0 && i < count ? entries[i] : 0; }
    int32_t GetStep(int32_t i) const { return i >= 0 && i < count ? steps[i] : 0; }
    // The first moment at exactly that step, or -1.
    int32_t FindMoment(int32_t step) const;
    // The first moment whose step is >= position; the count when there is none.
    int32_t FirstAtOrAfter(double position) const;
    // The last moment whose step is <= position; -1 when there is none.
    int32_t LastAtOrBefore(double position) const;
    // A new moment running the script at that step; a moment already at that step keeps what it runs.
    void AddScriptMoment(int32_t step, int32_t script);
    // Removes the moment at that step, if any.
    void ClearMoment(int32_t step);
    // Compiles every moment with the event context's number naming its step; the caller sets the
    // context's object index.
    bool Prepare();

private:
    void Resize(int32_t n);
    void RemoveAt(int32_t i);

    TimeLineEntry* entries = nullptr;
    int32_t* steps = nullptr;
    int32_t count = 0;
};
