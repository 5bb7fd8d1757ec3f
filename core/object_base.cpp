// core/object_base.cpp: object bases: slot access, the value-cell pool, the global object table and the free pool.
#include "core/object_base.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/block_pool.h"
#include "core/current_object_stack.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/script_object_services.h"
#include "core/variable_names.h"
#include "core/vm_switches.h"

// Stores the values of script objects, registers the objects in one global table, marks what can
// be reached from them, and recycles freed ones. A value lives either in an object's slot array or
// in a pooled cell that its variable map points to; GetSlot chooses between the two and makes what
// is lacking. Allocation takes an object from the free list or constructs one, then registers it;
// freeing unregisters it, releases its values and puts it back on the list. Marking drains static
// work lists and compares stamps with the table's collectionStamp, so a collection has to move
// that stamp on before it marks.
ObjectTableData GlobalObjectTable = {nullptr, 0, 0, 0, 0, true, 0};
VxObjectBase* GlobalScriptObject = nullptr;
// Goes up when an instance's variable map is torn down, in FreeValues or in CopyPropertiesFrom,
// just before its cells return to the pool.
uint64_t InstanceFieldChanges = 0;
// Holds raw pointers to cells of one object's variable map. They stay good only while that map
// stands, so code that frees an object's cells calls ForgetGlobalCells first.
GlobalCellIndex GlobalCells = {nullptr, 0, {}};
GCMarkState GCMark = {0, false, 0x7FFFFFFF, nullptr, 0};

namespace {

// Map cells: 16-byte values in private 1 MiB pages, so a variable costs no memory-manager call.
CBlockPool<16, 16, 0x100000> ValueCells;
// Singly linked through poolNext, last freed first reused. Objects on this list have no entry in
// the global table and hold no live values.
VxObjectBase* FreePoolHead = nullptr;

constexpr int32_t kVarMapFirstCapacity = 8;

// Every map cell comes from the pool: nothing else inserts into a variable map.
void FreeCell(RValue* cell) {
    assert(ValueCells.Owns(cell));
    ValueCells.Free(cell);
}

// The storage remains a readable value after its payload is gone. ReleaseForPool depends on that
// for the slot arrays it keeps.
void ReleaseToUndefined(RValue* value) {
    RValue_FreeIfNeeded(value);
    RValue_SetUndefined(value);
}

// The object's cells are going: the index forgets them when they are the ones it holds.
void ForgetGlobalCells(const VxObjectBase* object) {
    if (GlobalCells.object != object) return;
    // Clearing the first filled cells is enough: GlobalCells_Walk keeps filled one past the
    // highest slot it has stored.
    std::fill_n(GlobalCells.cells, GlobalCells.filled, nullptr);
    GlobalCells.filled = 0;
    GlobalCells.object = nullptr;
}

// Covers from up to but not including to, and overwrites without releasing. Use it on new storage
// or on values already released, or their payloads are lost.
void PresetKinds(RValue* values, int32_t from, int32_t to, uint32_t kind) {
    for (int32_t i = from; i < to; ++i) {
        values[i].v64 = 0;
        values[i].flags = 0;
        values[i].kind = kind;
    }
}

}  // namespace

// ---- VxObjectBase ---------------------------------------------------------------------------------

VxObjectBase::VxObjectBase(int32_t count, uint32_t kind)
    : slotCount(count),
      slotCapacity(count),
      lastMark(GlobalObjectTable.collectionStamp),
      birthStamp(GlobalObjectTable.collectionStamp),
      defaultKind(kind) {
    // The destructor hands this text to std::free, so it has to come from the C heap.
    if (VM_Switches.vmTrace) creationStackText = Debug_CaptureStackText();
}

VxObjectBase::~VxObjectBase() {
    // Objects that VxObjectBase_Free or ObjectTable_Free has already unregistered carry -1 here,
    // and the table is left alone.
    if (tableIndex >= 0) ObjectTable_Remove(this);
    FreeValues();
    std::free(creationStackText);
}

// varMap points into the object itself, at ownVarMap, and null means that there is no map. An
// object with a map therefore cannot be moved in memory by copying its bytes.
OpenHashMap_Int<RValue*>* VxObjectBase::NewVarMap(int32_t capacity) {
    assert(!varMap && !ownVarMap.entries);
    ownVarMap.Init(capacity);
    varMap = &ownVarMap;
    return varMap;
}

