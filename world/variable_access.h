// world/variable_access.h: variables read and written by id: on an instance, on a target, on the global object and its scope chain; the saved globals.
#pragma once

#include <cstdint>
#include <ctime>

struct RValue;
class CInstance;
class IBuffer;
class VxObjectBase;

// Attribute flags of a variable that an assignment creates; bit 1 (value 2) allows deletion.
constexpr uint32_t kNewVariableFlags = 7;
constexpr uint32_t kVariableFlagDeletable = 2;

// Set by the target reads when the target has no instance; the virtual machine tests it.
extern bool VariableTargetMissing;

// `out` is a live value (its old payload is released when it is written). Built-in ids call the
// variable's getter or setter; user ids read or write slot id - 100000 at the array index
// (0x80000000: the whole value). Ids that name no variable give false.
// An instance with no slots (or none at all) reads nothing (false) and writes nothing (true).
bool Variable_GetInstanceVar(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_SetInstanceVar(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* value);
// The same on any object base; built-in getters and setters see it as an instance only when it is one.
bool Variable_GetObjectVar(VxObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_SetObjectVar(VxObjectBase* object, int32_t id, int32_t arrayIndex, RValue* value);
// With script objects off the global object's slots are the global variables, numbered apart from
// the instance variables: an instance variable id used on it (self or other of a global script)
// gives the id of the global of that name, made when there is none, so the access cannot land on
// an unrelated global of the same number. Any other id, mode or format keeps its id.
int32_t Variable_GlobalObjectInstanceId(int32_t id);

// Targets: -3 the active instances, 0 .. 99999 an object's instances, 100000 and above an instance id.
// Reads take the first live instance and set VariableTargetMissing when there is none. Writes go to
// every live instance and give the last result; finding none is a fatal error.
bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* value);
// "<unknown_object>" when the target names no object.
const char* Variable_GetTargetObjectName(int32_t target);

// The global object's slots. An unset global whose name is a built-in function reads as a new
// function object bound to that routine (the caller's value then holds the only reference).
bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out);
// A new global gets flags 7; an existing one keeps its flags.
void Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value);
// Through the global scope chain (the global object alone while script objects are off).
bool Variable_GetOnScopeChain(int32_t id, int32_t arrayIndex, RValue* out);
void Variable_SetOnScopeChain(int32_t id, int32_t arrayIndex, RValue* value);
// False only for a variable that may not be deleted.
bool Variable_DeleteOnScopeChain(int32_t id, int32_t arrayIndex);

// Saved game: s32 global count, a value record per global, s32 slot-flag count, one s32 per flag.
void Variable_SaveGlobals(IBuffer* buffer);
// A saved global count other than the game's is the fatal error "Save game format has changed"
// and so is a section cut short; the globals are then left as they were and the result is false.
bool Variable_LoadGlobals(IBuffer* buffer);
// Reads the section as Variable_LoadGlobals does and changes nothing. Another global count is the
// same fatal error; a section cut short is refused without it.
bool Variable_CheckGlobals(IBuffer* buffer);

// Clock of the date variables: local time, or UTC once the time zone was set to UTC.
extern bool DateTimezoneUtc;
std::tm Date_Now();

// Registers the seven "variable_" built-ins (the miscellaneous family calls it).
// The variable built-ins, rows of the miscellaneous family.
void F_VariableGlobalExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGlobalGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGlobalSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableInstanceExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableInstanceGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableInstanceSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableInstanceGetNames(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
