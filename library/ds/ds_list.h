// library/ds/ds_list.h: CDS_List, the growable array of script values behind ds_list.
#pragma once

#include <cstdint>
#include <string>

#include "core/rvalue.h"
#include "library/ds/ds_holder.h"

class CDS_List {
public:
    CDS_List();
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue* value) {
        if (count >= capacity && !GrowForAdd()) return;
        RValue& slot = items[count++];
        if (value->kind == kKindNumber) {
            slot = *value;  // a plain real: the copy is its 16 bytes
        } else {
            slot.CopyFrom(*value);
            if (slot.Kind() == kKindArray) holdsArrays = true;
        }
    }
    // 0 <= index <= count, else nothing.
    void Insert(int32_t index, const RValue* value);
    // Grows the list to index + 1 items; out (when given) first gets the old item. Negative: nothing.
    RValue* Set(int32_t index, const RValue* value, RValue* out);
    void Replace(int32_t index, const RValue* value);
    void Delete(int32_t index);
    // The stored item (null outside 0 .. count - 1); the caller copies it.
    RValue* GetItem(int32_t index) const { return uint32_t(index) < uint32_t(count) ? &items[index] : nullptr; }
    int32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    int32_t FindIndex(const RValue* value) const;
    // Straight insertion sort: stable ascending, equal items reversed descending.
    void Sort(bool ascending);
    void Shuffle();
    void Copy(const CDS_List* source);
    // Destroys the structures named by marked items, then releases every item (slots left undefined).
    void ClearWithNested();

    std::string WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    int32_t count;
    int32_t capacity;
    // The serial and where the marks naming it were made (every mark that can reach it descends
    // from one) lie in one 16-byte block of the 16-aligned list: marking it touches one cache line.
    uint32_t serial;
    DsHolder holder;
    uint32_t cycleWalk = 0;  // the last cycle walk that entered it
    RValue* items;  // capacity slots, memory-manager block owned by the list
    bool clearing;  // set while its own clear runs: nested marks may not destroy it meanwhile
    // Set once an array is stored, until the next clear: only then may an item own an array, which
    // its moves must re-point. A list of other values shifts and swaps without looking.
    bool holdsArrays;

    // The most items a list holds: a script's index or count sizes no more memory than this.
    static constexpr int64_t kMaxListSlots = int64_t(1) << 25;

private:
    // A value moved bitwise into `slot` from `from`: notes an array and keeps its owner.
    void Stored(RValue* slot, const RValue* from) {
        if (slot->Kind() != kKindArray) return;
        holdsArrays = true;
        RValue_NoteMovedOne(slot, from);
    }
    // False (the list unchanged) past the bound or when the memory cannot be had.
    bool GrowTo(int64_t slots);
    // Room for one more item at the end; false (unchanged) past the bound.
    bool GrowForAdd();
};