// Drops the entries, not the cells they point to: callers release the values and return the cells
// to the pool first.
void VxObjectBase::DeleteVarMap() {
    ownVarMap.Free();
    varMap = nullptr;
}

// Never answers null, and a miss creates the value with the object's default kind. A pointer into
// the slot array lasts until the array next grows, while a map cell stays where it is as other
// slots are added. The two internal slots are negative and go to the map even when there is a slot
// array, so one object can hold both kinds of storage.
RValue* VxObjectBase::GetSlot(int32_t slot) {
    assert(slot >= 0 || slot == kObjectSlotInternal0 || slot == kObjectSlotInternal1);
    if (slots && slot >= 0) {
        if (slot >= slotCapacity) {
            // Grows by half, or further when the slot asks for it: from capacity 8, slot 8 gives
            // max(9, 12) = 12 and slot 40 gives max(41, 12) = 41.
            const int32_t grown = std::max(slot + 1, slotCapacity + slotCapacity / 2);
            // Taken as an integer before the call, because the old pointer may not be used once
            // the array has been reallocated.
            const uintptr_t before = reinterpret_cast<uintptr_t>(slots);
            slots = static_cast<RValue*>(MemoryManager_Realloc(slots, sizeof(RValue) * size_t(grown), __FILE__, __LINE__));
            // slotCapacity still has its old value here and on the next line: it is the number of
            // values that moved, and then the start of the part to preset.
            RValue_NoteMoved(slots, slotCapacity, before);
            PresetKinds(slots, slotCapacity, grown, defaultKind);
            slotCapacity = grown;
        }
        return &slots[slot];
    }
    if (!varMap) NewVarMap(kVarMapFirstCapacity);
    if (RValue** found = varMap->Find(slot)) return *found;
    auto* cell = static_cast<RValue*>(ValueCells.Alloc());
    assert(cell && "a failed page allocation ends the process");
    PresetKinds(cell, 0, 1, defaultKind);
    varMap->Insert(slot, cell);
    return cell;
}

// Null means that the name has no slot. For a name that has one, GetSlot creates the value if this
// object lacks it; HasProperty asks without creating anything.
RValue* VxObjectBase::FindProperty(const char* name) {
    const int32_t slot = Variable_FindSlot(this, name);
    return slot < 0 ? nullptr : GetSlot(slot);
}

RValue* VxObjectBase::FindOrAddSlot(const char* name) {
    const int32_t slot = Variable_FindOrAddSlot(this, name);
    return slot < 0 ? nullptr : GetSlot(slot);
}

bool VxObjectBase::HasProperty(const char* name) const {
    // Only the variable map is asked. A name can have a slot without this object holding a cell
    // for it, hence the second lookup below, and a cell of the unset kind also counts as absent.
    if (!varMap) return false;
    const int32_t slot = Variable_FindSlot(this, name);
    if (slot < 0) return false;
    RValue* const* cell = varMap->Find(slot);
    return cell && (*cell)->Kind() != kKindUnset;
}

void VxObjectBase::FreeValues() {
    // Every allocated slot, not only the nominal count: a grown array holds values past it.
    for (int32_t i = 0; slots && i < slotCapacity; ++i) ReleaseToUndefined(&slots[i]);
    MemoryManager_Free(slots);
    slots = nullptr;
    slotCapacity = 0;
    slotCount = 0;
    if (varMap) {
        if (objectKind == kObjectKindInstance) ++InstanceFieldChanges;
        // Has to come before the loop, or the index would point to cells that the pool may hand
        // out again.
        ForgetGlobalCells(this);
        int32_t cursor = -1;
        while (RValue** cell = varMap->Next(&cursor, nullptr)) {
            // The payload goes before the cell, which is just 16 bytes to the pool. The map's
            // entries dangle from here until DeleteVarMap, so nothing may look a slot up in
            // between.
            ReleaseToUndefined(*cell);
            FreeCell(*cell);
        }
        DeleteVarMap();
    }
    // The prototype is a plain reference: it is dropped here, not freed.
    prototype = nullptr;
}

