// library/ds/ds_priority.cpp: CDS_Priority: the pick of the extreme priority (from its heaps or by the scan), searches by value and removal by moving the last item.
#include "library/ds/ds_priority.h"

#include <cmath>
#include <vector>

#include "core/memory_manager.h"
#include "library/value_compare.h"

namespace {

enum class KeyKind { Real, Int, Other };

// Reals and bools compare with each other as reals within the precision, int32s with each other
// exactly; a non-finite real (whose differences can be NaN) is left to the general comparison.
KeyKind KindOfKey(const RValue& p) {
    switch (p.Kind()) {
        case kKindNumber:
        case kKindBool: return std::isfinite(p.real) ? KeyKind::Real : KeyKind::Other;
        case kKindInt32: return KeyKind::Int;
        default: return KeyKind::Other;
    }
}

// The heap key: the priority itself for the lowest, negated for the highest (a difference of
// negated keys is the negated difference, so one walk serves both).
double KeyOf(const RValue& p, int sign) {
    const double k = p.Kind() == kKindInt32 ? double(p.v32) : p.real;
    return sign > 0 ? -k : k;
}

// The first `used` values move with the block.
RValue* Grow(RValue* block, int32_t slots, int32_t used) {
    const uintptr_t before = reinterpret_cast<uintptr_t>(block);
    auto* grown = static_cast<RValue*>(
        MemoryManager_Realloc(block, sizeof(RValue) * size_t(slots), "Support_Data_Structures", __LINE__));
    RValue_NoteMoved(grown, used, before);
    return grown;
}

void Store(RValue* slot, const RValue* value) {
    RValue copy;
    copy.CopyFrom(*value);
    RValue_FreeIfNeeded(slot);
    *slot = copy;
    RValue_NoteMovedOne(slot, &copy);
}

}  // namespace

void CDS_Priority::Counted(const RValue& priority, int32_t delta) {
    picks[0].item = picks[1].item = -1;
    switch (KindOfKey(priority)) {
        case KeyKind::Real: realKeys += delta; break;
        case KeyKind::Int: intKeys += delta; break;
        case KeyKind::Other: break;
    }
}

void CDS_Priority::Recount() {
    DropHeaps();
    realKeys = intKeys = 0;
    for (int32_t i = 0; i < count; ++i) Counted(priorities[i], 1);
}

void CDS_Priority::DropHeaps() {
    picks[0].item = picks[1].item = -1;
    heaps[0].reset();
    heaps[1].reset();
    distinct.reset();
}

void CDS_Priority::CountDistinct(const RValue& priority, int32_t delta) {
    if (!distinct) return;
    const double key = KeyOf(priority, -1);
    if (delta > 0) {
        ++(*distinct)[key];
    } else if (auto at = distinct->find(key); at != distinct->end() && --at->second == 0) {
        distinct->erase(at);
    }
}

// top is the heap's key (negated for the highest): whether the next priority beyond it compares
// apart from it, so that every priority within epsilon of the top is the top's own.
bool CDS_Priority::NextKeyApart(int sign, double top, double epsilon) const {
    if (!distinct) {
        distinct = std::make_unique<std::map<double, int32_t>>();
        for (int32_t i = 0; i < count; ++i) ++(*distinct)[KeyOf(priorities[i], -1)];
    }
    if (sign < 0) {
        const auto next = distinct->upper_bound(top);
        return next == distinct->end() || top - next->first < -epsilon;
    }
    const double greatest = -top;
    auto next = distinct->lower_bound(greatest);
    if (next == distinct->begin()) return true;
    --next;
    return greatest - next->first > epsilon;
}

const DsPriorityHeap& CDS_Priority::HeapFor(int sign) const {
    std::unique_ptr<DsPriorityHeap>& heap = heaps[sign > 0];
    if (!heap) {
        std::vector<double> keys(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) keys[size_t(i)] = KeyOf(priorities[i], sign);
        heap = std::make_unique<DsPriorityHeap>();
        heap->Build(keys.data(), count);
    }
    return *heap;
}

// The next find or delete reads the top's value and priority: asked for now, they come while the
// caller goes on.
void CDS_Priority::FetchTops() const {
    for (const auto& heap : heaps) {
        if (!heap || heap->Empty()) continue;
        __builtin_prefetch(&values[heap->Top()]);
        __builtin_prefetch(&priorities[heap->Top()]);
    }
}

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
    if (count >= valueCapacity) {
        values = Grow(values, count + 16, count);
        priorities = Grow(priorities, count + 16, count);
        valueCapacity = priorityCapacity = count + 16;
    }
    Store(&values[count], value);
    Store(&priorities[count], priority);
    const RValue& stored = priorities[count];
    Counted(stored, 1);
    ++count;
    if (KindOfKey(stored) == KeyKind::Other) return DropHeaps();
    for (int sign : {-1, 1})
        if (heaps[sign > 0]) heaps[sign > 0]->Push(KeyOf(stored, sign));
    CountDistinct(stored, 1);
    FetchTops();
}

int32_t CDS_Priority::IndexOf(const RValue* value) const {
    for (int32_t i = 0; i < count; ++i)
        if (RValue_Compare(&values[i], value, DsPrecision) == 0) return i;
    return -1;
}

