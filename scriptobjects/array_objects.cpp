// scriptobjects/array_objects.cpp: Array objects: the element store, the array hooks, "length", the constructor and Array.prototype.
#include "scriptobjects/array_objects.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/current_object_stack.h"
#include "core/memory_manager.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/operators.h"
#include "scriptobjects/properties.h"

namespace {

// Implements script Arrays as an ordinary object that points, through one of its slots, to a
// separate store object holding the elements, their count and the reserved capacity. Element
// writes mostly end in JS_ArraySetElement, which grows the store, fills gaps and sets the
// attribute bits. Some prototype methods go through "length" and index names and so work on other
// objects too; the rest take the store directly and refuse anything that is not an Array.
// JS_InitArrayPrototype has to run before Arrays are made, because these two pointers give a new
// Array its methods and its "length".
VxObjectBase* ArrayPrototype = nullptr;
VxObjectBase* LengthAccessor = nullptr;  // one pair shared by every Array; Array.prototype keeps it alive

constexpr uint32_t kElementAttributes = kFlagConfigurable | kFlagWritable;
constexpr const char* kResizeFailed = "Unable to resize array";

VxObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<VxObjectBase*>(instance); }

// This and the next two helpers release what result held before writing to it. Iterate and IndexOf
// depend on that: they put a default answer in first and may replace it later.
void ReturnObject(RValue* result, VxObjectBase* object) {
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, object);
}
void ReturnReal(RValue* result, double d) {
    RValue_FreeIfNeeded(result);
    RValue_SetReal(result, d);
}
void ReturnBool(RValue* result, bool b) {
    RValue_FreeIfNeeded(result);
    JS_SetBool(result, b);
}
void ReturnUndefined(RValue* result) { RValue_AssignUndefined(result); }
// Takes over a value the caller owns; its attribute bits are dropped.
void ReturnOwned(RValue* result, RValue* value) {
    RValue_FreeIfNeeded(result);
    *result = *value;
    // The bits were moved without taking a new reference, so an engine array has to learn its
    // owner's new address, and the source is then marked unset so that its old holder cannot
    // release the same value again.
    RValue_NoteMovedOne(result, value);
    result->flags = 0;
    JS_SetUnset(value);
}

// A slot must have a valid kind before anything reads or releases it. Unset marks it as a hole,
// which the element walks in this file test for.
void PresetUnset(RValue* values, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) JS_SetUnset(&values[i]);
}

// A store that takes an engine array re-points owners from then on, whenever it moves its elements.
void NoteHeld(VxObjectBase* store, const RValue* value) {
    // ResizeStore and Unshift look at this flag to decide whether moved elements need their owners
    // re-pointed, so a direct write to a slot must call this too.
    if (value->Kind() == kKindArray) store->flags |= kObjectFlagHeldArray;
}

// Room for n slots fits the store's 32-bit byte count (16 bytes a slot).
bool CapacityFits(uint64_t n) { return n * sizeof(RValue) <= 0xFFFFFFFFull; }

// The capacity is only reserved room: the count starts at 0, so a new store of capacity 5 still
// has length 0.
VxObjectBase* NewStore(uint32_t capacity) {
    VxObjectBase* store = VxObjectBase_Alloc(0, kKindUnset, false);
    store->slotCount = 0;
    store->slotCapacity = 0;
    if (capacity > 0) {
        store->slots = static_cast<RValue*>(MEM_ALLOC(sizeof(RValue) * size_t(capacity)));
        PresetUnset(store->slots, 0, capacity);
        store->slotCapacity = int32_t(capacity);
    }
    return store;
}

// Makes the store's capacity exactly n: values past n are released, added slots preset to `fill`. A
// shrunk store keeps its block (the memory manager never shrinks one) unless it empties; false when the
// block cannot grow.
bool ResizeStore(VxObjectBase* store, uint32_t n, uint32_t fill) {
    const uint32_t capacity = uint32_t(store->slotCapacity);
    if (n > capacity) {
        // The old address is kept as an integer because the block may be gone after the
        // reallocation, and RValue_NoteMoved needs it to recognise owners that pointed into the
        // old block.
        const uintptr_t before = reinterpret_cast<uintptr_t>(store->slots);
        auto* grown = static_cast<RValue*>(MemoryManager_Realloc(store->slots, sizeof(RValue) * size_t(n), __FILE__, __LINE__));
        if (!grown) return false;
        store->slots = grown;
        if (store->flags & kObjectFlagHeldArray) RValue_NoteMoved(grown, int32_t(capacity), before);
        // The caller chooses what the new room means: GrowFor asks for unset slots, which are
        // holes, while LengthSet asks for undefined, which counts as present elements.
        for (uint32_t i = capacity; i < n; ++i) {
            grown[i].v64 = 0;
            grown[i].flags = 0;
            grown[i].kind = fill;
        }
    } else {
        for (uint32_t i = n; i < capacity; ++i) {
            RValue_FreeIfNeeded(&store->slots[i]);
            JS_SetUnset(&store->slots[i]);
        }
        // An emptied store has a null block and capacity 0, so the next growth starts from a null
        // pointer.
        if (n == 0) {
            MemoryManager_Free(store->slots);
            store->slots = nullptr;
        }
    }
    store->slotCapacity = int32_t(n);
    // Keeps the count from exceeding the capacity, which the direct slot reads elsewhere rely on.
    if (uint32_t(store->slotCount) > n) store->slotCount = int32_t(n);
    return true;
}

// Grows the store so that slot i exists; false after RangeError.
bool GrowFor(VxObjectBase* store, uint32_t i) {
    const uint32_t capacity = uint32_t(store->slotCapacity);
    if (i < capacity) return true;
    // Growing by half keeps repeated pushes from reallocating each time: from 10 slots, index 10
    // gives 15. Small or distant indices need the second step: capacity 1 gives 3 / 2 = 1, which
    // does not cover index 1, so 2 is used. The sums are 64-bit so that index 4294967295 plus one
    // does not wrap to 0.
    uint64_t grown = uint64_t(capacity) * 3 / 2;
    if (grown <= i) grown = uint64_t(i) + 1;
    // At 16 bytes a slot the limit is 268435455 slots, or 4294967280 bytes; one more would be
    // 4294967296. This also keeps the capacity well inside the signed 32-bit field it is stored
    // in.
    if (!CapacityFits(grown)) {
        JS_ThrowRangeError(kResizeFailed);
        return false;
    }
    if (!ResizeStore(store, uint32_t(grown), kKindUnset)) {
        JS_ThrowRangeError(kResizeFailed);
        return false;
    }
    return true;
}

