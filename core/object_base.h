// core/object_base.h: the object base of instances and script objects: variable slots, the global object table, the free pool.
#pragma once

#include <cstdint>

#include "core/builtin_registry.h"
#include "core/hash_map.h"
#include "core/rvalue.h"

class CCode;
class CScript;
class VxObjectBase;

// Object kinds (`objectKind`).
constexpr int32_t kObjectKindPlain = 0;
constexpr int32_t kObjectKindInstance = 1;
constexpr int32_t kObjectKindAccessor = 2;
constexpr int32_t kObjectKindFunction = 3;

constexpr uint32_t kObjectFlagExtensible = 1;
constexpr uint32_t kObjectFlagClearedByMark = 2;  // the collector's own; every Mark clears it
constexpr uint32_t kObjectFlagCaptured = 4;        // a call's locals that a closure keeps: the collector frees them
// A destroyed instance that a value may still name: off every list, empty, no longer a root; the
// collector deletes it once nothing marks it.
constexpr uint32_t kObjectFlagRetired = 8;
// A call's locals that other code has run with (a debugger's watch): released whole, never kept.
constexpr uint32_t kObjectFlagLent = 16;
// An Array's element store that has held an engine array: only such a store re-points the owners
// of its elements' arrays when it moves them.
constexpr uint32_t kObjectFlagHeldArray = 32;

// The two internal slots of script objects (a function's prototype, an accessor pair's getter and
// setter, an Array's or Arguments' element store): map keys below every name's slot, so that no
// variable or property, declared by the game data or added while it runs, can share a cell with
// them. Their keys hash to the places keys 0 and 1 would take, so a map's layout is the same as it
// would be with those keys.
constexpr int32_t kObjectSlotInternal0 = INT32_MIN;
constexpr int32_t kObjectSlotInternal1 = INT32_MIN + 1;
// True for a map key that is an internal slot, not a name's.
inline bool Object_IsInternalSlot(int32_t slot) { return slot < 0; }

// True when the object is a destroyed instance waiting for the collector: a value naming it names no object.
inline bool Object_IsRetired(const VxObjectBase* object);

// First capacity of the global object table; it grows by half when full.
constexpr int32_t kObjectTableFirstCapacity = 128;

// Property hooks of script objects (their algorithms live with the script-object runtime).
// get-own-property: out becomes a plain copy of the property (no reference taken), or unset.
using GetOwnPropertyHook = void (*)(VxObjectBase* object, RValue* out, const char* name);
// delete: out becomes a bool value.
using DeleteHook = void (*)(VxObjectBase* object, RValue* out, const char* name, bool strict);
// define-own-property: 1 done, 0 refused, 2 refused and the caller must throw.
using DefineOwnPropertyHook = int (*)(VxObjectBase* object, const char* name, RValue* descriptor, bool throwFlag);

// Root of the class tree; its second operation is the slot access that the object base gives.
class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual RValue* GetSlotRef(int32_t slot) = 0;
};

// Variable values live either in `slots` (script objects made with a slot array) or in `varMap`,
// one pool cell per slot number that was ever asked for (instances, function objects, the global
// object). Slot numbers are variable ids less 100000.
class VxObjectBase : public CInstanceBase {
public:
    // Not registered in the table: VxObjectBase_Alloc and the subclasses do that.
    VxObjectBase(int32_t slotCount, uint32_t defaultKind);
    // Releases every value; a still-registered object leaves the table first.
    ~VxObjectBase() override;
    VxObjectBase(const VxObjectBase&) = delete;
    VxObjectBase& operator=(const VxObjectBase&) = delete;

    RValue* GetSlotRef(int32_t slot) override { return GetSlot(slot); }
    // The id that a value holding this object reads as wherever a number is taken from it: a game
    // instance's own id, kept once it is destroyed. False for every other object.
    virtual bool InstanceId(int32_t*) const { return false; }

    // Never null: the slot array's element (the array grows to hold it) or the map cell, made on
    // first use with payload 0 and kind `defaultKind`. slot >= 0, or an internal slot (always a
    // map cell).
    RValue* GetSlot(int32_t slot);
    // Null when the name names no slot; does not add names.
    RValue* FindProperty(const char* name);
    // Adds the name when it is new.
    RValue* FindOrAddSlot(const char* name);
    // True when the name's map cell exists and holds a value; values in `slots` are not seen.
    bool HasProperty(const char* name) const;
    bool IsExtensible() const { return (flags & kObjectFlagExtensible) != 0; }

    // Releases every value and frees the slot array and the map (the base stays usable, empty).
    void FreeValues();

