// library/ds/ds_list.cpp: CDS_List: growth, insertion and removal, search, sort, shuffle and the nested clear.
#include "library/ds/ds_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/memory_manager.h"
#include "library/ds/ds_tables.h"
#include "library/random.h"
#include "library/value_compare.h"

// The list starts without a block: capacity 0 makes the first Add, Insert or Set go through
// GrowTo.
CDS_List::CDS_List()
    : count(0), capacity(0), serial(Ds_NextSerial()), items(nullptr), clearing(false), holdsArrays(false) {}

CDS_List::~CDS_List() {
    // The items are released while their block still exists, then the block itself is freed.
    ClearWithNested();
    MemoryManager_Free(items);
}

bool CDS_List::GrowTo(int64_t slots) {
    // The bound is tested in 64 bits, before the size is multiplied out and before capacity is
    // narrowed to int32_t.
    if (slots > kMaxListSlots) return false;
    // The old address is kept as a number because the block may have moved and its old pointer is
    // no longer usable after the realloc.
    const uintptr_t before = reinterpret_cast<uintptr_t>(items);
    auto* grown = static_cast<RValue*>(
        MemoryManager_Realloc(items, sizeof(RValue) * size_t(slots), "Support_Data_Structures", __LINE__));
    if (!grown) return false;
    items = grown;
    if (holdsArrays) RValue_NoteMoved(items, count, before);
    capacity = int32_t(slots);
    return true;
}

bool CDS_List::GrowForAdd() {
    // Growth is an eighth of the capacity but at least 16 slots: a full list of 64 grows to 80,
    // one of 800 to 900.
    int32_t increment = capacity / 8;
    if (increment < 16) increment = 16;
    return GrowTo(int64_t(count) + increment);
}

void CDS_List::Insert(int32_t index, const RValue* value) {
    if (index < 0 || index > count) return;
    if (count >= capacity && !GrowTo(int64_t(count) + 16)) return;
    // The slots from index on move up bitwise, without copying payloads. With 5 items and index 2,
    // three items move to slots 3 to 5 and slot 2 is overwritten.
    std::memmove(static_cast<void*>(&items[index + 1]), &items[index], sizeof(RValue) * size_t(count - index));
    if (holdsArrays) RValue_NoteShifted(&items[index + 1], count - index, 1);
    items[index].CopyFrom(*value);
    if (items[index].Kind() == kKindArray) holdsArrays = true;
    ++count;
}

// Returns out, so a caller that passes no out gets null on success as well as on refusal.
RValue* CDS_List::Set(int32_t index, const RValue* value, RValue* out) {
    if (index < 0) return nullptr;
    // An index from a script sizes the list only up to its bound.
    if (index >= capacity && !GrowTo(int64_t(index) + 1 + 16)) return nullptr;
    // Storing past the end extends the list: with 3 items, index 5 makes the count 6, and slots 3
    // and 4 become items as they stand.
    if (index + 1 > count) count = index + 1;
    RValue& slot = items[index];
    if (out) {
        RValue_FreeIfNeeded(out);
        out->CopyFrom(slot);
    }
    // Copy first: the value may be the slot's own payload.
    RValue copy;
    copy.CopyFrom(*value);
    RValue_FreeIfNeeded(&slot);
    slot = copy;
    Stored(&slot, &copy);
    return out;
}

void CDS_List::Replace(int32_t index, const RValue* value) {
    if (index < 0 || index >= count) return;
    RValue copy;
    // The copy is taken before the old item is released, since value may point into this very
    // slot.
    copy.CopyFrom(*value);
    RValue_FreeIfNeeded(&items[index]);
    items[index] = copy;
    Stored(&items[index], &copy);
}

void CDS_List::Delete(int32_t index) {
    if (index < 0 || index >= count) return;
    RValue_FreeIfNeeded(&items[index]);
    // With 5 items and index 1, items 2 to 4 move down to slots 1 to 3.
    std::memmove(static_cast<void*>(&items[index]), &items[index + 1], sizeof(RValue) * size_t(count - index - 1));
    if (holdsArrays) RValue_NoteShifted(&items[index], count - index - 1, -1);
    // The old last slot still has the bits of an item that moved down, so it is overwritten with 0
    // to leave one holder of that payload.
    RValue_SetReal(&items[--count], 0.0);
}