// Looks up a slot of the global object without creating it, unlike GetSlot: an absent slot gives
// null. Map cells with a low slot number are stored in GlobalCells on the way.
RValue* GlobalCells_Walk(int32_t slot) {
    VxObjectBase* global = GlobalScriptObject;
    if (!global || slot < 0) return nullptr;
    // A slot array's elements move as it grows: they are never indexed.
    if (global->slots) return slot < global->slotCapacity ? &global->slots[slot] : nullptr;
    if (!global->varMap) return nullptr;
    RValue** found = global->varMap->Find(slot);
    if (!found) return nullptr;
    if (slot < kGlobalCellSlots) {
        if (GlobalCells.object != global) {
            // Passing the index's own object makes the test inside succeed, so the former owner's
            // cells are cleared before the new owner is written.
            ForgetGlobalCells(GlobalCells.object);
            GlobalCells.object = global;
        }
        GlobalCells.cells[slot] = *found;
        // Storing slot 5 and then slot 2 leaves filled at 6; cells not stored in between stay
        // null.
        GlobalCells.filled = std::max(GlobalCells.filled, slot + 1);
    }
    return *found;
}

// ---- Named properties ------------------------------------------------------------------------------

namespace {

// The named slot, released and ready for a new payload; null when the object takes no properties.
RValue* PropertySlot(VxObjectBase* object, const char* name) {
    // Checked before the name is looked up, so a non-extensible object also keeps its existing
    // properties unchanged, and the Add methods do nothing without telling the caller.
    if (!object->IsExtensible()) return nullptr;
    const int32_t slot = Variable_FindOrAddSlot(object, name);
    if (slot < 0) return nullptr;
    RValue* value = object->GetSlot(slot);
    RValue_FreeIfNeeded(value);
    return value;
}

}  // namespace

void VxObjectBase::AddObjectProperty(const char* name, VxObjectBase* object, uint32_t attributes) {
    if (RValue* v = PropertySlot(this, name)) {
        v->obj = object;
        v->kind = kKindObject;
        v->flags = attributes;
    }
}

void VxObjectBase::AddBoolProperty(const char* name, bool value, uint32_t attributes) {
    if (RValue* v = PropertySlot(this, name)) {
        v->real = value ? 1.0 : 0.0;
        v->kind = kKindBool;
        v->flags = attributes;
    }
}

void VxObjectBase::AddIntProperty(const char* name, int32_t value, uint32_t attributes) {
    // A double holds each int32_t exactly, so nothing is lost by storing a number.
    AddRealProperty(name, double(value), attributes);
}

void VxObjectBase::AddRealProperty(const char* name, double value, uint32_t attributes) {
    if (RValue* v = PropertySlot(this, name)) {
        v->real = value;
        v->kind = kKindNumber;
        v->flags = attributes;
    }
}

void VxObjectBase::AddStringProperty(const char* name, const char* text, uint32_t attributes) {
    if (RValue* v = PropertySlot(this, name)) {
        RValue_InitString(v, text);
        v->flags = attributes;
    }
}

void VxObjectBase::AddPointerProperty(const char* name, void* pointer, uint32_t attributes) {
    if (RValue* v = PropertySlot(this, name)) {
        v->ptr = pointer;
        v->kind = kKindPtr;
        v->flags = attributes;
    }
}

void VxObjectBase::AddValueProperty(const char* name, const RValue* value, uint32_t attributes) {
    // The collector sees this object as the writer of an object value.
    CurrentObjectStack_Push(this);
    if (RValue* v = PropertySlot(this, name)) {
        v->CopyFrom(*value);
        // Written after the copy, so the caller's attributes stand whatever CopyFrom left in
        // flags.
        v->flags = attributes;
    }
    // Matches the push on both paths, also when the object took no property.
    CurrentObjectStack_Pop();
}

void VxObjectBase::CopyPropertiesFrom(const VxObjectBase& other) {
    // A source without a map leaves this object's own properties as they are; a source with an
    // empty map removes them. The slot array is not touched either way.
    if (!other.varMap) return;
    // The old cells are released, not dropped: a map left behind would keep its values for ever.
    if (varMap) {
        if (objectKind == kObjectKindInstance) ++InstanceFieldChanges;
        ForgetGlobalCells(this);
        int32_t cursor = -1;
        while (RValue** cell = varMap->Next(&cursor, nullptr)) {
            ReleaseToUndefined(*cell);
            FreeCell(*cell);
        }
        DeleteVarMap();
    }
    NewVarMap(kVarMapFirstCapacity);
    int32_t cursor = -1, slot = 0;
    while (RValue** source = other.varMap->Next(&cursor, &slot)) {
        auto* cell = static_cast<RValue*>(ValueCells.Alloc());
        assert(cell && "a failed page allocation ends the process");
        cell->CopyFrom(**source);
        varMap->Insert(slot, cell);
    }
}