// An index name: decimal digits only; the empty name is index 0. Indices past 32 bits are not.
bool IsIndexName(const char* name, uint32_t* index) {
    // The 64-bit sum is checked after every digit, so it cannot overflow however long the name is.
    // "4294967295" is accepted, "4294967296" is not, and "007" means 7. The index is written only
    // on success.
    uint64_t n = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        n = n * 10 + uint64_t(*p - '0');
        if (n > 0xFFFFFFFFull) return false;
    }
    *index = uint32_t(n);
    return true;
}

// Ten digits and the terminator fit the 16 bytes. In IndexText(i).text the object is a temporary,
// so the name is valid only until the end of the full expression; do not keep the pointer.
struct IndexText {
    explicit IndexText(uint32_t i) { std::snprintf(text, sizeof text, "%u", i); }
    char text[16];
};

// ---- Generic element access ([[Get]], [[Put]], [[Delete]] by "%u" names) ------------------------------

// out (holding nothing) receives [[Get]] of index i; an Array's present data element is read directly.
int GetIndex(VxObjectBase* o, uint32_t i, RValue* out) {
    // Only a present plain value is read straight from the store. Holes, accessor pairs, indices
    // past the length and objects that are not Arrays take the general route below, where getters
    // and inherited properties count.
    if (VxObjectBase* store = JS_ArrayStore(o); store && i < JS_ArrayStoreLength(store)) {
        const RValue* slot = &store->slots[i];
        if (slot->Kind() != kKindUnset && !JS_IsAccessorPair(slot)) {
            out->CopyFrom(*slot);
            out->flags = 0;
            return kJsConverted;
        }
    }
    return JS_Get(o, out, IndexText(i).text);
}

// Only the kind is looked at. The lookup gives a plain copy that holds no reference of its own, so
// it is not released here.
bool HasIndex(VxObjectBase* o, uint32_t i) {
    RValue found;
    JS_GetPropertyOf(o, &found, IndexText(i).text);
    return found.Kind() != kKindUnset;
}

int PutIndex(VxObjectBase* o, uint32_t i, const RValue* value) { return JS_Put(o, value, IndexText(i).text, false); }

// [[Delete]] with the throw flag; false when it threw.
bool DeleteIndex(VxObjectBase* o, uint32_t i) {
    // With the throw flag set a refused deletion shows up as a pending exception, and that is what
    // is tested instead of a return value.
    JS_Delete(o, IndexText(i).text, true);
    return !JS_ExceptionUnwinding();
}

// len: [[Get]] "length" as an unsigned 32-bit integer.
int LengthOf(VxObjectBase* o, uint32_t* len) {
    // Callers start len at 0 because a failed [[Get]] leaves it untouched; only a failed
    // conversion sets it to 0. The return code, not the length, tells whether to go on.
    RValue v, n;
    JS_SetUnset(&v);
    int r = JS_Get(o, &v, "length");
    if (r == kJsConverted) {
        JS_SetUnset(&n);
        r = JS_ToUint32(&n, &v);
        *len = r == kJsConverted ? uint32_t(n.real) : 0;
    }
    RValue_FreeIfNeeded(&v);
    return r;
}

int PutLength(VxObjectBase* o, double n) {
    RValue v;
    RValue_SetReal(&v, n);
    return JS_Put(o, &v, "length", false);
}

// this, or TypeError "NoMessage" when the method was called without an object.
VxObjectBase* ThisObject(CInstance* self) {
    VxObjectBase* o = AsObject(self);
    if (!o) JS_ThrowTypeError("NoMessage");
    return o;
}

// The store of an Array this, or TypeError "NoMessage": store operations never read another object as one.
VxObjectBase* ThisStore(CInstance* self) {
    VxObjectBase* store = JS_ArrayStore(AsObject(self));
    if (!store) JS_ThrowTypeError("NoMessage");
    return store;
}

// The new Array belongs to nobody yet. Concat, Slice, Splice and Iterate hold it in a
// CurrentObjectGuard while they fill it, since allocations and script calls happen before they
// finish.
VxObjectBase* NewArray(uint32_t capacity) {
    RValue v;
    JS_CreateArrayObject(&v, capacity);
    return v.obj;
}

// The argument as a ToInt32 integer, or the fallback when absent.
int32_t IntArgument(int argc, RValue* args, int i, int32_t fallback) {
    // An argument that cannot be converted is treated like a missing one and gives the fallback.
    if (i >= argc) return fallback;
    RValue n;
    JS_SetUnset(&n);
    if (JS_ToInt32(&n, &args[i]) != kJsConverted) return fallback;
    return int32_t(n.real);
}

// A bound counted from len when negative (floored at 0), capped at len.
uint32_t RelativeBound(int64_t bound, uint32_t len) {
    // With len 5, -2 gives 3, -9 gives 0 and 8 gives 5. The bound is 64-bit so that adding an
    // unsigned length to a negative number comes out right.
    if (bound < 0) bound += len;
    if (bound < 0) return 0;
    return bound > int64_t(len) ? len : uint32_t(bound);
}

void ReturnText(RValue* result, const std::string& text) {
    RValue_FreeIfNeeded(result);
    JS_SetStringBytes(result, text.data(), text.size());
}

// ---- "length" ------------------------------------------------------------------------------------------

void LengthGet(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    VxObjectBase* store = JS_ArrayStore(AsObject(self));
    ReturnReal(result, store ? double(JS_ArrayStoreLength(store)) : 0.0);
}

void LengthSet(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    VxObjectBase* store = JS_ArrayStore(AsObject(self));
    if (!store || argc < 1) return;
    RValue n;
    JS_SetUnset(&n);
    if (JS_ToUint32(&n, &args[0]) != kJsConverted) return;
    const uint32_t length = uint32_t(n.real);
    // The comparison is with the capacity, not the old length, so setting a length also trims
    // spare room. An Array with 3 elements and 8 slots set to length 5 releases slots 5 to 7;
    // slots 3 and 4 were already reserved and stay holes. Set to length 10, it gains slots 8 and 9
    // holding undefined.
    const uint32_t capacity = uint32_t(store->slotCapacity);
    if (length != capacity) {
        if (!CapacityFits(length) || !ResizeStore(store, length, kKindUndefined)) return JS_ThrowRangeError(kResizeFailed);
    }
    store->slotCount = int32_t(length);
}