    // Named property setters: the name's slot (added when new) releases its old value and takes
    // the new one with `attributes` as its flags word. Nothing happens on a non-extensible object.
    void AddObjectProperty(const char* name, VxObjectBase* object, uint32_t attributes);
    void AddBoolProperty(const char* name, bool value, uint32_t attributes);
    void AddIntProperty(const char* name, int32_t value, uint32_t attributes);
    void AddRealProperty(const char* name, double value, uint32_t attributes);
    // The text is copied into a new shared string.
    void AddStringProperty(const char* name, const char* text, uint32_t attributes);
    // The pointer is not owned by the value.
    void AddPointerProperty(const char* name, void* pointer, uint32_t attributes);
    // A value copy: strings and arrays are shared.
    void AddValueProperty(const char* name, const RValue* value, uint32_t attributes);
    // This object's map values are released and replaced by copies of the other's, under the same
    // slot numbers; an other object without a map leaves this one as it is.
    void CopyPropertiesFrom(const VxObjectBase& other);
    // This object, holding no variables yet, takes a map laid out entry for entry as the layout's (so
    // its names come in the same order as the layout's would), each cell a value copy of the
    // layout's. An object that already has variables gets the layout's cells one by one instead.
    void CopyLayoutFrom(const VxObjectBase& layout);

    // Marks the object for the running collection (once per collection stamp) by its table bit in
    // `bitmap` (bitCount bits), then what it holds: prototype, bound values, slots and cells.
    void Mark(uint32_t* bitmap, int32_t bitCount);
    // One object's own step of Mark: its bit, then what it holds goes on the work list.
    void MarkOne(uint32_t* bitmap, int32_t bitCount);

    // What a variable access reads comes first, in one cache line: the map, its header, the slot
    // count and the kind.
    // Owned; cells come from the value-cell pool. A cell leaves only with the whole map (FreeValues,
    // CopyPropertiesFrom), which raises InstanceFieldChanges for an instance; the map's growth
    // moves its entries but no cell. Null, or the object's own `ownVarMap`.
    OpenHashMap_Int<RValue*>* varMap = nullptr;
    OpenHashMap_Int<RValue*> ownVarMap;   // the map's header, inside the object
    int32_t slotCount;                    // nominal slot count; 0: nothing is read or written
    int32_t objectKind = kObjectKindPlain;
    uint32_t flags = kObjectFlagExtensible;
    int32_t slotCapacity;
    RValue* slots = nullptr;              // slotCapacity values, or null
    VxObjectBase* poolNext = nullptr;     // next base while pooled
    char* creationStackText = nullptr;    // system-heap text, set only while VM tracing is on
    VxObjectBase* prototype = nullptr;    // script-object prototype chain; null for instances
    VxObjectBase* scopeNext = nullptr;    // next object of the global scope chain or enclosing scope
    uint32_t lastMark;                    // collection stamp at the last mark
    int32_t age = 0;
    uint32_t birthStamp;                  // collection stamp at creation or reuse
    int32_t tableIndex = -1;              // entry in GlobalObjectTable, -1 when not registered
    uint32_t visitStamp = 0;              // the value text's cycle guard
    const char* className = nullptr;      // [[Class]]: constant text, not owned
    GetOwnPropertyHook getOwnProperty = nullptr;
    DeleteHook deleteProperty = nullptr;
    DefineOwnPropertyHook defineOwnProperty = nullptr;
    uint32_t defaultKind;                 // kind of slots and cells made for this object

private:
    // The map, made empty in the object's own header (varMap was null); its release.
    OpenHashMap_Int<RValue*>* NewVarMap(int32_t capacity);
    void DeleteVarMap();
};

// Raised each time an instance's variable cells go, it is marked destroyed or its deactivation
// changes: a cell of a live instance found while it is unchanged (and the instance has not left the
// id map) is still that instance's, and the instance still live.
extern uint64_t InstanceFieldChanges;

inline bool Object_IsRetired(const VxObjectBase* object) { return (object->flags & kObjectFlagRetired) != 0; }

// A function object: a script or a native routine, with the self and other it is bound to.
class CScriptRef final : public VxObjectBase {
public:
    // Registers itself in the table.
    CScriptRef(int32_t slotCount, uint32_t defaultKind);
    ~CScriptRef() override;

    CScript* script = nullptr;          // not owned
    BuiltinRoutine routine = nullptr;
    RValue boundSelf;                   // the bound this: unset when not bound
    RValue boundOther;
    RValue capturedScope;               // an object value: the outer scope of each call's locals
    CCode* code = nullptr;              // the script's code object, not owned
    // 0 false, 1 true, 2 the function's prototype is not an object.
    int (*hasInstance)(CScriptRef* function, const RValue* value) = nullptr;
    // Null when the function cannot be used with new. Called as (result, function, other, argc, args).
    void (*construct)(RValue* result, CScriptRef* function, VxObjectBase* other, int argc, RValue* args) = nullptr;
};

