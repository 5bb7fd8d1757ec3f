// library/ds/ds_priority.h: CDS_Priority, the unsorted priority queue of script values behind ds_priority.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/rvalue.h"
#include "library/ds/ds_priority_heap.h"

// Item i is (values[i], priorities[i]) in insertion order, except that a removal moves the last item
// into the hole. Priorities of any kind order by RValue_Compare; the pick of the lowest or highest is
// the scan's: from item 0 up, an item replaces the pick when it compares beyond it. While every
// priority is a finite real (or bool), or every one an int32, heaps beside the arrays give the scan's
// pick without it wherever they can.
class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority() { Clear(); }
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    RValue* FindPriority(const RValue* value) const;
    RValue* FindMin() const;
    RValue* FindMax() const;
    // out gets the removed value; the real 0 when empty.
    void DeleteMin(RValue* out);
    void DeleteMax(RValue* out);
    void DeleteValue(const RValue* value);
    void ChangePriority(const RValue* value, const RValue* priority);
    int32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    void Clear();
    void Copy(const CDS_Priority* source);

    std::string WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    int32_t count = 0;
    int32_t valueCapacity = 0;
    RValue* values = nullptr;  // owned memory-manager blocks
    int32_t priorityCapacity = 0;
    RValue* priorities = nullptr;

    // Index of the item with the lowest (sign -1) or highest (sign 1) priority; -1 when empty.
    int32_t Best(int sign) const;
    int32_t IndexOf(const RValue* value) const;
    void RemoveAt(int32_t k);
    // Both arrays sized to exactly n slots (text reading).
    void Reserve(int32_t n);
    // Counts the priorities' kinds again after they were written in place (text reading).
    void Recount();

private:
    // Priorities that are finite reals or bools, and int32s.
    int32_t realKeys = 0;
    int32_t intKeys = 0;
    // The heaps of the lowest [0] and highest [1] priorities, made on the first ask of a queue of
    // kHeapFrom items or more whose priorities are all of the two kinds, kept up to date after, and
    // dropped when a priority of another kind comes.
    mutable std::unique_ptr<DsPriorityHeap> heaps[2];
    static constexpr int32_t kHeapFrom = 16;
    // How many items hold each priority, made with the heaps' first tie (a queue of many equal
    // priorities, as a grid search makes) and kept with them: the key next to the top tells whether
    // the top's band holds its key alone.
    mutable std::unique_ptr<std::map<double, int32_t>> distinct;
    bool NextKeyApart(int sign, double top, double epsilon) const;
    void FetchTops() const;
    void CountDistinct(const RValue& priority, int32_t delta);

    // The last pick of each way and the precision it was made under, dropped whenever a priority
    // is stored or removed (every such change is counted).
    struct Pick {
        int32_t item;
        double epsilon;
    };
    mutable Pick picks[2] = {{-1, 0}, {-1, 0}};
    int32_t Choose(int sign, double epsilon) const;

    void Counted(const RValue& priority, int32_t delta);
    const DsPriorityHeap& HeapFor(int sign) const;
    void DropHeaps();
    int32_t Scan(int sign) const;
    int32_t ScanReals(int sign, double epsilon) const;
};
