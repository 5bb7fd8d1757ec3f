// library/ds/ds_tables.h: the six id tables of the data structures, their lock, id allocation and checks, and nested destruction.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/argument_fetch.h"
#include "core/mutex.h"
#include "core/rvalue.h"

class CDS_Map;
class CDS_List;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;
class CDS_Grid;

// Kind numbers as scripts see them (ds_type_*).
enum DsKind : int32_t {
    kDsMap = 1,
    kDsList = 2,
    kDsStack = 3,
    kDsQueue = 4,
    kDsGrid = 5,
    kDsPriority = 6,
};

// One kind's table: an id is a slot index; count only grows; empty slots are reused lowest first.
// Slots below `firstFree` are all in use, so an allocation starts there instead of at slot 0: a game
// holding many structures (a decoded JSON document) would otherwise scan them all for each new one.
template <typename T>
struct DsSlotTable {
    int32_t capacity = 0;
    std::vector<T*> slots;  // owned structures; null is an empty slot
    int32_t count = 0;
    int32_t firstFree = 0;

    // The first empty slot, else a new one (the array grows by 16 entries).
    int32_t Alloc() {
        for (int32_t i = firstFree; i < count; ++i) {
            if (!slots[size_t(i)]) return firstFree = i;
        }
        if (count >= capacity) {
            capacity = count + 16;
            slots.resize(size_t(capacity), nullptr);
        }
        firstFree = count;
        return count++;
    }
    // Empties a slot (its structure is the caller's to delete).
    void Release(int32_t id) {
        slots[size_t(id)] = nullptr;
        if (id < firstFree) firstFree = id;
        namedBits = kNoName;
        named = nullptr;
    }
    // One unsigned compare: a negative id reads as past the count.
    T* Get(int32_t id) const { return uint32_t(id) < uint32_t(count) ? slots[size_t(uint32_t(id))] : nullptr; }
    // Get of the id a number argument names, for a quick form that leaves null to its routine. A
    // script names one structure by one real again and again, so the real's bits last found are
    // kept with their structure: a match is one compare, with no truncation or table read for the
    // structure's own reads to wait on. Only a live structure is kept, and Release drops it.
    T* GetNamed(const RValue* number) const {
        uint64_t bits;
        std::memcpy(&bits, &number->real, sizeof bits);
        if (bits == namedBits) return named;
        T* found = Get(Argument_GetInt32(number, 0));
        if (found) {
            namedBits = bits;
            named = found;
        }
        return found;
    }
    bool InTable(int32_t id) const { return id >= 0 && id < count; }

private:
    // A NaN that no arithmetic makes: a script that still passes it gets null, and so the routine.
    static constexpr uint64_t kNoName = 0x7FF4D5D5D5D5D5D5ull;
    mutable uint64_t namedBits = kNoName;
    mutable T* named = nullptr;
};

extern DsSlotTable<CDS_Map> DsMaps;
extern DsSlotTable<CDS_Stack> DsStacks;
extern DsSlotTable<CDS_Queue> DsQueues;
extern DsSlotTable<CDS_List> DsLists;
extern DsSlotTable<CDS_Priority> DsPriorities;
extern DsSlotTable<CDS_Grid> DsGrids;

// "DsMutex": recursive; guards the map table, every map's contents and the asynchronous-event maps.
// Made once, before any thread can race for it (RegisterDataStructureFunctions makes it), and
// favoured for the thread that makes it: the main thread takes it in every map built-in, the
// threads of HTTP requests and asynchronous results seldom. The lock sits in static storage that is
// constant-initialised and never destroyed (a take during another object's destruction at exit
// finds it whole); DsMutex makes it on the first ask. The built-ins, registered only after it is
// made, take it through DsMutex_Made, which skips that ask.
union DsLockStorage {
    Mutex lock;
    constexpr DsLockStorage() : lock() {}
    ~DsLockStorage() {}
};
extern constinit DsLockStorage DsLockHeld;
Mutex& DsMutex_Make();
inline Mutex& DsMutex() {
    static Mutex& made = DsMutex_Make();
    return made;
}
inline Mutex& DsMutex_Made() { return DsLockHeld.lock; }
void DsMutex_Lock();
void DsMutex_Unlock();

