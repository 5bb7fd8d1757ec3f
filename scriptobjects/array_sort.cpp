// scriptobjects/array_sort.cpp: Array.prototype.sort: a quicksort over an Array's store in the default or a comparator's order.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "scriptobjects/array_objects.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/object_model.h"

namespace {

constexpr int kAbortThrown = -4;
constexpr int kAbortFailed = -5;

struct SortContext {
    const RValue* comparator;  // null: the default order
    std::vector<std::string>* keys;  // the default order's texts, one per slot, when precomputed
};

int DefaultCompare(const RValue* a, const RValue* b) {
    if (a->Kind() == kKindUndefined) return 1;
    if (b->Kind() == kKindUndefined) return -1;
    RValue sa, sb;
    JS_SetUnset(&sa);
    JS_SetUnset(&sb);
    int r = JS_ToString(&sa, a);
    if (r == kJsConverted) r = JS_ToString(&sb, b);
    int order = 0;
    if (r == kJsConverted) {
        const int c = std::strcmp(RValue_StringText(&sa) ? RValue_StringText(&sa) : "", RValue_StringText(&sb) ? RValue_StringText(&sb) : "");
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    RValue_FreeIfNeeded(&sa);
    RValue_FreeIfNeeded(&sb);
    if (r == kJsExceptionRaised) return kAbortThrown;
    return r == kJsConverted ? order : kAbortFailed;
}

[[gnu::always_inline]] inline int ComparatorCompare(const RValue* comparator, const RValue* a, const RValue* b) {
    RValue pair[2], out;
    pair[0].CopyFrom(*a);
    pair[1].CopyFrom(*b);
    pair[0].flags = pair[1].flags = 0;
    RValue_SetUndefined(&out);
    const int r = JS_CallValue(nullptr, &out, comparator, 2, pair);
    RValue_FreeIfNeeded(&pair[0]);
    RValue_FreeIfNeeded(&pair[1]);
    if (r != kJsConverted) {
        RValue_FreeIfNeeded(&out);
        return r == kJsExceptionRaised ? kAbortThrown : kAbortFailed;
    }
    RValue n;
    JS_SetUnset(&n);
    const int c = JS_ToNumber(&n, &out);
    RValue_FreeIfNeeded(&out);
    if (c != kJsConverted) return c == kJsExceptionRaised ? kAbortThrown : kAbortFailed;
    const double d = std::trunc(n.real);
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// The slots are sorted together with their keys (when the default order's texts were made up front).
// An array a value owns names the value's place, so the swaps of a store that holds arrays re-point
// it; the sort of any other store is a separate instance that pays nothing for that.
template <bool kHoldsArrays>
struct SortItems {
    RValue* values;
    std::string* keys;
    void Swap(int64_t i, int64_t j) {
        std::swap(values[i], values[j]);
        if constexpr (kHoldsArrays) RValue_NoteSwapped(&values[i], &values[j]);
        if (keys) std::swap(keys[i], keys[j]);
    }
};

template <typename Items>
int Compare(const SortContext& c, const Items& items, int64_t i, int64_t j) {
    if (c.comparator) return ComparatorCompare(c.comparator, &items.values[i], &items.values[j]);
    if (!c.keys) return DefaultCompare(&items.values[i], &items.values[j]);
    if (items.values[i].Kind() == kKindUndefined) return 1;
    if (items.values[j].Kind() == kKindUndefined) return -1;
    const int r = items.keys[i].compare(items.keys[j]);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Quicksort with the middle element as pivot. The smaller side recurses and the larger one loops, so
// an input of equal elements cannot exhaust the stack; each side sees the same comparisons either way.
template <typename Items>
int QuickSort(const SortContext& c, Items& items, int64_t lo, int64_t hi) {
    while (lo < hi) {
        items.Swap((lo + hi) / 2, lo);
        int64_t j = lo;
        for (int64_t i = lo + 1; i <= hi; ++i) {
            const int r = Compare(c, items, i, lo);
            if (r <= kAbortThrown) return r;
            if (r < 0) items.Swap(++j, i);
        }
        items.Swap(lo, j);
        if (j - lo <= hi - j) {
            if (const int r = QuickSort(c, items, lo, j - 1); r < 0) return r;
            lo = j + 1;
        } else {
            if (const int r = QuickSort(c, items, j + 1, hi); r < 0) return r;
            hi = j - 1;
        }
    }
    return 0;
}

// Texts of primitives can be made once up front: their ToString has no side effects.
bool PrecomputeKeys(const VxObjectBase* store, std::vector<std::string>* keys) {
    const uint32_t len = JS_ArrayStoreLength(store);
    for (uint32_t i = 0; i < len; ++i) {
        const uint32_t k = store->slots[i].Kind();
        if (k == kKindObject || k == kKindAccessor) return false;
    }
    keys->resize(len);
    for (uint32_t i = 0; i < len; ++i) {
        const RValue* v = &store->slots[i];
        if (v->Kind() == kKindUndefined) continue;
        if (!JS_AppendText(&(*keys)[i], v)) return false;
    }
    return true;
}

}  // namespace

void JS_ArraySort(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    VxObjectBase* store = JS_ArrayStore(reinterpret_cast<VxObjectBase*>(self));
    // A store operation: this must be an Array.
    if (!store) return JS_ThrowTypeError("NoMessage");
    SortContext c{nullptr, nullptr};
    std::vector<std::string> keys;
    if (argc > 0) {
        if (!JS_IsCallableValue(&args[0])) return JS_ThrowTypeError("Could not call comparison function from Array.prototype.sort");
        c.comparator = &args[0];
    } else if (PrecomputeKeys(store, &keys)) {
        c.keys = &keys;
    }
    // A comparator may grow or shrink this very store, so the sort works on its own copy of the slots
    // and writes them back into what the store holds then.
    const uint32_t len = JS_ArrayStoreLength(store);
    std::vector<RValue> values(store->slots, store->slots + len);
    const bool holdsArrays = (store->flags & kObjectFlagHeldArray) != 0;
    for (uint32_t i = 0; i < len; ++i) JS_SetUnset(&store->slots[i]);
    if (holdsArrays) RValue_NoteMoved(values.data(), int32_t(len), reinterpret_cast<uintptr_t>(store->slots));
    std::string* const keyTexts = c.keys ? keys.data() : nullptr;
    int r;
    if (holdsArrays) {
        SortItems<true> items{values.data(), keyTexts};
        r = QuickSort(c, items, 0, int64_t(len) - 1);
    } else {
        SortItems<false> items{values.data(), keyTexts};
        r = QuickSort(c, items, 0, int64_t(len) - 1);
    }
    for (uint32_t i = 0; i < len; ++i) {
        if (i < JS_ArrayStoreLength(store) && store->slots[i].Kind() == kKindUnset) {
            store->slots[i] = values[i];
            if (holdsArrays) RValue_NoteMovedOne(&store->slots[i], &values[i]);
        } else {
            RValue_FreeIfNeeded(&values[i]);
        }
    }
    if (r == kAbortThrown) return;
    if (r == kAbortFailed) return JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, reinterpret_cast<VxObjectBase*>(self));
}
