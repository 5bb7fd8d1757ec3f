// world/timeline_table.h: the timeline table: the TMLN reader, look-ups, run-time additions and deletions, the Prepare step.
#pragma once

#include <cstdint>

class CTimeLine;

// Main thread only. A position is a timeline's index for the whole run: deleting empties the slot
// and never shrinks the table, so later timelines keep their indices. Both arrays hold `count`
// elements (memory manager, "TimeLine_Main").
struct TimeLineTableData {
    int32_t count;
    CTimeLine** timelines;  // owned; null for an empty slot
    char** names;           // owned copies; null for an empty slot or an entry without a name
};
extern TimeLineTableData TimeLineTable;

// Deletes every timeline and the owned names; the table is left empty.
void TimeLine_ResetTable();
// The TMLN reader: (chunk data, chunk size, container base), checked against the loaded block.
// Replaces the table whole; false, with the table left empty and the reason given to
// GameData_Refuse, when a count, entry, name, moment list or event entry does not fit.
bool TimeLine_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// Compiles every timeline in index order with the event context naming it; false at the first failure.
bool TimeLine_Prepare();
// Shutdown: as TimeLine_ResetTable.
void TimeLine_Free();

int32_t TimeLine_Count();
bool TimeLine_Exists(int32_t index);
// Null for an index outside the table and for an empty slot.
CTimeLine* TimeLine_Get(int32_t index);
// "<undefined>" when the timeline does not exist; "" for one without a name.
const char* TimeLine_GetName(int index);
// The first existing timeline whose name is exactly the text, or -1.
int TimeLine_Find(const char* name);
// A new empty timeline named "__newtimeline<index>" at the end of the table; returns its index.
int32_t TimeLine_Add();
// False when the timeline does not exist.
bool TimeLine_Delete(int32_t index);
