// world/variable_builtins.cpp: the built-ins that reach variables by name: "variable_global_*" and "variable_instance_*".
#include <vector>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "core/variable_names.h"
#include "world/instance.h"
#include "world/instance_lookup.h"
#include "world/variable_access.h"

namespace {

// Releases what the result held before overwriting it, so a built-in can store false first and
// then true in the same result, as the two Exists built-ins do.
void SetBool(RValue* result, bool b) {
    RValue_FreeIfNeeded(result);
    result->real = b ? 1.0 : 0.0;
    result->flags = 0;
    result->kind = kKindBool;
}

// Reads start from this value because a lookup that finds nothing can leave its output as it was;
// the kind then still says unset.
RValue UnsetValue() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = kKindUnset;
    return v;
}

// A read that found nothing leaves an unset value: scripts see undefined.
void UnsetToUndefined(RValue* result) {
    if (result->Kind() == kKindUnset) RValue_SetUndefined(result);
}

// Built-in ids are split by one boundary: those below it belong to instances, and the by-name
// global built-ins do not act on them.
bool IsGlobalBuiltin(int32_t index) { return index >= BuiltinVariable_FirstGlobal; }

// True when the object's variable of that id holds a value.
bool HoldsValue(VxObjectBase* object, int32_t id) {
    RValue v = UnsetValue();
    Variable_GetObjectVar(object, id, kArrayWholeValue, &v);
    // Unset is the one kind that counts as absent, so a variable holding undefined exists. The
    // value read is this function's own and must be released before returning.
    const bool holds = v.Kind() != kKindUnset;
    RValue_FreeIfNeeded(&v);
    return holds;
}

}  // namespace

void F_VariableGlobalGet(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const char* name = Argument_GetString(args, 0);
    if (const int32_t builtin = BuiltinVariable_Find(name); builtin >= 0) {
        // A built-in name ends the lookup here even when it names an instance variable: the result
        // then stays as the caller left it, and no user global of that name is looked for.
        if (IsGlobalBuiltin(builtin)) Variable_GetObjectVar(GlobalScriptObject, builtin, kArrayWholeValue, result);
        return;
    }
    const int32_t slot = Variable_FindSlot(GlobalScriptObject, name);
    // Slots and ids differ by the base: slot 3 is read as id 100003. A name with no slot skips the
    // read, and the result becomes undefined if it was still unset.
    if (slot >= 0) Variable_GetGlobal(slot + kUserVariableIdBase, kArrayWholeValue, result);
    UnsetToUndefined(result);
}

void F_VariableGlobalSet(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    const char* name = Argument_GetString(args, 0);
    if (const int32_t builtin = BuiltinVariable_Find(name); builtin >= 0) {
        if (IsGlobalBuiltin(builtin)) Variable_SetObjectVar(GlobalScriptObject, builtin, kArrayWholeValue, &args[1]);
        return;
    }
    if (!GlobalScriptObject) return;
    const int32_t slot = Variable_FindOrAddSlot(GlobalScriptObject, name);
    // Setting creates a missing name: the lookup above gives it a slot, which this call fills. A
    // negative slot means there is nowhere to store, and the value is dropped.
    if (slot >= 0) Variable_SetGlobal(slot + kUserVariableIdBase, kArrayWholeValue, &args[1]);
}

void F_VariableGlobalExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    if (argc < 1) return;
    const char* name = Argument_GetString(args, 0);
    if (const int32_t builtin = BuiltinVariable_Find(name); builtin >= 0) {
        // An instance variable has no value on the global object.
        if (IsGlobalBuiltin(builtin)) SetBool(result, HoldsValue(GlobalScriptObject, builtin));
        return;
    }
    const int32_t slot = Variable_FindSlot(GlobalScriptObject, name);
    if (slot >= 0 && GlobalScriptObject) SetBool(result, HoldsValue(GlobalScriptObject, slot + kUserVariableIdBase));
}

void F_VariableInstanceGet(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    CInstance* instance = Instance_FindById(Argument_GetInt32(args, 0));
    const char* name = Argument_GetString(args, 1);
    if (!instance) return;
    int32_t id = BuiltinVariable_Find(name);
    if (id < 0) {
        // This lookup does not add the name, so reading an unknown variable makes no new slot and
        // leaves the result untouched.
        const int32_t slot = Variable_FindSlot(instance, name);
        if (slot < 0) return;
        id = slot + kUserVariableIdBase;
    }
    Variable_GetInstanceVar(instance, id, kArrayWholeValue, result);
    UnsetToUndefined(result);
}

void F_VariableInstanceSet(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    CInstance* instance = Instance_FindById(Argument_GetInt32(args, 0));
    const char* name = Argument_GetString(args, 1);
    if (!instance) return;
    int32_t id = BuiltinVariable_Find(name);
    if (id < 0) {
        const int32_t slot = Variable_FindOrAddSlot(instance, name);
        if (slot < 0) return;
        id = slot + kUserVariableIdBase;
    }
    Variable_SetInstanceVar(instance, id, kArrayWholeValue, &args[2]);
}

void F_VariableInstanceExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetBool(result, false);
    if (argc < 2) return;
    const int32_t target = Argument_GetInt32(args, 0);
    const char* name = Argument_GetString(args, 1);
    // Instances share one name-to-slot map, so the name resolves the same way for each of them.
    int32_t id = BuiltinVariable_Find(name);
    if (id < 0) {
        const int32_t slot = Variable_FindNameSlot(name);
        if (slot < 0) return;
        id = slot + kUserVariableIdBase;
    }
    InstanceIterator it;
    for (it.Begin(target, self, other); CInstance* instance = it.Current(); it.Next()) {
        // Instances marked for destruction or deactivated are passed over. The first remaining one
        // that holds the variable settles the answer, so one holder among many gives true.
        if (instance->markedDestroyed || instance->deactivated) continue;
        if (HoldsValue(instance, id)) {
            SetBool(result, true);
            return;
        }
    }
}

void F_VariableInstanceGetNames(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    std::vector<RealOrText> names;
    CInstance* instance = argc >= 1 ? Instance_FindById(Argument_GetInt32(args, 0)) : nullptr;
    // An unknown id, no argument or an instance without a map falls through with no names, which
    // gives an empty array.
    if (instance && instance->varMap) {
        int32_t cursor = -1, slot = 0;
        while (RValue** cell = instance->varMap->Next(&cursor, &slot)) {
            // A cell can stay in the map with no value, and internal slots are not meant for
            // scripts; neither is listed.
            if ((*cell)->Kind() == kKindUnset || Object_IsInternalSlot(slot)) continue;
            names.push_back({0.0, Variable_GetName(nullptr, kVariableScopeInstance, slot + kUserVariableIdBase)});
        }
    }
    RValue_FreeIfNeeded(result);
    RValue_SetValueArray(result, int(names.size()), names.data());
    result->flags = 0;
}