void VxObjectBase::CopyLayoutFrom(const VxObjectBase& layout) {
    const OpenHashMap_Int<RValue*>* from = layout.varMap;
    if (!from || !from->entries) return;
    // An object that already has storage is merged into: values from the layout replace those in
    // the same slots, and the others stay.
    if (varMap || slots) {
        for (int32_t i = 0; i < from->capacity; ++i) {
            const auto& entry = from->entries[i];
            // A hash of 0 marks an unused entry, whose key and value mean nothing.
            if (entry.hash == 0) continue;
            RValue* cell = GetSlot(entry.key);
            RValue_FreeIfNeeded(cell);
            cell->CopyFrom(*entry.value);
        }
        return;
    }
    // The same capacity and entries give the same probe order, so finds and the walk in entry
    // order see what inserting the names one by one into a new map would have left.
    NewVarMap(from->capacity);
    // The copied entries still point to the layout's cells. The loop below gives each used entry a
    // cell of its own; until it ends, freeing this object would free cells that belong to the
    // layout.
    std::memcpy(static_cast<void*>(varMap->entries), from->entries, sizeof(*from->entries) * size_t(from->capacity));
    // Copying the bytes bypasses Insert, so the count and threshold it would have kept are taken
    // over by hand.
    varMap->count = from->count;
    varMap->threshold = from->threshold;
    for (int32_t i = 0; i < varMap->capacity; ++i) {
        auto& entry = varMap->entries[i];
        if (entry.hash == 0) continue;
        auto* cell = static_cast<RValue*>(ValueCells.Alloc());
        assert(cell && "a failed page allocation ends the process");
        cell->CopyFrom(*entry.value);
        entry.value = cell;
    }
}

// ---- Marking ---------------------------------------------------------------------------------------

namespace {

// Marks what the array's elements name, nested arrays included; a work list, not recursion, and each
// array once a collection, so deep nesting and an array that holds itself both end.
void MarkArray(SharedArray* first, uint32_t* bitmap, int32_t bitCount) {
    // Marking an element can lead through an object back into this function. The inner call then
    // just queues its array and returns, and the outermost loop handles it, so the native stack
    // stays shallow. The list and the flag are static: one marking at a time.
    static std::vector<SharedArray*> pending;
    static bool draining = false;
    const uint32_t stamp = GlobalObjectTable.collectionStamp;
    if (!first || first->markStamp == stamp) return;
    first->markStamp = stamp;
    pending.push_back(first);
    if (draining) return;
    draining = true;
    while (!pending.empty()) {
        SharedArray* array = pending.back();
        pending.pop_back();
        for (int32_t r = 0; array->rows && r < array->rowCount; ++r) {
            const SharedArrayRow& row = array->rows[r];
            for (int32_t i = 0; row.elements && i < row.length; ++i) {
                const RValue& e = row.elements[i];
                if (e.Kind() != kKindArray) {
                    Value_MarkObject(&e, bitmap, bitCount);
                } else if (e.arr && e.arr->markStamp != stamp) {
                    // Stamped when queued rather than when visited, so an array named by several
                    // elements enters the list once.
                    e.arr->markStamp = stamp;
                    pending.push_back(e.arr);
                }
            }
        }
    }
    draining = false;
}

}  // namespace

void Value_MarkObject(const RValue* value, uint32_t* bitmap, int32_t bitCount) {
    const uint32_t kind = value->Kind();
    if (kind == kKindArray) {
        MarkArray(value->arr, bitmap, bitCount);
        return;
    }
    if ((kind != kKindObject && kind != kKindAccessor) || !value->obj) return;
    // With a live table set, the address is looked up before the object is read, and one that is
    // not listed is ignored. The table is probed linearly to the first null and wraps by the mask:
    // with mask 7 and a start at 6, the order is 6, 7, 0. It needs at least one null cell for the
    // search to end.
    if (GCMark.live) {
        const VxObjectBase* object = value->obj;
        uint32_t i = GC_LiveCell(object, GCMark.liveMask);
        while (GCMark.live[i] && GCMark.live[i] != object) i = (i + 1) & GCMark.liveMask;
        if (!GCMark.live[i]) return;
    }
    // Marked already in this collection: Mark would return at once. Many values name one object
    // (every instance names the same accessor pairs), so this skips its work list for them.
    if (!GCMark.forceMark && value->obj->lastMark >= GlobalObjectTable.collectionStamp) return;
    value->obj->Mark(bitmap, bitCount);
}