// ---- Constructor and statics ---------------------------------------------------------------------------

void ArrayCall(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc == 0) return ReturnObject(result, NewArray(0));
    // Two or more arguments become the elements. The room is reserved first, so storing them does
    // not move the block.
    if (argc > 1) {
        VxObjectBase* array = NewArray(uint32_t(argc));
        VxObjectBase* store = JS_ArrayStore(array);
        for (int i = 0; i < argc; ++i) JS_ArraySetElement(store, uint32_t(i), &args[i]);
        return ReturnObject(result, array);
    }
    const RValue* a = &args[0];
    const uint32_t k = a->Kind();
    if (k == kKindNumber || k == kKindInt32 || k == kKindInt64) {
        const double n = JS_NumberValue(a);
        // Only whole numbers from 0 to 4294967295 pass, and the capacity limit then applies as
        // well: 300000000 is a valid length but needs more than 32 bits of bytes, so it ends in
        // the second RangeError.
        if (std::isnan(n) || n < 0 || n > 4294967295.0 || n != std::trunc(n)) return JS_ThrowRangeError("NoMessage");
        // The number only reserves room; room that cannot be had is refused rather than attempted.
        if (!CapacityFits(uint64_t(n))) return JS_ThrowRangeError(kResizeFailed);
        return ReturnObject(result, NewArray(uint32_t(n)));
    }
    // A single argument that is not a number is an element, not a size: Array("3") holds the one
    // string "3".
    VxObjectBase* array = NewArray(1);
    VxObjectBase* store = JS_ArrayStore(array);
    JS_ArraySetElement(store, 0, a);
    ReturnObject(result, array);
}

// Makes its own Array through ArrayCall and ignores the function and object it is handed, so new
// Array(1, 2) and Array(1, 2) give the same result.
void ArrayConstruct(RValue* result, CScriptRef*, VxObjectBase*, int argc, RValue* args) {
    ArrayCall(result, nullptr, nullptr, argc, args);
}

void IsArray(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    ReturnBool(result, argc > 0 && JS_IsObjectValue(&args[0]) && JS_HasClass(args[0].obj, "Array"));
}

// ---- Array.prototype: conversions ----------------------------------------------------------------------

void ToStringMethod(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    VxObjectBase* o = ThisObject(self);
    if (!o) return;
    RValue join;
    JS_SetUnset(&join);
    // "join" is looked up on the object, so a script's own join is honoured and objects that are
    // not Arrays work too. Without a callable join the answer is built from the class name, as in
    // "[object Object]".
    if (JS_Get(o, &join, "join") != kJsConverted) return;
    if (JS_IsObjectValue(&join) && join.obj->objectKind == kObjectKindFunction) {
        RValue_AssignUndefined(result);
        JS_CallFunction(o, result, static_cast<CScriptRef*>(join.obj), 0, nullptr);
        return;
    }
    RValue_FreeIfNeeded(&join);
    ReturnText(result, std::string("[object ") + (o->className ? o->className : "Object") + "]");
}

// join's walk: each element's text through `convert`; false after a throw.
template <typename Convert>
bool JoinElements(VxObjectBase* o, const std::string& separator, std::string* text, Convert convert) {
    // The separator is written before an element unless the previous one came back unset. With 1,
    // x, 3 and a comma, an unset x gives "1,3", while an undefined or null x adds no text but
    // keeps its place, giving "1,,3".
    uint32_t len = 0;
    if (LengthOf(o, &len) != kJsConverted) return false;
    bool afterHole = false;
    for (uint32_t k = 0; k < len; ++k) {
        if (k > 0 && !afterHole) text->append(separator);
        RValue element;
        JS_SetUnset(&element);
        if (GetIndex(o, k, &element) != kJsConverted) return false;
        afterHole = element.Kind() == kKindUnset;
        const bool ok = afterHole || element.Kind() == kKindUndefined || element.Kind() == kKindNull || convert(text, &element);
        RValue_FreeIfNeeded(&element);
        if (!ok) return false;
    }
    return true;
}

void Join(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    VxObjectBase* o = ThisObject(self);
    if (!o) return;
    std::string separator = ",";
    if (argc > 0) {
        separator.clear();
        if (!JS_AppendText(&separator, &args[0])) return JS_ThrowTypeError("Array.join : toString on seperator caused exception");
    }
    std::string text;
    // Separates the two ways the walk can fail. A failed text conversion is reported as a
    // TypeError below; a failure while reading "length" or an element returns without raising a
    // second error.
    bool elementFailed = false;
    const bool ok = JoinElements(o, separator, &text, [&](std::string* t, const RValue* v) {
        elementFailed = !JS_AppendText(t, v);
        return !elementFailed;
    });
    if (elementFailed) return JS_ThrowTypeError("Array.join : toString on element caused exception");
    if (ok) ReturnText(result, text);
}

void ToLocaleString(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    VxObjectBase* o = ThisObject(self);
    if (!o) return;
    std::string text;
    bool conversionFailed = false;
    // Only a failed ToObject leads to the TypeError below. An element whose "toLocaleString" is
    // not a function adds no text and the walk continues, while a failed lookup or call ends it
    // and leaves result as it was.
    const bool ok = JoinElements(o, ",", &text, [&](std::string* t, const RValue* v) {
        RValue object, method, called;
        JS_SetUnset(&object);
        if (F_JS_ToObject(&object, v) != kJsConverted) {
            conversionFailed = true;
            return false;
        }
        JS_SetUnset(&method);
        bool ok = JS_Get(object.obj, &method, "toLocaleString") == kJsConverted;
        if (ok && JS_IsObjectValue(&method) && method.obj->objectKind == kObjectKindFunction) {
            RValue_SetUndefined(&called);
            ok = JS_CallFunction(object.obj, &called, static_cast<CScriptRef*>(method.obj), 0, nullptr) == kJsConverted;
            if (ok) {
                // The engine's argument-as-text conversion: strings as they are, other values by ToString.
                ok = JS_AppendText(t, &called);
            }
            RValue_FreeIfNeeded(&called);
        }
        RValue_FreeIfNeeded(&method);
        RValue_FreeIfNeeded(&object);
        return ok;
    });
    if (conversionFailed) return JS_ThrowTypeError("Array.toLocaleString : toString on element caused exception");
    if (ok) ReturnText(result, text);
}