int32_t CDS_Priority::Scan(int sign) const {
    int32_t best = 0;
    for (int32_t i = 1; i < count; ++i)
        if (RValue_Compare(&priorities[i], &priorities[best], DsPrecision) * sign > 0) best = i;
    return best;
}

// Scan over finite reals, with the comparison's test written out: beyond the pick by more than epsilon.
int32_t CDS_Priority::ScanReals(int sign, double epsilon) const {
    int32_t best = 0;
    double pick = priorities[0].real;
    for (int32_t i = 1; i < count; ++i) {
        const double d = priorities[i].real - pick;
        if (sign < 0 ? d < -epsilon : d > epsilon) {
            best = i;
            pick = priorities[i].real;
        }
    }
    return best;
}

int32_t CDS_Priority::Best(int sign) const {
    if (count == 0) return -1;
    const double epsilon = DsPrecision;
    // A find and then a delete ask twice over the same priorities.
    Pick& kept = picks[sign > 0];
    if (kept.item >= 0 && kept.epsilon == epsilon) return kept.item;
    kept = Pick{Choose(sign, epsilon), epsilon};
    return kept.item;
}

int32_t CDS_Priority::Choose(int sign, double epsilon) const {
    const bool reals = realKeys == count && std::isfinite(epsilon);
    if (count >= kHeapFrom && (reals || intKeys == count)) {
        const DsPriorityHeap& heap = HeapFor(sign);
        // int32s compare exactly: the least one's lowest index is the pick.
        if (!reals || heap.TopAlone(epsilon) || NextKeyApart(sign, heap.TopKey(), epsilon)) return heap.Top();
        if (const int32_t pick = heap.ScanPick(epsilon); pick >= 0) return pick;
    }
    return reals ? ScanReals(sign, epsilon) : Scan(sign);
}

RValue* CDS_Priority::FindPriority(const RValue* value) const {
    const int32_t i = IndexOf(value);
    return i < 0 ? nullptr : &priorities[i];
}

RValue* CDS_Priority::FindMin() const {
    const int32_t i = Best(-1);
    return i < 0 ? nullptr : &values[i];
}

RValue* CDS_Priority::FindMax() const {
    const int32_t i = Best(1);
    return i < 0 ? nullptr : &values[i];
}

void CDS_Priority::RemoveAt(int32_t k) {
    Counted(priorities[k], -1);
    CountDistinct(priorities[k], -1);
    for (auto& heap : heaps)
        if (heap) heap->RemoveMovingLast(k);
    RValue_FreeIfNeeded(&values[k]);
    RValue_FreeIfNeeded(&priorities[k]);
    const int32_t last = count - 1;
    if (k != last) {
        values[k] = values[last];
        priorities[k] = priorities[last];
        RValue_NoteMovedOne(&values[k], &values[last]);
        RValue_NoteMovedOne(&priorities[k], &priorities[last]);
    }
    // The last slots are no longer items; what they held has moved or been released.
    RValue_SetReal(&values[last], 0.0);
    RValue_SetReal(&priorities[last], 0.0);
    --count;
    FetchTops();
}

void CDS_Priority::DeleteMin(RValue* out) {
    RValue_AssignReal(out, 0.0);
    const int32_t i = Best(-1);
    if (i < 0) return;
    out->CopyFrom(values[i]);
    RemoveAt(i);
}

void CDS_Priority::DeleteMax(RValue* out) {
    RValue_AssignReal(out, 0.0);
    const int32_t i = Best(1);
    if (i < 0) return;
    out->CopyFrom(values[i]);
    RemoveAt(i);
}

void CDS_Priority::DeleteValue(const RValue* value) {
    const int32_t i = IndexOf(value);
    if (i >= 0) RemoveAt(i);
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
    const int32_t i = IndexOf(value);
    if (i < 0) return;
    Counted(priorities[i], -1);
    CountDistinct(priorities[i], -1);
    Store(&priorities[i], priority);
    const RValue& stored = priorities[i];
    Counted(stored, 1);
    if (KindOfKey(stored) == KeyKind::Other) return DropHeaps();
    for (int sign : {-1, 1})
        if (heaps[sign > 0]) heaps[sign > 0]->Rekey(i, KeyOf(stored, sign));
    CountDistinct(stored, 1);
    FetchTops();
}

void CDS_Priority::Clear() {
    for (int32_t i = 0; i < valueCapacity; ++i) RValue_FreeIfNeeded(&values[i]);
    for (int32_t i = 0; i < priorityCapacity; ++i) RValue_FreeIfNeeded(&priorities[i]);
    MemoryManager_Free(values);
    MemoryManager_Free(priorities);
    values = priorities = nullptr;
    count = valueCapacity = priorityCapacity = 0;
    realKeys = intKeys = 0;
    DropHeaps();
}

void CDS_Priority::Reserve(int32_t n) {
    Clear();
    if (n <= 0) return;
    values = Grow(nullptr, n, 0);
    priorities = Grow(nullptr, n, 0);
    valueCapacity = priorityCapacity = n;
}

void CDS_Priority::Copy(const CDS_Priority* source) {
    if (source == this) return;
    Clear();
    if (!source) return;
    Reserve(source->valueCapacity);
    for (int32_t i = 0; i < source->valueCapacity; ++i) {
        values[i].CopyFrom(source->values[i]);
        priorities[i].CopyFrom(source->priorities[i]);
    }
    count = source->count;
    Recount();
}
