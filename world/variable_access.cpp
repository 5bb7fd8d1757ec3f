// world/variable_access.cpp: variable reads and writes by id on instances, targets and the global object; the saved globals.
#include "world/variable_access.h"

#include <algorithm>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/current_object_stack.h"
#include "core/engine_globals.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/script_object_services.h"
#include "core/shared_array.h"
#include "core/variable_names.h"
#include "library/buffers/buffer.h"
#include "world/instance.h"
#include "world/instance_lookup.h"
#include "world/object_names.h"
#include "library/value_record.h"

bool VariableTargetMissing = false;
bool DateTimezoneUtc = false;

namespace {

constexpr const char* kUnknownObject = "<unknown_object>";
constexpr const char* kSaveFormatChanged = "Save game format has changed";
// Every value record and every saved flag starts with a 4-byte item of its own.
constexpr int32_t kMinItemBytes = 4;

bool IsBuiltinId(int32_t id) { return static_cast<uint32_t>(id) < static_cast<uint32_t>(kBuiltinVariableIdLimit); }

bool IsLive(const CInstance* instance) { return instance && !instance->markedDestroyed && !instance->deactivated; }

// Built-in getters and setters receive an instance, or null for any other object base.
CInstance* AsInstance(VxObjectBase* object) {
    return object && object->objectKind == kObjectKindInstance ? static_cast<CInstance*>(object) : nullptr;
}

bool CallGetter(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* out) {
    const BuiltinVariableRecord* r = BuiltinVariable_Get(id);
    return r && r->getter && r->getter(instance, arrayIndex, out);
}

bool CallSetter(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* value) {
    const BuiltinVariableRecord* r = BuiltinVariable_Get(id);
    return r && r->settable && r->setter(instance, arrayIndex, value);
}

bool ReadUserSlot(VxObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out) {
    if (id < kUserVariableIdBase || !object || object->slotCount == 0) return false;
    return RValue_ArrayGet(out, object->GetSlot(id - kUserVariableIdBase), arrayIndex);
}

// The slot keeps its attribute flags, or takes those of a new variable: a value's own flags are
// not the variable's, and a variable stored with none could never be written as a property again.
bool WriteUserSlot(VxObjectBase* object, int32_t id, int32_t arrayIndex, RValue* value) {
    if (id < kUserVariableIdBase) return false;
    if (!object || object->slotCount == 0) return true;
    RValue* cell = object->GetSlot(id - kUserVariableIdBase);
    const uint32_t flags = cell->Kind() == kKindUnset ? kNewVariableFlags : cell->flags;
    RValue_SetIndexed(cell, value, arrayIndex);
    cell->flags = flags;
    return true;
}

// The store of an assignment to a global-scope variable: the slot keeps its attribute flags, or
// takes those of a new variable.
void StoreKeepingFlags(VxObjectBase* object, int32_t slot, int32_t arrayIndex, RValue* value) {
    CurrentObjectStack_Push(object);
    RValue* cell = object->GetSlot(slot);
    const uint32_t flags = cell->Kind() == kKindUnset ? kNewVariableFlags : cell->flags;
    RValue_SetIndexed(cell, value, arrayIndex);
    cell->flags = flags;
    CurrentObjectStack_Pop();
}

// The set slot of the first object of the global scope chain that has it, or null.
VxObjectBase* FirstChainObjectHolding(int32_t slot) {
    for (VxObjectBase* object = GlobalScriptObject; object; object = object->scopeNext) {
        if (object->slotCount != 0 && object->GetSlot(slot)->Kind() != kKindUnset) return object;
    }
    return nullptr;
}

void SetBuiltinFunctionRef(RValue* out, BuiltinRoutine routine) {
    RValue_FreeIfNeeded(out);
    RValue_NewScriptRef(out);
    static_cast<CScriptRef*>(out->obj)->routine = routine;
}

// Bytes a reader may still consume; a wrap buffer reads on past its end, but not more than once round.
int64_t BytesPresent(const IBuffer* buffer) {
    return buffer->type == buffer_wrap ? buffer->size : std::max(buffer->size - buffer->position, 0);
}

}  // namespace