// ---- Array.prototype: element methods ------------------------------------------------------------------

void Concat(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    VxObjectBase* o = ThisObject(self);
    if (!o) return;
    VxObjectBase* a = NewArray(0);
    CurrentObjectGuard guard(a);
    VxObjectBase* out = JS_ArrayStore(a);
    RValue thisValue;
    JS_SetObject(&thisValue, o);
    // Index -1 stands for this, so the object itself goes through the same steps as the arguments
    // and comes first. An item with a store adds its elements one by one; any other item is
    // appended as its text, so concat(2) adds the string "2".
    for (int i = -1; i < argc; ++i) {
        const RValue* item = i < 0 ? &thisValue : &args[i];
        if (VxObjectBase* store = JS_IsObjectValue(item) ? JS_ArrayStore(item->obj) : nullptr) {
            // Up to the capacity, holes dropped: the indices close up.
            for (int32_t k = 0; k < store->slotCapacity; ++k) {
                const RValue element = store->slots[k];
                if (element.Kind() != kKindUnset && !JS_ArrayPush(out, &element)) return;
            }
            continue;
        }
        RValue text;
        JS_SetUnset(&text);
        if (JS_ToString(&text, item) != kJsConverted) return JS_ThrowTypeError("Array.concat : toString on element caused exception");
        const bool pushed = JS_ArrayPush(out, &text);
        RValue_FreeIfNeeded(&text);
        if (!pushed) return;
    }
    ReturnObject(result, a);
}

void Pop(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    VxObjectBase* o = ThisObject(self);
    uint32_t len = 0;
    if (!o || LengthOf(o, &len) != kJsConverted) return;
    if (len == 0) return ReturnUndefined(result);
    RValue element;
    JS_SetUnset(&element);
    // The value is read before the deletion destroys it, and the length is lowered only if the
    // deletion did not throw. With length 3, index 2 is read and deleted, then the length becomes
    // 2.
    if (GetIndex(o, len - 1, &element) != kJsConverted) return;
    if (DeleteIndex(o, len - 1)) PutLength(o, double(len - 1));
    ReturnOwned(result, &element);
}

void Push(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    VxObjectBase* o = ThisObject(self);
    if (!o) return;
    // A single value pushed on an Array skips the name lookups. Other counts and other objects
    // take the generic route, and with no arguments that route just writes the length back and
    // returns it.
    if (VxObjectBase* store = JS_ArrayStore(o); store && argc == 1) {
        if (JS_ArrayPush(store, &args[0])) ReturnReal(result, double(JS_ArrayStoreLength(store)));
        return;
    }
    uint32_t len = 0;
    if (LengthOf(o, &len) != kJsConverted) return;
    // The position is a double so that it can go past 4294967295 and be caught below; an unsigned
    // integer would wrap to 0 and overwrite the first elements.
    double n = len;
    for (int i = 0; i < argc; ++i, n += 1) {
        if (n > 4294967295.0) return JS_ThrowRangeError(kResizeFailed);
        if (PutIndex(o, uint32_t(n), &args[i]) != kJsConverted) return;
    }
    if (PutLength(o, n) == kJsConverted) ReturnReal(result, n);
}

void Reverse(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    VxObjectBase* o = ThisObject(self);
    uint32_t len = 0;
    if (!o || LengthOf(o, &len) != kJsConverted) return;
    // Swaps pairs from both ends inwards; with length 5 these are 0 and 4, then 1 and 3, and the
    // middle stays. Both values are read before either is written. When just one side exists its
    // value moves across and its old place is deleted, so gaps are mirrored too.
    for (uint32_t lower = 0; lower < len / 2; ++lower) {
        const uint32_t upper = len - lower - 1;
        RValue lowerValue, upperValue;
        JS_SetUnset(&lowerValue);
        JS_SetUnset(&upperValue);
        bool ok = GetIndex(o, lower, &lowerValue) == kJsConverted && GetIndex(o, upper, &upperValue) == kJsConverted;
        const bool lowerExists = HasIndex(o, lower), upperExists = HasIndex(o, upper);
        if (ok && lowerExists && upperExists) {
            ok = PutIndex(o, lower, &upperValue) == kJsConverted && PutIndex(o, upper, &lowerValue) == kJsConverted;
        } else if (ok && lowerExists) {
            ok = PutIndex(o, upper, &lowerValue) == kJsConverted && DeleteIndex(o, lower);
        } else if (ok && upperExists) {
            ok = PutIndex(o, lower, &upperValue) == kJsConverted && DeleteIndex(o, upper);
        }
        RValue_FreeIfNeeded(&lowerValue);
        RValue_FreeIfNeeded(&upperValue);
        if (!ok) return;
    }
    ReturnObject(result, o);
}

void Shift(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    VxObjectBase* o = ThisObject(self);
    uint32_t len = 0;
    if (!o || LengthOf(o, &len) != kJsConverted) return;
    if (len == 0) {
        PutLength(o, 0);
        return ReturnUndefined(result);
    }
    RValue first;
    JS_SetUnset(&first);
    if (GetIndex(o, 0, &first) != kJsConverted) return;
    // Every element moves down one place, and a gap moves by deleting the place below it. For a,
    // gap, c: index 0 is deleted, c goes to 1, then index 2 is deleted and the length becomes 2.
    for (uint32_t k = 1; k < len; ++k) {
        bool ok;
        if (HasIndex(o, k)) {
            RValue v;
            JS_SetUnset(&v);
            ok = GetIndex(o, k, &v) == kJsConverted && PutIndex(o, k - 1, &v) == kJsConverted;
            RValue_FreeIfNeeded(&v);
        } else {
            ok = DeleteIndex(o, k - 1);
        }
        // The first element is owned here until ReturnOwned takes it, so an early exit has to
        // release it.
        if (!ok) return RValue_FreeIfNeeded(&first);
    }
    if (DeleteIndex(o, len - 1)) PutLength(o, double(len - 1));
    ReturnOwned(result, &first);
}

