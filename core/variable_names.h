// core/variable_names.h: variable ids, the built-in variable table, and the names of the game's own variables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/game_header.h"

struct RValue;
class CInstance;
class VxObjectBase;

// Ids: 0 .. 9999 a built-in variable (its table index); 100000 + slot a user variable; negative none.
constexpr int32_t kBuiltinVariableIdLimit = 10000;
constexpr int32_t kUserVariableIdBase = 100000;
constexpr int32_t kMaxBuiltinVariables = 500;
// Entries of the slot-flag array (index id - 100000).
constexpr int32_t kVariableSlotKindCount = 10000;

// Scope codes of Variable_DefineName and Variable_GetName.
constexpr int32_t kVariableScopeInstance = -1;
constexpr int32_t kVariableScopeGlobal = -5;
constexpr int32_t kVariableScopeOpen = -6;  // still to be resolved
constexpr int32_t kVariableScopeLocal = -7;

// Array index: flat element index (row * 32000 + column), or 0x80000000 for the whole value.
// Getters write the value into `out` (a live value: its old payload is released) and return true.
using BuiltinVariableGetter = bool (*)(CInstance* instance, int32_t arrayIndex, RValue* out);
// False only after the setter reported a failure itself.
using BuiltinVariableSetter = bool (*)(CInstance* instance, int32_t arrayIndex, RValue* value);
using BuiltinFloatStore = void (*)(CInstance* instance, float value);

struct BuiltinVariableRecord {
    char* name;  // the record's own memory-manager copy
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null: read-only
    uint8_t settable;              // 1 exactly when there is a setter
    uint8_t linked;                // 1 when the game's code names it (BuiltinVariable_Link)
    // A variable whose getter reads a float field of an instance as its double, which the access
    // case then reads in place: the field (null: none), and what stores a float into it as the
    // setter stores a number's single-precision value (null: only the setter).
    float CInstance::* floatField;
    BuiltinFloatStore floatStore;
};

// Table index at which the global-scope built-in variables begin; the catalogue sets it when its
// global family starts registering. Indices below it are instance variables.
extern int32_t BuiltinVariable_FirstGlobal;

// At the table's limit a message box says so and nothing is registered. Returns the index, or -1.
int32_t BuiltinVariable_Register(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// Notes that the variable at `index` is a float field read in place (see BuiltinVariableRecord).
void BuiltinVariable_SetFloatField(int32_t index, float CInstance::* field, BuiltinFloatStore store);
int32_t BuiltinVariable_Find(const char* name);
// BuiltinVariable_Find for the names the game's code refers to, resolved at load (bytecode references,
// compiled link records): the variable found is marked as named by the game.
int32_t BuiltinVariable_Link(const char* name);
// Whether the game's code names the variable; false for an index outside the registered ones.
bool BuiltinVariable_IsLinked(int32_t index);
// A new game's code names none of them yet.
void BuiltinVariable_ClearLinks();
// "<unknown built-in variable>" for an index outside the registered ones.
const char* BuiltinVariable_GetName(int32_t index);
// The registered records, by id, and their count; use BuiltinVariable_Get.
extern BuiltinVariableRecord BuiltinVariables[kMaxBuiltinVariables];
extern int32_t BuiltinVariableCount;
// The record of a registered index, else null.
inline const BuiltinVariableRecord* BuiltinVariable_Get(int32_t index) {
    return index >= 0 && index < BuiltinVariableCount ? &BuiltinVariables[index] : nullptr;
}
int32_t BuiltinVariable_Count();
// Shutdown: frees every record and the slot-flag array; names are no longer found.
void BuiltinVariable_FreeAll();
// Raised by every change that could give a name another slot or change the built-in variable
// table: what was built from the names and records before is stale once it moves.
uint32_t Variable_NamesGeneration();

// Global and instance variable counts of the game data in force.
extern int32_t GlobalVariableCount;
extern int32_t InstanceVariableCount;
// The local variable count the game data declares (0 where its format declares none); the load
// sets it after the name tables are made.
extern int32_t LocalVariableCount;

// Frees both name arrays and gives them room for the counts (which become the counts in force);
// starts a new, empty name-to-slot map.
void Variable_InitNameTables(int32_t globalCount, int32_t instanceCount);
// The load's resolution of a code name: a still open scope that names no user variable links a
// built-in one (BuiltinVariable_Link).
int32_t Variable_DefineName(const char* name, int32_t scope, int32_t index);
// Slot of the first global name equal to the text, or -1.
int32_t Variable_FindGlobalName(const char* name);
int32_t Variable_FindNameSlot(const char* name);
// The global object uses the global names while script objects are off; every other object the
// name-to-slot map. -1 when unknown.
int32_t Variable_FindSlot(const VxObjectBase* object, const char* name);
// As Variable_FindSlot, adding the name when it is missing; -1 only for a null name.
int32_t Variable_FindOrAddSlot(const VxObjectBase* object, const char* name);
// Ids from the flat name list, which keeps its names for the whole process.
int32_t Variable_FindOrAddName(const char* name);
// A built-in variable (linked, as the load resolves code names) before the flat name list.
int32_t Variable_FindIndex(const char* name);
// A text that stays valid until the table holding the name changes; never null.
const char* Variable_GetName(const char* codeName, int32_t scope, int32_t id);
// kind 0 global, 1 instance, 2 local, 3 any; a negative number when nothing matches.
int32_t Variable_ResolveName(const char* name, int32_t kind);
// Reads the code-locals section of the function chunk: u32 entry count, then per entry {u32 local
// count n, u32 code name offset, n x {u32 local index, u32 name offset}}; offsets count from the
// container's start. Reading stops at the first entry that does not fit; false then.
bool Variable_ReadCodeLocals(const uint8_t* section, size_t sectionSize, const uint8_t* container,
                             size_t containerSize);
// Slot flags: 10000 zero bytes.
void Variable_InitSlotKinds();
// 0 when id - 100000 lies outside the array.
uint8_t Variable_GetSlotKind(int32_t id);
void Variable_Finish();

// Engine-global row of the two name arrays: first capacity and grow step; the free also frees
// every name text, the name-to-slot map, the flat name list and the local-names table.
void Variable_CreateNameArrays();
void Variable_FreeNameArrays();