// ---- Access by id ---------------------------------------------------------------------------------

bool Variable_GetInstanceVar(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* out) {
    if (IsBuiltinId(id)) return CallGetter(instance, id, arrayIndex, out);
    return ReadUserSlot(instance, id, arrayIndex, out);
}

bool Variable_SetInstanceVar(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* value) {
    if (IsBuiltinId(id)) return CallSetter(instance, id, arrayIndex, value);
    return WriteUserSlot(instance, id, arrayIndex, value);
}

bool Variable_GetObjectVar(VxObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out) {
    if (IsBuiltinId(id)) return CallGetter(AsInstance(object), id, arrayIndex, out);
    return ReadUserSlot(object, id, arrayIndex, out);
}

bool Variable_SetObjectVar(VxObjectBase* object, int32_t id, int32_t arrayIndex, RValue* value) {
    if (IsBuiltinId(id)) return CallSetter(AsInstance(object), id, arrayIndex, value);
    return WriteUserSlot(object, id, arrayIndex, value);
}

int32_t Variable_GlobalObjectInstanceId(int32_t id) {
    // The older format has one name space: its ids never meet.
    if (ScriptObjectsEnabled || !NewerBytecodeFormat || id < kUserVariableIdBase || !GlobalScriptObject) return id;
    const int32_t slot = Variable_FindOrAddSlot(GlobalScriptObject, Variable_GetName(nullptr, kVariableScopeInstance, id));
    return slot < 0 ? id : slot + kUserVariableIdBase;
}

// ---- Targets --------------------------------------------------------------------------------------

bool Variable_GetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out) {
    VariableTargetMissing = false;
    if (target > 99999) {
        // A deactivated instance named by its id is still read.
        CInstance* instance = Instance_FindById(target);
        if (instance && !instance->markedDestroyed) return Variable_GetInstanceVar(instance, id, arrayIndex, out);
    } else if (target == -3 || target >= 0) {
        InstanceIterator it;
        for (it.Begin(target, nullptr, nullptr); CInstance* instance = it.Current(); it.Next()) {
            if (IsLive(instance)) return Variable_GetInstanceVar(instance, id, arrayIndex, out);
        }
    }
    VariableTargetMissing = true;
    return false;
}

bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* value) {
    bool result = false;
    bool wrote = false;
    if (target > 99999) {
        CInstance* instance = Instance_FindById(target);
        if (instance && !instance->markedDestroyed) {
            result = Variable_SetInstanceVar(instance, id, arrayIndex, value);
            wrote = true;
        }
    } else if (target == -3 || target >= 0) {
        InstanceIterator it;
        for (it.Begin(target, nullptr, nullptr); CInstance* instance = it.Current(); it.Next()) {
            if (!IsLive(instance)) continue;
            result = Variable_SetInstanceVar(instance, id, arrayIndex, value);
            wrote = true;
        }
    } else {
        return false;
    }
    if (!wrote) {
        if (target >= 0 && target <= 99999) {
            const char* name = InstanceLookup_ObjectExists(target) ? Object_GetName(target) : "(null)";
            Error_Fatal("Unable to find any instance for object index '%d' name '%s'", target, name);
        } else {
            Error_Fatal("Unable to find any instance for object index '%d'", target);
        }
    }
    return result;
}

const char* Variable_GetTargetObjectName(int32_t target) {
    if (target == -3) {
        InstanceIterator it;
        for (it.Begin(target, nullptr, nullptr); CInstance* instance = it.Current(); it.Next()) {
            if (IsLive(instance)) return Object_GetName(instance->object_index);
        }
        VariableTargetMissing = true;
        return kUnknownObject;
    }
    if (target >= 0 && target <= 99999) return Object_GetName(target);
    if (target > 99999) {
        CInstance* instance = Instance_FindById(target);
        if (instance && !instance->markedDestroyed) return Object_GetName(instance->object_index);
    }
    return kUnknownObject;
}