// Defines index n of the new Array a through its define-own-property hook.
bool DefineInto(VxObjectBase* a, uint32_t n, const RValue* value) {
    // The descriptor is a plain copy that shares the caller's value. The hook takes its own copy,
    // so the caller still releases the original and nothing is released here.
    RValue descriptor = *value;
    descriptor.flags = kAttrAll;
    return JS_ArrayDefineOwnPropertyHook(a, IndexText(n).text, &descriptor, false) == 1;
}

void Slice(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    VxObjectBase* o = ThisObject(self);
    uint32_t len = 0;
    if (!o || LengthOf(o, &len) != kJsConverted) return;
    // With length 5, slice(-3, -1) gives start 2 and end 4, so elements 2 and 3 land at 0 and 1.
    // If start is not below end the loop does not run and the new Array is empty.
    const uint32_t start = RelativeBound(IntArgument(argc, args, 0, 0), len);
    const uint32_t end = argc > 1 ? RelativeBound(IntArgument(argc, args, 1, 0), len) : len;
    VxObjectBase* a = NewArray(0);
    CurrentObjectGuard guard(a);
    for (uint32_t k = start; k < end; ++k) {
        if (!HasIndex(o, k)) continue;
        RValue v;
        JS_SetUnset(&v);
        const bool ok = GetIndex(o, k, &v) == kJsConverted && DefineInto(a, k - start, &v);
        RValue_FreeIfNeeded(&v);
        if (!ok) return;
    }
    ReturnObject(result, a);
}

void Splice(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    VxObjectBase* o = ThisObject(self);
    uint32_t len = 0;
    if (!o || LengthOf(o, &len) != kJsConverted) return;
    const uint32_t start = RelativeBound(IntArgument(argc, args, 0, 0), len);
    // A missing second argument removes nothing, and the count is cut to what lies after start.
    int64_t count = IntArgument(argc, args, 1, 0);
    if (count < 0) count = 0;
    if (count > int64_t(len - start)) count = len - start;
    const uint32_t deleteCount = uint32_t(count);
    const uint32_t itemCount = argc > 2 ? uint32_t(argc - 2) : 0;
    RValue* items = argc > 2 ? args + 2 : nullptr;
    VxObjectBase* a = NewArray(0);
    CurrentObjectGuard guard(a);
    // Moves one element of o, carrying a gap along by deleting the target. False means a read,
    // write or deletion failed, and the splice stops there with the earlier moves already done.
    auto moveElement = [o](uint32_t from, uint32_t to) {
        if (!HasIndex(o, from)) return DeleteIndex(o, to);
        RValue v;
        JS_SetUnset(&v);
        const bool ok = GetIndex(o, from, &v) == kJsConverted && PutIndex(o, to, &v) == kJsConverted;
        RValue_FreeIfNeeded(&v);
        return ok;
    };
    for (uint32_t k = 0; k < deleteCount; ++k) {
        if (!HasIndex(o, start + k)) continue;
        RValue v;
        JS_SetUnset(&v);
        const bool ok = GetIndex(o, start + k, &v) == kJsConverted && DefineInto(a, k, &v);
        RValue_FreeIfNeeded(&v);
        if (!ok) return;
    }
    // Fewer items than removals: the tail moves down from its front, so no element is overwritten
    // before it is read. With length 6, start 1, 3 removed and 1 added, 4 goes to 2 and 5 to 3;
    // then 5 and 4 are deleted.
    if (itemCount < deleteCount) {
        for (uint32_t k = start; k < len - deleteCount; ++k) {
            if (!moveElement(k + deleteCount, k + itemCount)) return;
        }
        for (uint32_t k = len; k > len - deleteCount + itemCount; --k) {
            if (!DeleteIndex(o, k - 1)) return;
        }
    } else if (itemCount > deleteCount) {
        // More items than removals: the tail moves up, so it is walked from its end. With length
        // 4, start 1, none removed and 2 added, 3 goes to 5, 2 to 4 and 1 to 3, leaving 1 and 2
        // for the items.
        for (uint32_t k = len - deleteCount; k > start; --k) {
            if (!moveElement(k + deleteCount - 1, k + itemCount - 1)) return;
        }
    }
    for (uint32_t i = 0; i < itemCount; ++i) {
        if (PutIndex(o, start + i, &items[i]) != kJsConverted) return;
    }
    if (PutLength(o, double(len) - deleteCount + itemCount) != kJsConverted) return;
    ReturnObject(result, a);
}

void Unshift(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    VxObjectBase* store = ThisStore(self);
    if (!store) return;
    const uint64_t length = uint64_t(JS_ArrayStoreLength(store)) + uint64_t(argc);
    if (argc > 0) {
        const uint32_t old = JS_ArrayStoreLength(store);
        // The capacity becomes exactly the new length, so any spare room is given up here. On
        // failure the elements have not been moved yet.
        if (!CapacityFits(length) || !ResizeStore(store, uint32_t(length), kKindUnset)) return JS_ThrowRangeError(kResizeFailed);
        // The ranges can overlap, hence memmove. With 3 old elements and 2 arguments, slots 0 to 2
        // go to 2 to 4. The values left behind in the first slots are now owned further up, which
        // is why the loop below writes over them without releasing them.
        std::memmove(static_cast<void*>(store->slots + argc), store->slots, sizeof(RValue) * old);
        if (store->flags & kObjectFlagHeldArray) RValue_NoteShifted(store->slots + argc, int32_t(old), argc);
        // Element bits as every element write gives them: arguments often carry none, which would
        // leave the new elements read-only.
        for (int i = 0; i < argc; ++i) {
            NoteHeld(store, &args[i]);
            store->slots[i].CopyFrom(args[i]);
            store->slots[i].flags = kElementAttributes;
        }
        store->slotCount = int32_t(length);
    }
    ReturnReal(result, double(length));
}