void VxObjectBase::Mark(uint32_t* bitmap, int32_t bitCount) {
    // A work list instead of recursion: a long chain of objects must not exhaust the native stack.
    static std::vector<VxObjectBase*> pending;
    static bool draining = false;
    pending.push_back(this);
    // A call made while the list is being drained only queues its object. That object's marks are
    // not yet set when such a call returns; they are complete when the outermost call does.
    if (draining) return;
    draining = true;
    while (!pending.empty()) {
        VxObjectBase* object = pending.back();
        pending.pop_back();
        object->MarkOne(bitmap, bitCount);
    }
    draining = false;
}

void VxObjectBase::MarkOne(uint32_t* bitmap, int32_t bitCount) {
    if (!GCMark.forceMark && age > GCMark.ageLimit) return;
    // Exempts one object from the age limit, the next to get here. It is cleared before the stamp
    // test, so an object that is already marked uses it up too.
    GCMark.forceMark = false;
    // The constructor sets lastMark to the current stamp, so a newly constructed object counts as
    // marked until the stamp moves on. Setting the stamp before following references is what ends
    // cycles.
    if (lastMark >= GlobalObjectTable.collectionStamp) return;
    lastMark = GlobalObjectTable.collectionStamp;
    ++GCMark.markedCount;
    flags &= ~kObjectFlagClearedByMark;
    // The cast rests on objectKind alone, so this kind may be given only to a CScriptRef.
    if (objectKind == kObjectKindFunction) {
        const auto* function = static_cast<const CScriptRef*>(this);
        Value_MarkObject(&function->boundSelf, bitmap, bitCount);
        Value_MarkObject(&function->boundOther, bitmap, bitCount);
        Value_MarkObject(&function->capturedScope, bitmap, bitCount);
    }
    // Table index 70 sets bit 6 of word 2. An object without an index, or past the bitmap's end,
    // gets no bit, but what it refers to is still marked.
    if (tableIndex >= 0 && tableIndex < bitCount) bitmap[tableIndex / 32] |= 1u << (tableIndex % 32);
    if (prototype) prototype->Mark(bitmap, bitCount);
    if (scopeNext) scopeNext->Mark(bitmap, bitCount);
    if (varMap) {
        int32_t cursor = -1;
        while (RValue** cell = varMap->Next(&cursor, nullptr)) Value_MarkObject(*cell, bitmap, bitCount);
    }
    // Runs to the capacity because GetSlot grows the array without raising slotCount. The null
    // test is needed as well: the constructor records a capacity before there is an array.
    for (int32_t i = 0; slots && i < slotCapacity; ++i) Value_MarkObject(&slots[i], bitmap, bitCount);
}

// ---- CScriptRef -----------------------------------------------------------------------------------

CScriptRef::CScriptRef(int32_t count, uint32_t kind) : VxObjectBase(count, kind) {
    objectKind = kObjectKindFunction;
    for (RValue* bound : {&boundSelf, &boundOther, &capturedScope}) {
        bound->v64 = 0;
        bound->flags = 0;
        bound->kind = kKindUnset;
    }
    // Registered last, when the three bound values hold a kind that marking can read.
    // RValue_NewScriptRef therefore has no registering to do.
    tableIndex = ObjectTable_Add(this);
}

void RValue_NewScriptRef(RValue* out) {
    // The former content of out is overwritten, not released, so the caller passes storage that
    // holds nothing to free.
    out->obj = new CScriptRef(InstanceVariableCount, kKindUnset);
    out->flags = 0;
    out->kind = kKindObject;
}

CScriptRef::~CScriptRef() {
    RValue_FreeIfNeeded(&boundSelf);
    RValue_FreeIfNeeded(&boundOther);
    RValue_FreeIfNeeded(&capturedScope);
}