constexpr const char* kDsBadIndex = "Data structure with index does not exist.";

// Slot reservation. The map form takes the lock; the caller stores the new map.
int32_t DsMap_AllocSlot();
int32_t DsList_AllocSlot();
int32_t DsStack_Create();
int32_t DsGrid_Create(int32_t width, int32_t height);

// Raises "Data structure with index does not exist." (non-fatal).
void Ds_ReportBadIndex();
// The structure, or null after the non-fatal bad-index report. The map form is inline: every map
// built-in starts with it.
inline CDS_Map* DsMap_Checked(int32_t id) {
    CDS_Map* m = DsMaps.Get(id);
    if (__builtin_expect(m == nullptr, 0)) Ds_ReportBadIndex();
    return m;
}
CDS_List* DsList_Get(int32_t id);
CDS_Stack* DsStack_Checked(int32_t id);
CDS_Queue* DsQueue_Checked(int32_t id);
CDS_Priority* DsPriority_Checked(int32_t id);
CDS_Grid* DsGrid_Checked(int32_t id);

// ds_exists: under the lock; 0 for an unknown kind, a negative or unused id; never reports.
bool Ds_Exists(int32_t id, int32_t kind);

// Every list and map gets a serial at construction; a nested mark keeps the serial of the structure
// it names in the value's flags word, so a destroy through a stale or copied mark finds the id no
// longer holds that structure and leaves the newcomer alone.
uint32_t Ds_NextSerial();
// Marks a real, to be stored in the holder (kind mark, id), as naming a nested map (NestedMapMark)
// or list (NestedListMark); the serial is that of the structure the id names now (0, matching
// nothing, when none), which records the holder. Only this makes a mark with a structure's serial
// (text never restores one); a copy of a stored mark goes through Ds_NoteCopied.
void Ds_SetMark(RValue* value, uint32_t mark, uint32_t holderMark, int32_t holderId);
// A stored value copied into another structure: the structure its mark names (if any) may now be
// held by more than one.
void Ds_NoteCopied(const RValue* value);
// Destroys the structure a marked value names, when it is still the one marked and not being
// cleared right now. Nested destruction runs from a work list, never deeper than one level.
void Ds_DestroyMarked(const RValue* value);
// True when making the structure (kind, id) a nested part of the container (kind, id) would put the
// container inside itself (directly or through nested marks).
bool Ds_WouldCycle(uint32_t containerMark, int32_t containerId, uint32_t nestedMark, int32_t nestedId);
// The same answer by walking down from the nested structure through all that its marks reach, which
// Ds_WouldCycle falls back to when the holders above the container cannot settle it.
bool Ds_WouldCycleWalked(uint32_t containerMark, int32_t containerId, uint32_t nestedMark, int32_t nestedId);
// A structure the cycle walk queues: its kind mark and id.
struct DsNestedRef {
    uint32_t mark;
    int32_t id;
};

// Destroys every structure of every kind (end of game); the tables' counts stay.
void Ds_FreeAll();
// The value a script sees: the top byte of the kind word and the serial cleared. Inline: every
// read of a structure's item ends here.
inline void Ds_CopyOut(RValue* out, const RValue* stored) {
    RValue_FreeIfNeeded(out);
    if (stored->kind == kKindNumber) {
        *out = *stored;  // a plain real: the copy is its 16 bytes
        return;
    }
    out->CopyFrom(*stored);
    if (out->kind & 0xFF000000u) {
        out->kind &= kKindMask;
        out->flags = 0;
    }
}
// Ds_CopyOut, or undefined when there is no stored value.
inline void Ds_CopyOutOrUndefined(RValue* out, const RValue* stored) {
    if (stored) {
        Ds_CopyOut(out, stored);
    } else {
        RValue_AssignUndefined(out);
    }
}
