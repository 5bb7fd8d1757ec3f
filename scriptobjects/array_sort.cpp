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

// A slot the sort was to compare is gone (script code shortened the array): the sort ends there.
constexpr int kAbortShrunk = -3;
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

// The comparator sees copies: its call may move or free the store's slots.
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

// The sort swaps the store's own slots, so that the array holds every element (in some order)
// whenever script code runs: a comparator or an element's toString may read it, sort it again or
// change its length. Slots are reached through the store each time, and a slot the store no longer
// has ends the sort where it is. An array a value owns names the value's place, so the swaps of a
// store that holds arrays re-point it; the sort of any other store is a separate instance that pays
// nothing for that until script code puts an array there.
template <bool kHoldsArrays>
struct SortItems {
    VxObjectBase* store;
    std::string* keys;  // the default order's texts, one per slot, when precomputed
    bool Has(int64_t i) const { return i < int64_t(JS_ArrayStoreLength(store)) && i < store->slotCapacity; }
    const RValue* At(int64_t i) const { return &store->slots[i]; }
    void Swap(int64_t i, int64_t j) {
        if (i == j || !Has(i) || !Has(j)) return;
        std::swap(store->slots[i], store->slots[j]);
        if (kHoldsArrays || (store->flags & kObjectFlagHeldArray)) RValue_NoteSwapped(&store->slots[i], &store->slots[j]);
        if (keys) std::swap(keys[i], keys[j]);
    }
};

template <typename Items>
int Compare(const SortContext& c, const Items& items, int64_t i, int64_t j) {
    if (!items.Has(i) || !items.Has(j)) return kAbortShrunk;
    if (c.comparator) return ComparatorCompare(c.comparator, items.At(i), items.At(j));
    if (!c.keys) {
        // An object's toString is script code too.
        RValue a, b;
        a.CopyFrom(*items.At(i));
        b.CopyFrom(*items.At(j));
        const int r = DefaultCompare(&a, &b);
        RValue_FreeIfNeeded(&a);
        RValue_FreeIfNeeded(&b);
        return r;
    }
    if (items.At(i)->Kind() == kKindUndefined) return 1;
    if (items.At(j)->Kind() == kKindUndefined) return -1;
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
            if (r <= kAbortShrunk) return r;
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
    const uint32_t len = JS_ArrayStoreLength(store);
    std::string* const keyTexts = c.keys ? keys.data() : nullptr;
    int r;
    if (store->flags & kObjectFlagHeldArray) {
        SortItems<true> items{store, keyTexts};
        r = QuickSort(c, items, 0, int64_t(len) - 1);
    } else {
        SortItems<false> items{store, keyTexts};
        r = QuickSort(c, items, 0, int64_t(len) - 1);
    }
    if (r == kAbortThrown) return;
    if (r == kAbortFailed) return JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, reinterpret_cast<VxObjectBase*>(self));
}