// ---- The global object and the scope chain --------------------------------------------------------

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out) {
    VxObjectBase* global = GlobalScriptObject;
    if (!global || id < kUserVariableIdBase) return false;
    const bool found = RValue_ArrayGet(out, global->GetSlot(id - kUserVariableIdBase), arrayIndex);
    if (out->Kind() != kKindUnset) return found;
    // Only built-ins have a routine to bind; scripts and extension functions leave the value unset.
    int function = -1;
    if (Builtin_ResolveName(Variable_GetName(nullptr, kVariableScopeGlobal, id), &function) && function >= 0 &&
        function < kScriptIdBase) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = 0, flag = 0;
        Builtin_GetInfo(function, &name, &routine, &argc, &flag);
        SetBuiltinFunctionRef(out, routine);
        return true;
    }
    return found;
}

void Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value) {
    if (!GlobalScriptObject || id < kUserVariableIdBase) return;
    StoreKeepingFlags(GlobalScriptObject, id - kUserVariableIdBase, arrayIndex, value);
}

namespace {

bool IsAccessorPair(const RValue* v) {
    return v->Kind() == kKindObject && v->obj && v->obj->objectKind == kObjectKindAccessor;
}

}  // namespace

bool Variable_GetOnScopeChain(int32_t id, int32_t arrayIndex, RValue* out) {
    RValue_AssignUndefined(out);
    out->kind = kKindUnset;
    if (id < kUserVariableIdBase) return false;
    VxObjectBase* holder = FirstChainObjectHolding(id - kUserVariableIdBase);
    if (!holder) return false;
    RValue* cell = holder->GetSlot(id - kUserVariableIdBase);
    if (IsAccessorPair(cell) && ScriptObject_Hooks.callGetter) {
        out->kind = kKindUnset;
        ScriptObject_Hooks.callGetter(holder, out, cell);
        if (out->Kind() == kKindUnset) RValue_SetUndefined(out);
        return true;
    }
    RValue_ArrayGet(out, cell, arrayIndex);
    return out->Kind() != kKindUnset;
}

void Variable_SetOnScopeChain(int32_t id, int32_t arrayIndex, RValue* value) {
    if (id < kUserVariableIdBase) return;
    VxObjectBase* holder = FirstChainObjectHolding(id - kUserVariableIdBase);
    if (!holder) holder = GlobalScriptObject;
    if (!holder) return;
    const RValue* cell = holder->GetSlot(id - kUserVariableIdBase);
    if (IsAccessorPair(cell) && ScriptObject_Hooks.callSetter) {
        ScriptObject_Hooks.callSetter(holder, value, cell);
        return;
    }
    StoreKeepingFlags(holder, id - kUserVariableIdBase, arrayIndex, value);
}

bool Variable_DeleteOnScopeChain(int32_t id, int32_t /*arrayIndex*/) {
    if (id < kUserVariableIdBase) return true;
    VxObjectBase* holder = FirstChainObjectHolding(id - kUserVariableIdBase);
    if (!holder) return true;
    RValue* cell = holder->GetSlot(id - kUserVariableIdBase);
    if (!(cell->flags & kVariableFlagDeletable)) return false;
    CurrentObjectStack_Push(holder);
    RValue_FreeIfNeeded(cell);
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = kKindUnset;
    CurrentObjectStack_Pop();
    return true;
}

// ---- Saved globals --------------------------------------------------------------------------------

void Variable_SaveGlobals(IBuffer* buffer) {
    buffer->WriteInt32(GlobalVariableCount);
    RValue unset;
    unset.v64 = 0;
    unset.flags = 0;
    unset.kind = kKindUnset;
    for (int32_t s = 0; s < GlobalVariableCount; ++s) {
        const RValue* value = GlobalScriptObject ? GlobalScriptObject->GetSlot(s) : &unset;
        ValueRecord_Write(*value, buffer);
    }
    buffer->WriteInt32(VariableSlotFlags.length);
    for (int32_t i = 0; i < VariableSlotFlags.length; ++i) buffer->WriteInt32(VariableSlotFlags.storage[i]);
}