void IndexOf(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    VxObjectBase* store = ThisStore(self);
    if (!store) return;
    // The not-found answer goes in first and a match replaces it. Holes are skipped, so searching
    // for undefined, also the default without arguments, finds a stored undefined but not a gap.
    ReturnReal(result, -1);
    RValue undefined;
    RValue_SetUndefined(&undefined);
    const RValue* search = argc > 0 ? &args[0] : &undefined;
    const uint32_t start = uint32_t(IntArgument(argc, args, 1, 0));
    for (uint32_t i = start; i < JS_ArrayStoreLength(store); ++i) {
        const RValue* slot = &store->slots[i];
        if (slot->Kind() != kKindUnset && JS_StrictEquals(slot, search)) return ReturnReal(result, i);
    }
}

void LastIndexOf(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    VxObjectBase* store = ThisStore(self);
    if (!store) return;
    ReturnReal(result, -1);
    // Signed 64-bit, so the downward loop can reach -1 and end; an unsigned index would wrap. A
    // start beyond the end is cut to the last element: with length 4, 9 becomes 3.
    const int64_t len = JS_ArrayStoreLength(store);
    if (len == 0) return;
    RValue undefined;
    RValue_SetUndefined(&undefined);
    const RValue* search = argc > 0 ? &args[0] : &undefined;
    int64_t start = argc > 1 ? IntArgument(argc, args, 1, 0) : len - 1;
    if (start > len - 1) start = len - 1;
    for (int64_t i = start; i >= 0; --i) {
        const RValue* slot = &store->slots[i];
        if (slot->Kind() != kKindUnset && JS_StrictEquals(slot, search)) return ReturnReal(result, double(i));
    }
}

// ---- Array.prototype: iteration --------------------------------------------------------------------------

enum class Walk { Every, Some, ForEach, Map, Filter };

struct WalkNames {
    const char* notCallable;
    const char* failed;
};
// Indexed by the numeric value of Walk, so the rows must keep the order of the enumerators.
constexpr WalkNames kWalkNames[] = {
    {"Could not call comparison function from Array.prototype.every", "Type error occurred in function called by Array.prototype.every"},
    {"Could not call comparison function from Array.prototype.some", "Type error occurred in function called by Array.prototype.some"},
    {"Could not call comparison function from Array.prototype.forEach", "Type error occurred in function called by Array.prototype.forEach"},
    {"Could not call comparison function from Array.prototype.map", "Type error occurred in function called by Array.prototype.map"},
    {"Could not call comparison function from Array.prototype.filter", "Type error occurred in function called by Array.prototype.filter"},
};

// One walk serves five methods, with the differences chosen by kind. The result is set before the
// first callback: true for every, false for some, a new Array for map and filter, undefined for
// forEach. Running to the end then needs no further step, and an exit after a failure leaves that
// early answer in place.
template <Walk kind>
void Iterate(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    const WalkNames& names = kWalkNames[int(kind)];
    VxObjectBase* store = ThisStore(self);
    if (!store) return;
    if (argc < 1 || !JS_IsCallableValue(&args[0])) return JS_ThrowTypeError(names.notCallable);
    VxObjectBase* thisArgument = argc > 1 && JS_IsObjectValue(&args[1]) ? args[1].obj : nullptr;
    VxObjectBase* a = nullptr;
    if (kind == Walk::Map || kind == Walk::Filter) {
        a = NewArray(0);
        ReturnObject(result, a);
    } else if (kind == Walk::Every || kind == Walk::Some) {
        ReturnBool(result, kind == Walk::Every);
    } else {
        ReturnUndefined(result);
    }
    CurrentObjectGuard guard(a ? a : AsObject(self));
    RValue thisArray;
    JS_SetObject(&thisArray, AsObject(self));
    // Taken once, so elements a callback appends are not visited, while the check in the loop
    // covers a store that became shorter.
    const uint32_t len = JS_ArrayStoreLength(store);
    for (uint32_t i = 0; i < len; ++i) {
        // A callback may shrink the store: slots past its length are holes now.
        const bool present = i < JS_ArrayStoreLength(store) && store->slots[i].Kind() != kKindUnset;
        if (!present) {
            // A map keeps its gaps: writing an unset value extends the new Array past this index,
            // so 1, gap, 3 maps to length 3 with a gap at 1. The other walks just go on.
            if (kind == Walk::Map) {
                RValue hole;
                JS_SetUnset(&hole);
                if (!JS_ArraySetElement(JS_ArrayStore(a), i, &hole)) return;
            }
            continue;
        }
        RValue call[3], out;
        // The callback may overwrite or remove the slot, so the element gets its own copy,
        // released after the call. The third argument is a plain copy of thisArray and is not
        // released.
        call[0].CopyFrom(store->slots[i]);
        call[0].flags = 0;
        RValue_SetReal(&call[1], i);
        call[2] = thisArray;
        RValue_SetUndefined(&out);
        const int r = JS_CallValue(thisArgument, &out, &args[0], 3, call);
        if (r != kJsConverted) {
            RValue_FreeIfNeeded(&call[0]);
            RValue_FreeIfNeeded(&out);
            if (r == kJsCannotConvert) JS_ThrowTypeError(names.failed);
            return;
        }
        bool stop = false;
        switch (kind) {
            case Walk::Every:
            case Walk::Some:
                // One expression covers both stopping rules: every stops at the first false value
                // and answers false, some stops at the first true value and answers true.
                stop = JS_ToBoolean(&out) == (kind == Walk::Some);
                if (stop) ReturnBool(result, kind == Walk::Some);
                break;
            case Walk::ForEach: break;
            case Walk::Map: JS_PutPropertyByName(a, IndexText(i).text, &out); break;
            case Walk::Filter:
                // Filter keeps the copy made before the call, not what the slot holds now, and
                // pushing closes up the indices.
                if (JS_ToBoolean(&out)) stop = !JS_ArrayPush(JS_ArrayStore(a), &call[0]);
                break;
        }
        RValue_FreeIfNeeded(&call[0]);
        RValue_FreeIfNeeded(&out);
        if (stop || JS_ExceptionUnwinding()) return;
    }
}