// ---- The global object table ----------------------------------------------------------------------

void ObjectTable_Create() {
    if (GlobalObjectTable.entries) return;
    GlobalObjectTable.entries = static_cast<VxObjectBase**>(
        MemoryManager_Alloc(sizeof(VxObjectBase*) * kObjectTableFirstCapacity, __FILE__, __LINE__, true));
    GlobalObjectTable.capacity = kObjectTableFirstCapacity;
    GlobalObjectTable.count = 0;
    GlobalObjectTable.nextSearch = 0;
    GlobalObjectTable.liveInstances = 0;
}

void ObjectTable_Free() {
    // Objects still registered forget their entry, so a later destructor does not reach freed storage.
    // A retired instance belongs to the table alone, so it goes with it.
    for (int32_t i = 0; i < GlobalObjectTable.capacity; ++i) {
        VxObjectBase* object = GlobalObjectTable.entries[i];
        if (!object) continue;
        // Set before the delete, so the destructor skips ObjectTable_Remove and does not change
        // the table during this walk.
        object->tableIndex = -1;
        if (Object_IsRetired(object)) delete object;
    }
    MemoryManager_Free(GlobalObjectTable.entries);
    GlobalObjectTable.entries = nullptr;
    GlobalObjectTable.capacity = 0;
    GlobalObjectTable.count = 0;
    GlobalObjectTable.nextSearch = 0;
    GlobalObjectTable.liveInstances = 0;
}

// Gives the lowest free index. Add and Remove keep the entries below nextSearch taken: with 0 to 4
// in use, removing 1 moves nextSearch to 1, the next Add takes 1, and the one after that walks on
// to 5.
int32_t ObjectTable_Add(VxObjectBase* object) {
    ObjectTableData& t = GlobalObjectTable;
    if (t.count >= t.capacity) {
        const int32_t grown = std::max(t.capacity * 3 / 2, std::max(t.capacity + 1, kObjectTableFirstCapacity));
        // The grown part comes back cleared.
        t.entries = static_cast<VxObjectBase**>(
            MemoryManager_Realloc(t.entries, sizeof(VxObjectBase*) * size_t(grown), __FILE__, __LINE__));
        t.capacity = grown;
    }
    for (int32_t n = 0, i = t.nextSearch; n < t.capacity; ++n, i = (i + 1) % t.capacity) {
        if (!t.entries[i]) {
            t.entries[i] = object;
            ++t.count;
            if (ObjectTable_CountsAsLiveInstance(object)) ++t.liveInstances;
            t.nextSearch = i;
            return i;
        }
    }
    // Counting an object that holds no entry would keep the table's count above 0 for ever.
    return -1;
}

void ObjectTable_Remove(VxObjectBase* object) {
    ObjectTableData& t = GlobalObjectTable;
    const int32_t i = object->tableIndex;
    object->tableIndex = -1;
    // The entry must still name this object; otherwise the index is stale and neither the entry
    // nor the counts may change.
    if (i < 0 || i >= t.capacity || t.entries[i] != object) return;
    t.entries[i] = nullptr;
    t.nextSearch = std::min(t.nextSearch, i);
    --t.count;
    if (ObjectTable_CountsAsLiveInstance(object)) --t.liveInstances;
}

// ---- Allocation and the free pool -----------------------------------------------------------------

namespace {

// A pooled object keeps a slot array up to this many values for the next allocation that makes
// slots: calls that make and free a "Locals" object each time then skip the memory manager.
constexpr int32_t kPooledSlotsKept = 256;

// Releases every value; a small slot array stays, its values released.
void ReleaseForPool(VxObjectBase* object) {
    RValue* kept = nullptr;
    int32_t capacity = 0;
    if (object->slots && object->slotCapacity <= kPooledSlotsKept) {
        for (int32_t i = 0; i < object->slotCapacity; ++i) ReleaseToUndefined(&object->slots[i]);
        kept = object->slots;
        capacity = object->slotCapacity;
        // Detached so that FreeValues, which frees the slot array it finds, leaves this one alone;
        // it is attached again afterwards. Arrays above the limit stay attached and are freed
        // there.
        object->slots = nullptr;
    }
    object->FreeValues();
    object->slots = kept;
    object->slotCapacity = capacity;
}

}  // namespace