namespace {

// The saved values and slot flags, read whole; null values when the section is refused (the fatal
// error is then reported). The caller frees the values block.
struct SavedGlobals {
    RValue* values = nullptr;
    int32_t count = 0;
};

// With shortFatal clear, a section cut short is refused without the fatal error: the saved-game
// check reports that itself.
bool ReadSavedGlobals(IBuffer* buffer, SavedGlobals* out, bool shortFatal) {
    const int32_t count = buffer->ReadInt32();
    // Records of another shape must not reach the globals, so a mismatch stops the load here.
    const bool mismatch = count != GlobalVariableCount;
    if (mismatch || int64_t(count) > BytesPresent(buffer) / kMinItemBytes) {
        if (mismatch || shortFatal) Error_Fatal("%s", kSaveFormatChanged);
        return false;
    }
    if (!GlobalScriptObject) return false;

    auto* values = static_cast<RValue*>(
        MemoryManager_Alloc(sizeof(RValue) * size_t(std::max(count, 1)), __FILE__, __LINE__, true));
    int32_t read = 0;
    for (; read < count; ++read) {
        if (BytesPresent(buffer) < kMinItemBytes) break;
        values[read].flags = 0;
        ValueRecord_Read(&values[read], buffer);
    }
    if (read < count) {
        for (int32_t i = 0; i < read; ++i) RValue_FreeIfNeeded(&values[i]);
        MemoryManager_Free(values);
        if (shortFatal) Error_Fatal("%s", kSaveFormatChanged);
        return false;
    }
    out->values = values;
    out->count = count;
    return true;
}

// The slot flags: a count cut to what the bytes left can hold, then one s32 each; applied when asked.
void ReadSlotFlags(IBuffer* buffer, bool apply) {
    const int32_t savedFlagCount = buffer->ReadInt32();
    const int32_t flagCount = int32_t(std::clamp<int64_t>(savedFlagCount, 0, BytesPresent(buffer) / kMinItemBytes));
    if (apply) {
        VariableSlotFlags.Free();
        if (flagCount > 0) VariableSlotFlags.SetLength(flagCount);
    }
    for (int32_t i = 0; i < flagCount; ++i) {
        buffer->Read(buffer_s32, &buffer->scratch);
        if (apply) VariableSlotFlags.storage[i] = Argument_GetBool(&buffer->scratch, 0) ? 1 : 0;
    }
    RValue_AssignUndefined(&buffer->scratch);
}

}  // namespace

bool Variable_LoadGlobals(IBuffer* buffer) {
    // Read everything first: a section cut short leaves the globals as they were.
    SavedGlobals saved;
    if (!ReadSavedGlobals(buffer, &saved, true)) return false;
    RValue* values = saved.values;
    for (int32_t s = 0; s < saved.count; ++s) {
        RValue* cell = GlobalScriptObject->GetSlot(s);
        RValue_FreeIfNeeded(cell);
        *cell = values[s];
        // The array record names the value that owns it: that is the cell now.
        if (cell->Kind() == kKindArray && cell->arr && cell->arr->owner == &values[s]) cell->arr->owner = cell;
    }
    MemoryManager_Free(values);
    ReadSlotFlags(buffer, true);
    return true;
}

bool Variable_CheckGlobals(IBuffer* buffer) {
    SavedGlobals saved;
    if (!ReadSavedGlobals(buffer, &saved, false)) return false;
    for (int32_t s = 0; s < saved.count; ++s) RValue_FreeIfNeeded(&saved.values[s]);
    MemoryManager_Free(saved.values);
    ReadSlotFlags(buffer, false);
    return true;
}

std::tm Date_Now() {
    const std::time_t now = std::time(nullptr);
    std::tm out{};
    if (DateTimezoneUtc) {
        gmtime_r(&now, &out);
    } else {
        localtime_r(&now, &out);
    }
    return out;
}