// Folds the elements into one value, upwards or downwards by template argument. For 1, 2, 3 with
// an adding callback and no start value, the accumulator begins as 1 and becomes 3, then 6. The
// index is signed so that the downward walk can end at -1.
template <bool kDownward>
void Reduce(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    const char* notCallable = kDownward ? "Could not call comparison function from Array.prototype.reduceRight"
                                        : "Could not call comparison function from Array.prototype.reduce";
    const char* failed = kDownward ? "Type error occurred in function called by Array.prototype.reduceRight"
                                   : "Type error occurred in function called by Array.prototype.reduce";
    VxObjectBase* store = ThisStore(self);
    if (!store) return;
    if (argc < 1 || !JS_IsCallableValue(&args[0])) return JS_ThrowTypeError(notCallable);
    const int64_t len = JS_ArrayStoreLength(store);
    const int64_t step = kDownward ? -1 : 1;
    int64_t i = kDownward ? len - 1 : 0;
    RValue accumulator;
    if (argc > 1) {
        accumulator.CopyFrom(args[1]);
    } else {
        // The first present element starts the walk; with none there is nothing to reduce.
        while (i >= 0 && i < len && store->slots[i].Kind() == kKindUnset) i += step;
        // Reached without a start value when the Array is empty or holds only gaps.
        if (i < 0 || i >= len) return JS_ThrowTypeError("NoMessage");
        accumulator.CopyFrom(store->slots[i]);
        i += step;
    }
    accumulator.flags = 0;
    for (; i >= 0 && i < len; i += step) {
        // The length is read anew on each turn because a callback may have shortened the store;
        // indices beyond it are passed over like gaps.
        if (i >= int64_t(JS_ArrayStoreLength(store)) || store->slots[i].Kind() == kKindUnset) continue;
        RValue call[3], out;
        // The accumulator is moved into the call, not copied, and the callback's return value then
        // moves back into it. Each value therefore has one owner at a time and is released once,
        // and the two move notes keep an engine array's owner address right.
        call[0] = accumulator;
        RValue_NoteMovedOne(&call[0], &accumulator);
        call[1].CopyFrom(store->slots[i]);
        call[1].flags = 0;
        RValue_SetReal(&call[2], double(i));
        RValue_SetUndefined(&out);
        const int r = JS_CallValue(nullptr, &out, &args[0], 3, call);
        RValue_FreeIfNeeded(&call[0]);
        RValue_FreeIfNeeded(&call[1]);
        accumulator = out;
        RValue_NoteMovedOne(&accumulator, &out);
        accumulator.flags = 0;
        // Checked only after out was moved to the accumulator, so a single release covers whatever
        // the failed call left there.
        if (r != kJsConverted) {
            RValue_FreeIfNeeded(&accumulator);
            if (r == kJsCannotConvert) JS_ThrowTypeError(failed);
            return;
        }
    }
    ReturnOwned(result, &accumulator);
}

struct MethodRow {
    const char* name;
    BuiltinRoutine routine;
    int length;
};

// Array.prototype in its registration order.
constexpr MethodRow kArrayMethods[] = {
    {"toString", ToStringMethod, 0},
    {"toLocaleString", ToLocaleString, 0},
    {"concat", Concat, 1},
    {"join", Join, 0},
    {"pop", Pop, 0},
    {"push", Push, 1},
    {"reverse", Reverse, 0},
    {"shift", Shift, 0},
    {"slice", Slice, 2},
    {"sort", JS_ArraySort, 1},
    {"splice", Splice, 2},
    {"unshift", Unshift, 1},
    {"indexOf", IndexOf, 1},
    {"lastIndexOf", LastIndexOf, 1},
    {"every", Iterate<Walk::Every>, 1},
    {"some", Iterate<Walk::Some>, 1},
    {"forEach", Iterate<Walk::ForEach>, 1},
    {"map", Iterate<Walk::Map>, 1},
    {"filter", Iterate<Walk::Filter>, 1},
    {"reduce", Reduce<false>, 1},
    {"reduceRight", Reduce<true>, 1},
};

}  // namespace

// ---- Operations other built-ins use -------------------------------------------------------------------

// The text of a value (ToString) appended; false when the conversion failed or threw.
bool JS_AppendText(std::string* text, const RValue* value) {
    // A string is appended without conversion and by its stored length, so zero bytes inside it
    // are kept. A failed conversion appends nothing.
    if (value->Kind() == kKindString) {
        if (const char* t = RValue_StringText(value)) text->append(t, size_t(value->str->length));
        return true;
    }
    RValue s;
    JS_SetUnset(&s);
    if (JS_ToString(&s, value) != kJsConverted) return false;
    if (const char* t = RValue_StringText(&s)) text->append(t, size_t(s.str->length));
    RValue_FreeIfNeeded(&s);
    return true;
}

// Also serves as the test for an Array, since anything else gives null. The pointer stays good
// while elements are added, because growing replaces the store's slot block and not the store
// itself; a pointer to a slot does not survive that.
VxObjectBase* JS_ArrayStore(VxObjectBase* object) {
    if (!JS_HasClass(object, "Array")) return nullptr;
    const RValue* store = object->GetSlot(kSlotSetterOrStore);
    return JS_IsObjectValue(store) ? store->obj : nullptr;
}

void JS_CreateArrayObject(RValue* result, uint32_t capacity) {
    VxObjectBase* array = JS_NewPlainObject();
    array->prototype = ArrayPrototype ? ArrayPrototype : JS_ObjectPrototype;
    array->className = "Array";
    array->getOwnProperty = JS_ArrayGetOwnPropertyHook;
    array->defineOwnProperty = JS_ArrayDefineOwnPropertyHook;
    // Holds the new object while the store and the "length" property are allocated, before any
    // value refers to it.
    CurrentObjectGuard guard(array);
    JS_SetObject(array->GetSlot(kSlotSetterOrStore), NewStore(capacity));
    if (LengthAccessor) array->AddObjectProperty("length", LengthAccessor, kAttrHidden);
    JS_SetObject(result, array);
}

VxObjectBase* JS_NewArrayObject(int32_t count, const RValue* values) {
    VxObjectBase* array = NewArray(uint32_t(count > 0 ? count : 0));
    VxObjectBase* store = JS_ArrayStore(array);
    for (int32_t i = 0; i < count; ++i) JS_ArraySetElement(store, uint32_t(i), &values[i]);
    return array;
}