int32_t CDS_List::FindIndex(const RValue* value) const {
    for (int32_t i = 0; i < count; ++i)
        if (RValue_Compare(&items[i], value, DsPrecision) == 0) return i;
    return -1;
}

namespace {

// Plain finite reals whose distinct values all lie more than the precision apart compare as a total
// order, and then the insertion sort's result is exactly a stable sort's (descending: of the reversed
// list, since that sort moves equal items past each other). Anything else keeps the insertion sort,
// whose result with near-equal values or mixed kinds depends on its own steps.
bool SortAsTotalOrder(RValue* items, int32_t count, bool ascending) {
    std::vector<std::pair<double, int32_t>> keys(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const RValue& v = items[i];
        // The whole kind is compared, marks included, so a marked number also falls back to the
        // insertion sort.
        if (v.kind != kKindNumber || !std::isfinite(v.real)) return false;
        keys[size_t(i)] = {v.real, i};
    }
    if (!ascending) std::reverse(keys.begin(), keys.end());
    auto before = [ascending](const std::pair<double, int32_t>& a, const std::pair<double, int32_t>& b) {
        return ascending ? a.first < b.first : a.first > b.first;
    };
    std::stable_sort(keys.begin(), keys.end(), before);
    for (size_t i = 1; i < keys.size(); ++i) {
        // After sorting, neighbours are the closest values, so testing them covers all pairs.
        // Returning false here is harmless to the caller's fallback, as items has not been written
        // yet.
        const double d = std::fabs(keys[i].first - keys[i - 1].first);
        if (d != 0 && d <= DsPrecision) return false;
    }
    std::vector<RValue> moved(items, items + count);
    for (int32_t i = 0; i < count; ++i) items[i] = moved[size_t(keys[size_t(i)].second)];
    return true;
}

}  // namespace

void CDS_List::Sort(bool ascending) {
    if (count > 16 && SortAsTotalOrder(items, count, ascending)) return;
    for (int32_t i = 1; i < count; ++i) {
        for (int32_t j = i; j > 0; --j) {
            RValue& a = items[j - 1];
            RValue& b = items[j];
            const int r = RValue_Compare(&a, &b, DsPrecision);
            // Descending stops only at a strictly greater left item, so equal items swap: 2a, 2b,
            // 3 ends as 3, 2b, 2a.
            if (ascending ? r <= 0 : r > 0) break;
            std::swap(a, b);
            if (holdsArrays) RValue_NoteSwapped(&a, &b);
        }
    }
}

void CDS_List::Shuffle() {
    // Eight swaps per item: 10 items take 80 swaps and 160 random draws. At the largest list size
    // the product is 2^28, which still fits.
    for (int32_t step = 0; step < count * 8; ++step) {
        const int32_t a = Random_Int(count);
        const int32_t b = Random_Int(count);
        std::swap(items[a], items[b]);
        if (holdsArrays) RValue_NoteSwapped(&items[a], &items[b]);
    }
}

void CDS_List::Copy(const CDS_List* source) {
    if (!source) {
        ClearWithNested();
        return;
    }
    if (source == this) return;
    if (capacity < source->capacity && !GrowTo(source->capacity)) return;
    // The whole capacity of the source is copied, not just its count, so slots past the end match
    // too.
    for (int32_t i = 0; i < source->capacity; ++i) {
        RValue_FreeIfNeeded(&items[i]);
        items[i].CopyFrom(source->items[i]);
        if (items[i].kind & (NestedMapMark | NestedListMark)) Ds_NoteCopied(&items[i]);
    }
    for (int32_t i = source->capacity; i < capacity; ++i) RValue_AssignReal(&items[i], 0.0);
    count = source->count;
    holdsArrays = source->holdsArrays;
}

void CDS_List::ClearWithNested() {
    DsMutex_Lock();
    clearing = true;
    for (int32_t i = 0; i < count; ++i) {
        RValue& item = items[i];
        if (item.kind & (NestedMapMark | NestedListMark)) Ds_DestroyMarked(&item);
        // The upper half of the kind, where the marks lie, is dropped before the assignment, which
        // then sees a bare kind.
        item.kind &= 0x0000FFFFu;
        RValue_AssignUndefined(&item);
    }
    // The block and capacity stay, so a cleared list refills without a new allocation.
    count = 0;
    holdsArrays = false;
    clearing = false;
    DsMutex_Unlock();
}