// Every registered object base, by its table index; the collector walks it.
struct ObjectTableData {
    VxObjectBase** entries;
    int32_t capacity;
    int32_t count;
    int32_t nextSearch;    // where the search for a free entry starts
    uint32_t collectionStamp;  // raised by each collection
    bool disposeEnabled;   // plain objects run their "dispose" method when freed
    int32_t liveInstances; // entries that are instances not retired: what a collection never frees
};
extern ObjectTableData GlobalObjectTable;

// An instance in the table that is not retired (the collector's roots, never swept).
inline bool ObjectTable_CountsAsLiveInstance(const VxObjectBase* object) {
    return object->objectKind == kObjectKindInstance && !Object_IsRetired(object);
}
// The registered instance is being retired: it leaves the live count (call before setting the flag).
inline void ObjectTable_InstanceRetiring(const VxObjectBase* object) {
    if (object->tableIndex >= 0 && ObjectTable_CountsAsLiveInstance(object)) --GlobalObjectTable.liveInstances;
}

// Engine-global row: the table with its first capacity; the free releases its storage.
void ObjectTable_Create();
void ObjectTable_Free();
// Index of the entry now holding the object, or -1 when no entry is free (the object stays unregistered).
int32_t ObjectTable_Add(VxObjectBase* object);
void ObjectTable_Remove(VxObjectBase* object);

// A pooled base or a new one, its first `slotCount` slots preset to `defaultKind` (kind 5 leaves
// them cleared), registered in the table. makeSlots asks for a slot array.
VxObjectBase* VxObjectBase_Alloc(int32_t slotCount, uint32_t defaultKind, bool makeSlots);
// Leaves the table; a function object is deleted, any other base is emptied and pooled.
void VxObjectBase_Free(VxObjectBase* object);
// Shutdown: deletes every pooled base.
void VxObjectBase_FreePool();

// The global object: its slots are the global variables and it heads the global scope chain. Made
// by the game-data load; null before.
extern VxObjectBase* GlobalScriptObject;

// ---- The global object's cells by slot --------------------------------------------------------------
// What a global access finds without probing the global object's map: the map cells found so far,
// indexed by slot, of the one object they were found in. The object's cells going (FreeValues,
// CopyPropertiesFrom) empties the index, so an entry is its cell for as long as the index's object
// is the global object, whatever became the global object in between (tests set it directly).
constexpr int32_t kGlobalCellSlots = 16384;  // slots past this are found in the map every time
struct GlobalCellIndex {
    const VxObjectBase* object;  // whose cells the entries are; null while empty
    int32_t filled;              // entries at and past this are null
    RValue* cells[kGlobalCellSlots];
};
extern GlobalCellIndex GlobalCells;

// The map probe behind an entry not yet filled, which it fills; null where the object has no cell.
[[gnu::cold]] RValue* GlobalCells_Walk(int32_t slot);
// The global object's cell of `slot` where it has one; none is made.
inline RValue* GlobalCells_Find(int32_t slot) {
    if (GlobalCells.object == GlobalScriptObject && uint32_t(slot) < uint32_t(GlobalCells.filled)) {
        if (RValue* cell = GlobalCells.cells[slot]) return cell;
    }
    return GlobalCells_Walk(slot);
}

// The collector's settings that marking reads and writes.
struct GCMarkState {
    int32_t markedCount;  // objects marked in the running collection
    bool forceMark;       // one shot: the next Mark ignores the age limit
    int32_t ageLimit;     // objects older than this are skipped by a partial collection
    // While a collection marks: the table's objects as an open-addressed set of liveMask + 1 cells.
    // A value is followed only to one of them, since an instance its room has freed can still be
    // named by a value.
    const VxObjectBase* const* live;
    uint32_t liveMask;
};

// The cell of the live set where `object` sits or would go.
inline uint32_t GC_LiveCell(const VxObjectBase* object, uint32_t mask) {
    return uint32_t((uint64_t(reinterpret_cast<uintptr_t>(object)) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask;
}
extern GCMarkState GCMark;

// Makes `out` (whose old content the caller has released) an object value holding a new function
// object with a slot per instance variable of the game, registered in the table, so the collector
// frees it once nothing reaches it.
void RValue_NewScriptRef(RValue* out);

// Marks the object a value holds (kinds object and accessor); other values hold none.
void Value_MarkObject(const RValue* value, uint32_t* bitmap, int32_t bitCount);

// Cells of the value-cell pool in use (for tests and the memory report).
int32_t ValueCellPool_UsedCount();