// Central element write. Storing at index 5 of an Array of length 2 turns the unset slots 2 to 4
// into undefined and makes the length 6. The value must not point into this store's own slots,
// because growing may move the block before the value is read. False means the store could not
// grow and a RangeError was raised.
bool JS_ArraySetElement(VxObjectBase* store, uint32_t i, const RValue* value) {
    if (!GrowFor(store, i)) return false;
    const uint32_t length = JS_ArrayStoreLength(store);
    if (i >= length) {
        for (uint32_t k = length; k < i; ++k) {
            if (store->slots[k].Kind() == kKindUnset) RValue_SetUndefined(&store->slots[k]);
        }
        store->slotCount = int32_t(i + 1);
    }
    RValue copy;
    // The copy takes its reference before the old value is released, so content shared by the two
    // is not lost in between.
    copy.CopyFrom(*value);
    RValue* slot = &store->slots[i];
    RValue_FreeIfNeeded(slot);
    *slot = copy;
    if (copy.Kind() == kKindArray) {
        store->flags |= kObjectFlagHeldArray;
        // The copy was made for the local variable, so an engine array must be told that its owner
        // is now the slot.
        RValue_NoteMovedOne(slot, &copy);
    }
    slot->flags = kElementAttributes;
    return true;
}

bool JS_ArrayPush(VxObjectBase* store, const RValue* value) {
    return JS_ArraySetElement(store, JS_ArrayStoreLength(store), value);
}

void JS_PutIndexedProperty(const RValue* objectValue, const RValue* key, const RValue* value) {
    if (!JS_IsObjectValue(objectValue)) return;
    VxObjectBase* object = objectValue->obj;
    if (VxObjectBase* store = JS_ArrayStore(object); store && JS_IsNumberKind(key->Kind())) {
        // Whole numbers in the 32-bit range go directly to the store. Keys such as 1.5, -1 or NaN
        // fail the test and become property names through their text.
        const double d = JS_NumberValue(key);
        if (d >= 0 && d <= 4294967295.0 && d == std::trunc(d)) {
            JS_ArraySetElement(store, uint32_t(d), value);
            return;
        }
    }
    RValue text;
    JS_SetUnset(&text);
    if (JS_ToString(&text, key) != kJsConverted) return;
    JS_Put(object, value, RValue_StringText(&text) ? RValue_StringText(&text) : "", false);
    RValue_FreeIfNeeded(&text);
}

void JS_PutPropertyByName(VxObjectBase* object, const char* name, const RValue* value) {
    uint32_t index;
    if (VxObjectBase* store = JS_ArrayStore(object); store && IsIndexName(name, &index)) {
        JS_ArraySetElement(store, index, value);
        return;
    }
    // The value's own flag bits go along as the attributes of a named property, unlike an element,
    // whose bits JS_ArraySetElement sets itself.
    RValue descriptor = *value;
    JS_DefineOwnPropertyVia(object, name, &descriptor, false);
}

void JS_ArrayGetOwnPropertyHook(VxObjectBase* object, RValue* out, const char* name) {
    uint32_t index;
    if (!IsIndexName(name, &index)) return JS_GetOwnPropertyHook(object, out, name);
    // A plain copy, as every get-own-property hook gives: the element keeps its reference.
    VxObjectBase* store = JS_ArrayStore(object);
    if (store && index < JS_ArrayStoreLength(store)) {
        *out = store->slots[index];
    } else {
        RValue_SetUndefined(out);
    }
}

int JS_ArrayDefineOwnPropertyHook(VxObjectBase* object, const char* name, RValue* descriptor, bool throwFlag) {
    uint32_t index;
    VxObjectBase* store = JS_ArrayStore(object);
    if (!store || !IsIndexName(name, &index)) return JS_DefineOwnProperty(object, name, descriptor, throwFlag);
    // An unset descriptor counts as success without storing anything. For other element values the
    // descriptor's attribute bits are ignored; 0 is returned only when the store could not grow,
    // and the RangeError is then already raised whatever throwFlag says.
    if (descriptor->Kind() == kKindUnset) return 1;
    return JS_ArraySetElement(store, index, descriptor) ? 1 : 0;
}

void F_JS_NewArray(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // At least 8 slots are reserved, so a 3-element Array can take five more before its block
    // moves. As the capacity covers argc and the fresh slots hold nothing, the loop can write to
    // them directly without growing or releasing.
    VxObjectBase* array = NewArray(uint32_t(argc > 8 ? argc : 8));
    VxObjectBase* store = JS_ArrayStore(array);
    for (int i = 0; i < argc; ++i) {
        NoteHeld(store, &args[i]);
        store->slots[i].CopyFrom(args[i]);
        store->slots[i].flags = kAttrAll;
    }
    store->slotCount = argc;
    ReturnObject(result, array);
}

// Builds the prototype, the shared "length" pair and the constructor. The prototype and
// constructor refer to each other, and the constructor is entered in the global object only if
// that exists by now.
void JS_InitArrayPrototype() {
    VxObjectBase* prototype = JS_NewPlainObject();
    // Differs from "Array" on purpose of the class tests: the prototype has no element store, so
    // JS_ArrayStore must not take it for an Array.
    prototype->className = "[[Array]]";
    ArrayPrototype = prototype;
    LengthAccessor = JS_CreateNativeAccessor(LengthGet, LengthSet);
    prototype->AddObjectProperty("[[ArrayLength]]", LengthAccessor, kAttrNone);
    for (const MethodRow& m : kArrayMethods) {
        prototype->AddObjectProperty(m.name, JS_CreateNativeFunction(m.routine, m.length, false), kAttrHidden);
    }
    CScriptRef* constructor = JS_CreateNativeFunction(ArrayCall, 0, false);
    constructor->construct = ArrayConstruct;
    JS_SetObject(constructor->GetSlot(kSlotPrototypeOrGetter), prototype, kAttrNone);
    constructor->AddObjectProperty("isArray", JS_CreateNativeFunction(IsArray, 0, false), kAttrNone);
    prototype->AddObjectProperty("constructor", constructor, kAttrNone);
    if (GlobalScriptObject) GlobalScriptObject->AddObjectProperty("Array", constructor, kAttrNone);
}

// Drops the pointers without releasing the objects. Arrays made afterwards get the general object
// prototype and no "length" until JS_InitArrayPrototype runs again.
void JS_ForgetArrayPrototype() {
    ArrayPrototype = nullptr;
    LengthAccessor = nullptr;
}