// A negative or zero count, or makeSlots false, gives an object without a slot array, whose values
// go to the variable map as GetSlot is asked for them.
VxObjectBase* VxObjectBase_Alloc(int32_t count, uint32_t kind, bool makeSlots) {
    VxObjectBase* base = FreePoolHead;
    if (base) {
        FreePoolHead = base->poolNext;
        base->poolNext = nullptr;
        if (base->slots && (!makeSlots || count <= 0)) {
            MemoryManager_Free(base->slots);
            base->slots = nullptr;
            base->slotCapacity = 0;
        }
        if (base->slots) {
            // A kept array looks as a new one would: cleared, then preset below.
            if (base->slotCapacity < count) {
                base->slots = static_cast<RValue*>(
                    MemoryManager_Realloc(base->slots, sizeof(RValue) * size_t(count), __FILE__, __LINE__));
            }
            if (kind == kKindUndefined) std::memset(static_cast<void*>(base->slots), 0, sizeof(RValue) * size_t(count));
            // Also lowers the capacity: a kept array of 100 values reused for a count of 10 is
            // treated as 10 long. The values past that were released when the object entered the
            // pool.
            base->slotCapacity = count;
        } else if (base->slotCapacity < count) {
            if (makeSlots) {
                base->slots = static_cast<RValue*>(
                    MemoryManager_Realloc(base->slots, sizeof(RValue) * size_t(count), __FILE__, __LINE__));
            }
            base->slotCapacity = count;
        }
        // A reused object skips the constructor, so the fields that a former user may have changed
        // are reset here. The map and the prototype were already cleared by FreeValues.
        base->slotCount = count;
        base->defaultKind = kind;
        base->objectKind = kObjectKindPlain;
        base->flags = kObjectFlagExtensible;
        base->className = nullptr;
        base->getOwnProperty = nullptr;
        base->deleteProperty = nullptr;
        base->defineOwnProperty = nullptr;
        base->scopeNext = nullptr;
        if (kind != kKindUndefined && base->slots) PresetKinds(base->slots, 0, count, kind);
    } else {
        base = new VxObjectBase(count, kind);
    }
    // Serves newly constructed objects, which record a capacity but have no array yet. A reused
    // object that wants slots got them above.
    if (makeSlots && !base->slots && count > 0) {
        base->slots = static_cast<RValue*>(MemoryManager_Realloc(nullptr, sizeof(RValue) * size_t(count), __FILE__, __LINE__));
        base->slotCapacity = count;
        if (kind != kKindUndefined) PresetKinds(base->slots, 0, count, kind);
    }
    base->tableIndex = ObjectTable_Add(base);
    base->age = 0;
    base->birthStamp = GlobalObjectTable.collectionStamp;
    return base;
}

void VxObjectBase_Free(VxObjectBase* object) {
    if (!object) return;
    // Unregistered first, so the object has no table entry while its dispose method runs, and the
    // delete below finds tableIndex at -1.
    ObjectTable_Remove(object);
    // Functions are deleted, not pooled: the pool hands its objects out as plain ones, and the
    // bound values are released by the CScriptRef destructor.
    if (object->objectKind == kObjectKindFunction) {
        delete object;
        return;
    }
    object->age = 0;
    // Runs before ReleaseForPool, while the properties that dispose may read still exist. Objects
    // with a slot array are not asked.
    if (object->objectKind == kObjectKindPlain && !object->slots && GlobalObjectTable.disposeEnabled) {
        RValue method;
        JS_GetProperty(object, &method, "dispose");
        if (method.Kind() != kKindUnset && JS_IsCallable(&method)) {
            RValue result;
            RValue_SetUndefined(&result);
            JS_CallFunctionValue(object, &result, &method, 0, nullptr);
            RValue_FreeIfNeeded(&result);
        }
        RValue_FreeIfNeeded(&method);
    }
    ReleaseForPool(object);
    object->poolNext = FreePoolHead;
    FreePoolHead = object;
}

void VxObjectBase_FreePool() {
    while (VxObjectBase* base = FreePoolHead) {
        // The link is read before the delete, which frees the memory that holds it.
        FreePoolHead = base->poolNext;
        delete base;
    }
}

int32_t ValueCellPool_UsedCount() { return ValueCells.usedCount; }
