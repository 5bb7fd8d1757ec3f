// vm/vm_push_pop.cpp: the handlers that move data between the VM stack and variables of every scope, immediates and strings.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/current_object_stack.h"
#include "core/object_base.h"
#include "core/script.h"
#include "core/script_object_services.h"
#include "core/shared_array.h"
#include "core/variable_names.h"
#include "resources/game_data.h"
#include "world/instance.h"
#include "world/object_names.h"
#include "world/variable_access.h"
#include "vm/vm_constants.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"
#include "vm/vm_fast_ops.h"
#include "vm/vm_frames.h"

VMConstantStrings VM_Constants;

namespace {

bool IsInstance(const CInstance* self) { return self && self->objectKind == kObjectKindInstance; }

struct VariableRef {
    int32_t scope;
    int32_t id;
    int32_t index;
    uint32_t bits;
};

// Pops the array index and the scope the reference asks for; false after an error.
bool DecodeRef(uint32_t word, const uint8_t* operand, uint8_t** sp, VMExec* ctx, VariableRef* out, const char* who) {
    out->scope = VM_Field16(word);
    out->id = -1;
    out->index = kVMNoArrayIndex;
    out->bits = 0;
    if (!(word & kVMOperandBit)) {
        VM_MakeLocalsOnDemand(ctx, out->scope, out->id);
        return true;
    }
    const uint32_t ref = uint32_t(VM_ReadInt32(operand));
    out->bits = ref;
    if (!(ref & kRefScalar)) {
        if (!VM_CheckPop(ctx, *sp, 4, who)) return false;
        out->index = VM_ReadInt32(*sp);
        *sp += 4;
    }
    if (!(ref & kRefScopeInField)) {
        if (!VM_CheckPop(ctx, *sp, 4, who)) return false;
        out->scope = VM_ReadInt32(*sp);
        *sp += 4;
        // The load's stack check counts object operands only for scopes in the instruction.
        if (out->scope == kVMScopeStackObject || out->scope == kVMScopeStackObjectKey) {
            VM_Fail(ctx, "%s :: Execution Error - object scope %d must be given in the instruction", who, out->scope);
            return false;
        }
    }
    if (ref & kRefInstanceScope) out->scope += 100000;
    out->id = int32_t(ref & kRefIdMask);
    if (!(ref & kRefScopeInField)) VM_MakeLocalsOnDemand(ctx, out->scope, out->id);
    return true;
}

bool IsGlobalSlot(int32_t id) { return id >= kUserVariableIdBase && Variable_GetSlotKind(id) != 0; }

// The scope a variable's name is looked up under.
int32_t NameScope(int32_t scope, int32_t id) {
    switch (scope) {
        case kVMScopeGlobal:
        case kVMScopeGlobalChain:
            return kVariableScopeGlobal;
        case kVMScopeLocal:
            return kVariableScopeLocal;
        case kVMScopeBuiltin:
        case kVMScopeLocalOrSelf:
            return IsGlobalSlot(id) ? kVariableScopeGlobal : kVariableScopeInstance;
        default:
            return kVariableScopeInstance;
    }
}

const char* VariableName(const VMExec* ctx, int32_t scope, int32_t id) {
    if (scope == kVMScopeArgument) {
        static char argument[32];
        std::snprintf(argument, sizeof argument, "argument%d", id & 0xFF);
        return argument;
    }
    return Variable_GetName(VM_CodeName(ctx), NameScope(scope, id), id);
}

const char* TargetName(const VMExec* ctx, int32_t scope) {
    switch (scope) {
        case kVMScopeSelf:
            return IsInstance(ctx->self) ? Object_GetName(ctx->self->object_index) : "<unknown_object>";
        case kVMScopeOther:
            return IsInstance(ctx->other) ? Object_GetName(ctx->other->object_index) : "<unknown_object>";
        case kVMScopeGlobal:
            return "global";
        case kVMScopeLocal:
            return "local";
        default:
            return Variable_GetTargetObjectName(scope);
    }
}

// A code's local count is 16 bits, so no local a code names lies past this slot; a reference that
// does (one the load left unpatched) names nothing, rather than growing the slots that far.
constexpr int32_t kMaxLocalSlot = 0xFFFF;

// Slot k of a scope object (locals and the scopes that enclose them); null past the last the game's
// code can name.
RValue* ScopeSlot(VxObjectBase* scope, int32_t k) {
    if (scope->slots && k < scope->slotCapacity) return &scope->slots[k];
    if (k > kMaxLocalSlot) return nullptr;
    if (k >= VM_DeclaredLocalSlots()) return nullptr;
    const VMExec* ctx = VM_CurrentContext;
    if (scope->slots && ctx && !VM_LocalsFitBudget(ctx->depth + 1, int64_t(k) + 1)) {
        VM_ReportStackOverflow(VM_CodeName(ctx));
        return nullptr;
    }
    return scope->GetSlot(k);
}

RValue* LocalSlot(const VMExec* ctx, int32_t id) {
    VxObjectBase* locals = ctx->locals;
    if (!locals || id < kUserVariableIdBase) return nullptr;
    return ScopeSlot(locals, id - kUserVariableIdBase);
}

// The executing call's argument k, or null past the arguments it was given.
RValue* ArgumentSlot(int32_t k) {
    if (!ScriptArguments.values || k < 0 || k >= ScriptArguments.count) return nullptr;
    return &ScriptArguments.values[k];
}

// Argument k of the call n scopes out: that scope's slot 0 holds its "Arguments" object, whose
// internal slot is the backing store. Null when a link is missing.
RValue* EnclosingArgumentSlot(const VMExec* ctx, int32_t id) {
    VxObjectBase* scope = ctx->locals;
    for (int32_t n = (id >> 8) & 0xFF; n > 0 && scope; --n) scope = scope->scopeNext;
    if (!scope) return nullptr;
    const RValue* arguments = scope->GetSlot(0);
    if (arguments->Kind() != kKindObject || !arguments->obj) return nullptr;
    const RValue* store = arguments->obj->GetSlot(kObjectSlotInternal1);
    if (store->Kind() != kKindObject || !store->obj) return nullptr;
    return store->obj->GetSlot(id & 0xFF);
}

// Self and other may be the global object or a script object: the object forms hand built-in
// variables no instance then.
int32_t SelfVariableId(const CInstance* instance, int32_t id) {
    return instance == static_cast<const VxObjectBase*>(GlobalScriptObject) ? Variable_GlobalObjectInstanceId(id) : id;
}

bool ReadSelfOrOther(CInstance* instance, const VariableRef& r, RValue* out) {
    if (!instance) {
        VariableTargetMissing = true;
        return false;
    }
    return Variable_GetObjectVar(instance, SelfVariableId(instance, r.id), r.index, out);
}

bool ReadByScope(VMExec* ctx, const VariableRef& r, RValue* out) {
    switch (r.scope) {
        case kVMScopeSelf:
            return ReadSelfOrOther(ctx->self, r, out);
        case kVMScopeOther:
            return ReadSelfOrOther(ctx->other, r, out);
        case kVMScopeNoone:
            VariableTargetMissing = true;
            return false;
        case kVMScopeGlobal:
            return Variable_GetGlobal(r.id, r.index, out);
        case kVMScopeBuiltin:
            if (IsGlobalSlot(r.id)) return Variable_GetGlobal(r.id, r.index, out);
            return ReadSelfOrOther(ctx->self, r, out);
        case kVMScopeLocal: {
            RValue* slot = LocalSlot(ctx, r.id);
            return slot && RValue_ArrayGet(out, slot, r.index);
        }
        case kVMScopeLocalOrSelf: {
            RValue* slot = LocalSlot(ctx, r.id);
            if (slot && RValue_ArrayGet(out, slot, r.index) && out->Kind() != kKindUnset) return true;
            if (IsGlobalSlot(r.id)) return Variable_GetGlobal(r.id, r.index, out);
            return ReadSelfOrOther(ctx->self, r, out);
        }
        case kVMScopeGlobalChain:
            return Variable_GetOnScopeChain(r.id, r.index, out);
        case kVMScopeEnclosing:
            for (VxObjectBase* scope = ctx->locals; scope && r.id >= kUserVariableIdBase; scope = scope->scopeNext) {
                RValue* slot = ScopeSlot(scope, r.id - kUserVariableIdBase);
                if (slot && slot->Kind() != kKindUnset) return RValue_ArrayGet(out, slot, r.index);
            }
            return true;
        case kVMScopeArgument: {
            RValue* argument = (r.id & 0xFF00) ? EnclosingArgumentSlot(ctx, r.id) : ArgumentSlot(r.id & 0xFF);
            return !argument || RValue_ArrayGet(out, argument, r.index);
        }
        case kVMScopeUnresolved:
        case kVMScopeStackObject:
        case kVMScopeStackObjectKey:
            return true;
        default:
            return Variable_GetOnTarget(r.scope, r.id, r.index, out);
    }
}

uint8_t* PushCopy(uint8_t* sp, VMExec* ctx, const RValue* slot);

// A plain read of a set local or argument is a copy of its slot; everything else takes the general way.
const RValue* DirectSlot(uint32_t word, const uint8_t* operand, const VMExec* ctx) {
    if (!(word & kVMOperandBit)) return nullptr;
    const uint32_t ref = uint32_t(VM_ReadInt32(operand));
    if ((ref & (kRefScalar | kRefScopeInField | kRefInstanceScope)) != (kRefScalar | kRefScopeInField)) return nullptr;
    const int32_t id = int32_t(ref & kRefIdMask);
    const RValue* slot = nullptr;
    switch (VM_Field16(word)) {
        case kVMScopeLocal: slot = LocalSlot(ctx, id); break;
        case kVMScopeArgument: slot = (id & 0xFF00) ? nullptr : ArgumentSlot(id & 0xFF); break;
        default: return nullptr;
    }
    return slot && slot->Kind() != kKindUnset ? slot : nullptr;
}

bool IsObjectScope(int32_t scope) { return scope == kVMScopeStackObject || scope == kVMScopeStackObjectKey; }

// Takes the object (and, for scope -10, the key below it) off the stack; false after an error.
bool TakeObjectScope(VMExec* ctx, uint8_t** sp, const VariableRef& r, RValue* object, RValue* key, const char* who) {
    RValue_SetUndefined(key);
    const int64_t bytes = r.scope == kVMScopeStackObjectKey ? 32 : 16;
    if (!VM_CheckPop(ctx, *sp, bytes, who)) return false;
    *object = VM_ReadValue(*sp);
    if (bytes == 32) *key = VM_ReadValue(*sp + 16);
    *sp += bytes;
    return true;
}

ObjectScopeAccess MakeAccess(const VMExec* ctx, const VariableRef& r, RValue* object, RValue* key) {
    ObjectScopeAccess a;
    a.scope = r.scope;
    a.id = r.id;
    a.slot = -1;
    a.name = r.id >= 0 ? VariableName(ctx, r.scope, r.id) : "";
    if (r.id >= kUserVariableIdBase) {
        a.slot = r.id - kUserVariableIdBase;
    } else if (r.id >= 0) {
        // A built-in variable's name is the property's name.
        a.slot = Variable_FindNameSlot(a.name);
    }
    a.arrayIndex = r.index;
    a.target = TargetName(ctx, r.scope);
    a.object = object;
    a.key = key;
    return a;
}

uint8_t* ReadObjectScope(uint8_t* sp, VMExec* ctx, const VariableRef& r) {
    RValue object, key;
    if (!TakeObjectScope(ctx, &sp, r, &object, &key, "Push")) return sp;
    if (!ScriptObjectsEnabled || !ScriptObject_Hooks.readObjectScope) {
        // Every pop of the instruction is done, as the release of a run stopped inside it expects.
        RValue_FreeIfNeeded(&object);
        RValue_FreeIfNeeded(&key);
        VM_Fail(ctx, "Push :: Execution Error - object scope %d needs script objects", r.scope);
        return sp;
    }
    const ObjectScopeAccess access = MakeAccess(ctx, r, &object, &key);
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = kKindUnset;
    CurrentObjectStack_Push(nullptr);
    ScriptObject_Hooks.readObjectScope(&access, &result);
    CurrentObjectStack_Pop();
    RValue_FreeIfNeeded(&object);
    RValue_FreeIfNeeded(&key);
    sp -= 16;
    VM_WriteValue(sp, result);
    return sp;
}

// The errors of a read that gave `result` (ok: the scope's read succeeded), as the handler reports them.
void ReportRead(VMExec* ctx, const VariableRef& r, const RValue& result, bool ok);

// A variable's value pushed as every read takes it: `read(&result)` under no current object, with
// the target and bounds flags cleared before it, and its errors reported after.
template <typename Read>
uint8_t* PushRead(uint8_t* sp, VMExec* ctx, const VariableRef& r, Read&& read) {
    CurrentObjectStack_Push(nullptr);
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = kKindUnset;
    VariableTargetMissing = false;
    ArrayBounds.failed = false;
    const bool ok = read(&result);
    CurrentObjectStack_Pop();
    sp -= 16;
    VM_WriteValue(sp, result);
    if (__builtin_expect(!ok || result.Kind() == kKindUnset, 0)) ReportRead(ctx, r, result, ok);
    return sp;
}

uint8_t* ReadVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    if (const RValue* slot = DirectSlot(word, operand, ctx)) return PushCopy(sp, ctx, slot);
    VariableRef r;
    if (!DecodeRef(word, operand, &sp, ctx, &r, "Push")) return sp;
    if (IsObjectScope(r.scope)) return ReadObjectScope(sp, ctx, r);
    if (!VM_CheckPush(ctx, sp, 16, "Push")) return sp;
    return PushRead(sp, ctx, r, [&](RValue* out) { return ReadByScope(ctx, r, out); });
}

void ReportRead(VMExec* ctx, const VariableRef& r, const RValue& result, bool ok) {
    if (result.Kind() == kKindUnset && !ScriptObjectsEnabled) {
        VM_Fail(ctx, "Variable %s.%s(%d, %d) not set before reading it.", TargetName(ctx, r.scope),
                VariableName(ctx, r.scope, r.id), r.id, r.index);
    } else if (!ok) {
        if (ArrayBounds.failed) {
            VM_Fail(ctx, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                    ArrayBounds.row, ArrayBounds.column, ArrayBounds.rowCount, ArrayBounds.rowLength, r.scope,
                    VariableName(ctx, r.scope, r.id), r.id, r.index);
        } else if (VariableTargetMissing) {
            VM_Fail(ctx, "Unable to find any instance for object index '%d' name '%s'", r.scope, TargetName(ctx, r.scope));
        } else {
            VM_Fail(ctx, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", r.scope, VariableName(ctx, r.scope, r.id),
                    r.id, r.index);
        }
    }
}

// A new string from the texts of the debugger expression being evaluated, which .ds indexes
// whatever block it is in; an index outside them, or no expression, is the run's error.
SharedString* DebugStringEntry(int32_t index, VMExec* ctx) {
    if (!VM_DebugStrings || index < 0 || size_t(index) >= VM_DebugStrings->size()) {
        VM_Fail(ctx, "Push :: Execution Error - string index %d is out of range", index);
        return nullptr;
    }
    const std::string& text = (*VM_DebugStrings)[size_t(index)];
    return SharedString::Create(text.c_str(), uint32_t(text.size()));
}

void ReleaseConstants() {
    for (int32_t i = 0; i < VM_Constants.count; ++i) SharedString::ReleaseChecked(VM_Constants.items[i]);
    MemoryManager_Free(VM_Constants.items);
    VM_Constants = {};
}

// The table's entry for a constant, made for the block that is loaded now; null where the table
// has none (the entry's offset lies past the block, which the text's read then refuses).
SharedString** ConstantSlot(int32_t index) {
    if (VM_Constants.generation != GameData.generation || !VM_Constants.items) {
        ReleaseConstants();
        const uint8_t* entries = GameData.stringEntries;
        int64_t room = GameData_ContainsPointer(entries) ? (GameData.end - entries) / 4 : 0;
        room = std::min<int64_t>(room, GameData.stringCount);
        if (room <= 0) return nullptr;
        VM_Constants.items = static_cast<SharedString**>(MEM_ALLOC_CLEAR(sizeof(SharedString*) * size_t(room)));
        VM_Constants.count = int32_t(room);
        VM_Constants.generation = GameData.generation;
    }
    return index < VM_Constants.count ? &VM_Constants.items[index] : nullptr;
}

// The game data's string table entry (a reference the caller owns); null for entry 0 or one outside the block.
SharedString* StringTableEntry(int32_t index, VMExec* ctx) {
    // The debugger's own code carries its texts; game code it calls keeps the game's.
    if (__builtin_expect(VM_DebugStrings != nullptr, 0) && ctx->buffer == VM_DebugStringsCode) return DebugStringEntry(index, ctx);
    if (!GameData.stringEntries || index < 0 || index >= GameData.stringCount) {
        VM_Fail(ctx, "Push :: Execution Error - string index %d is out of range", index);
        return nullptr;
    }
    // A constant made already was read and checked when it was made, in this same block.
    SharedString** slot = ConstantSlot(index);
    if (slot && *slot) {
        ++(*slot)->refCount;
        return *slot;
    }
    bool inside = true;
    uint32_t length = 0;
    const char* text = VM_StringTableText(index, &length, &inside);
    if (!inside) {
        VM_Fail(ctx, "Push :: Execution Error - string %d lies outside the game data", index);
        return nullptr;
    }
    if (!text) return nullptr;
    if (!slot) return SharedString::Create(text, length);
    *slot = SharedString::Create(text, length);
    ++(*slot)->refCount;
    return *slot;
}

}  // namespace

void VM_ReleaseConstantStrings() { ReleaseConstants(); }

const char* VM_StringTableText(int32_t index, uint32_t* length, bool* inside) {
    *length = 0;
    *inside = true;
    if (!GameData.stringEntries || index < 0 || index >= GameData.stringCount) return nullptr;
    const ChunkView view = GameData_ChunkView(GameData.base, GameData.size);
    uint32_t at = 0;
    std::memcpy(&at, GameData.stringEntries + 4 * size_t(index), 4);
    if (at == 0) return nullptr;
    const uint8_t* text = view.At(uint64_t(at) + 4, 0);
    if (!view.ReadU32(at, length) || !text || !view.At(uint64_t(at) + 4, *length)) {
        *length = 0;
        *inside = false;
        return nullptr;
    }
    return reinterpret_cast<const char*>(text);
}

uint8_t* Push(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    const int type = VM_FirstType(word);
    if (type == kVMTypeVariable || !(word & kVMOperandBit)) {
        if (type == kVMTypeVariable || VM_OpcodeByte(word) == 0x80) return ReadVariable(word, sp, operand, ctx);
        // The operand lies outside the instruction (past the block's end, at worst): never read it.
        if (VM_TypeSize(type) > 0) {
            VM_Fail(ctx, "Push :: Execution Error - type %d needs an operand", type);
            return sp;
        }
    }
    switch (type) {
        case kVMTypeDouble:
        case kVMTypeLong:
            if (!VM_CheckPush(ctx, sp, 8, "Push")) return sp;
            sp -= 8;
            std::memcpy(sp, operand, 8);
            return sp;
        case kVMTypeFloat:
        case kVMTypeInt:
        case kVMTypeBool:
            if (!VM_CheckPush(ctx, sp, 4, "Push")) return sp;
            sp -= 4;
            std::memcpy(sp, operand, 4);
            return sp;
        case kVMTypeError:
            if (!VM_CheckPush(ctx, sp, 4, "Push")) return sp;
            sp -= 4;
            VM_WriteInt32(sp, VM_Field16(word));
            return sp;
        case kVMTypeString:
        case kVMTypeDebugString: {
            if (!VM_CheckPush(ctx, sp, kVMStringItemBytes, "Push")) return sp;
            const int32_t index = VM_ReadInt32(operand);
            SharedString* s = type == kVMTypeString ? StringTableEntry(index, ctx) : DebugStringEntry(index, ctx);
            if (ctx->leaving) return sp;
            sp -= kVMStringItemBytes;
            std::memcpy(sp, &s, sizeof s);
            return sp;
        }
        default:
            return sp;
    }
}

namespace {

uint8_t* PushCopy(uint8_t* sp, VMExec* ctx, const RValue* slot) {
    if (!VM_CheckPush(ctx, sp, 16, "Push")) return sp;
    const uint32_t kind = slot->kind & kKindMask;
    if (kind == kKindNumber || kind == kKindBool) {
        sp -= 16;
        RValue_CopyHalves(sp, slot);
        return sp;
    }
    RValue copy;
    copy.CopyFrom(*slot);
    sp -= 16;
    VM_WriteValue(sp, copy);
    return sp;
}

}  // namespace

namespace {

// Everything but a plain number in the slot array: errors, references, slots in the map.
[[gnu::noinline]] uint8_t* PushLocalGeneral(uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    const int32_t id = int32_t(uint32_t(VM_ReadInt32(operand)) & kRefIdMask);
    RValue* slot = LocalSlot(ctx, id);
    if (!slot || slot->Kind() == kKindUnset) {
        VM_Fail(ctx, "local variable %s(%d, %d) not set before reading it.", VariableName(ctx, kVMScopeLocal, id), id,
                kVMNoArrayIndex);
        return sp;
    }
    return PushCopy(sp, ctx, slot);
}

}  // namespace

uint8_t* DoPushLocal(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    // A frameless path for a number or bool: the common case of every loop and expression.
    if (sp - ctx->stackBlock >= 16) {
        if (uint8_t* pushed = VM_TryPushLocalNumber(sp, operand, ctx->locals)) return pushed;
    }
    return PushLocalGeneral(sp, operand, ctx);
}

uint8_t* DoPushGlobal(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    const int32_t id = int32_t(uint32_t(VM_ReadInt32(operand)) & kRefIdMask);
    RValue* slot = GlobalScriptObject && id >= kUserVariableIdBase ? GlobalScriptObject->GetSlot(id - kUserVariableIdBase) : nullptr;
    if (!slot || slot->Kind() == kKindUnset) {
        VM_Fail(ctx, "global variable name '%s' index (%d) not set before reading it.",
                VariableName(ctx, kVMScopeGlobal, id), id);
        return sp;
    }
    return PushCopy(sp, ctx, slot);
}

uint8_t* DoPushBuiltin(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    if (!VM_CheckPush(ctx, sp, 16, "DoPushBuiltin")) return sp;
    const int32_t index = int32_t(uint32_t(VM_ReadInt32(operand)) & kRefIdMask);
    RValue result;
    RValue_SetReal(&result, 0.0);
    const BuiltinVariableRecord* record = BuiltinVariable_Get(index);
    if (record && record->getter) {
        record->getter(nullptr, kVMNoArrayIndex, &result);
    } else {
        VM_Fail(ctx, "DoPushBuiltin :: variable index is out of range %d max is %d", index, BuiltinVariable_Count());
    }
    sp -= 16;
    VM_WriteValue(sp, result);
    return sp;
}

uint8_t* DoPushImmediate(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    if (!VM_CheckPush(ctx, sp, 4, "DoPushImmediate")) return sp;
    sp -= 4;
    VM_WriteInt32(sp, VM_Field16(word));
    return sp;
}

// ---- Pop --------------------------------------------------------------------------------------------

namespace {

// Takes the value on top, typed by `type`; false (after reporting) for a type that holds none.
bool TakeValue(VMExec* ctx, uint8_t** sp, int type, bool fromVariableForm, RValue* out) {
    const int bytes = VM_StackItemSize(type);
    if (bytes == 0) {
        VM_Fail(ctx, "Pop :: Execution Engine");
        return false;
    }
    if (!VM_CheckPop(ctx, *sp, bytes, "Pop")) return false;
    out->flags = 0;
    if (type == kVMTypeLong && fromVariableForm) {
        std::memcpy(&out->v64, *sp, 8);
        out->kind = kKindInt64;
    } else if (type == kVMTypeBool) {
        out->real = VM_ReadInt32(*sp) != 0 ? 1.0 : 0.0;
        out->kind = kKindBool;
    } else {
        VM_TypedItemToValue(out, type, *sp);
    }
    *sp += bytes;
    return true;
}

bool WriteSelfOrOther(CInstance* instance, const VariableRef& r, RValue* value) {
    return instance && Variable_SetObjectVar(instance, SelfVariableId(instance, r.id), r.index, value);
}

// False when the store failed; invalidTarget is set for scopes that name nothing to write.
bool StoreByScope(VMExec* ctx, const VariableRef& r, RValue* value, bool* invalidTarget) {
    switch (r.scope) {
        case kVMScopeSelf:
            if (!ctx->self) *invalidTarget = true;
            return WriteSelfOrOther(ctx->self, r, value);
        case kVMScopeOther:
            if (!ctx->other) *invalidTarget = true;
            return WriteSelfOrOther(ctx->other, r, value);
        case kVMScopeGlobal:
            Variable_SetGlobal(r.id, r.index, value);
            return true;
        case kVMScopeBuiltin:
        case kVMScopeLocalOrSelf:
            if (IsGlobalSlot(r.id)) {
                Variable_SetGlobal(r.id, r.index, value);
                return true;
            }
            if (!ctx->self) *invalidTarget = true;
            return WriteSelfOrOther(ctx->self, r, value);
        case kVMScopeLocal: {
            RValue* slot = LocalSlot(ctx, r.id);
            if (slot) RValue_SetIndexed(slot, value, r.index);
            return true;
        }
        case kVMScopeGlobalChain:
            Variable_SetOnScopeChain(r.id, r.index, value);
            return true;
        case kVMScopeEnclosing:
            for (VxObjectBase* scope = ctx->locals; scope && r.id >= kUserVariableIdBase; scope = scope->scopeNext) {
                RValue* slot = ScopeSlot(scope, r.id - kUserVariableIdBase);
                if (slot && slot->Kind() != kKindUnset) {
                    RValue_SetIndexed(slot, value, r.index);
                    return true;
                }
            }
            return !ctx->locals;
        case kVMScopeArgument: {
            if (((r.id >> 8) & 0xFF) != 0) {
                if (RValue* argument = EnclosingArgumentSlot(ctx, r.id)) {
                    RValue_SetIndexed(argument, value, r.index);
                } else {
                    VM_Fail(ctx, "Unable to find any instance for argument scope '%d / %d'", r.id & 0xFF, (r.id >> 8) & 0xFF);
                }
                return true;
            }
            // Past the arguments the call was given there is nothing to replace: the write is ignored.
            if (RValue* argument = ArgumentSlot(r.id & 0xFF)) RValue_SetIndexed(argument, value, r.index);
            return true;
        }
        default:
            if (r.scope >= 0) return Variable_SetOnTarget(r.scope, r.id, r.index, value);
            *invalidTarget = true;
            return false;
    }
}

// Delete mode: the answer of deleting the variable (nothing is stored).
bool DeleteByScope(VMExec* ctx, const VariableRef& r) {
    switch (r.scope) {
        case kVMScopeLocal: {
            const RValue* slot = LocalSlot(ctx, r.id);
            return slot && slot->Kind() == kKindUndefined;
        }
        case kVMScopeEnclosing:
            for (VxObjectBase* scope = ctx->locals; scope && r.id >= kUserVariableIdBase; scope = scope->scopeNext) {
                RValue* slot = ScopeSlot(scope, r.id - kUserVariableIdBase);
                if (!slot || slot->Kind() == kKindUnset) continue;
                if (!(slot->flags & kFlagConfigurable)) return false;
                CurrentObjectGuard owner(scope);
                RValue_AssignUndefined(slot);
                return true;
            }
            return ctx->locals != nullptr;
        case kVMScopeGlobalChain:
            return Variable_DeleteOnScopeChain(r.id, r.index);
        default:
            return false;
    }
}

uint8_t* PushBool(uint8_t* sp, bool b) {
    sp -= 16;
    VM_WriteBits(sp, b ? 0x3FF0000000000000ull : 0, kKindBool);
    return sp;
}

// `pop.e`: moves the top item of the second type below the d bytes under it, then drops h bytes.
uint8_t* Swap(uint32_t word, uint8_t* sp, VMExec* ctx) {
    const int32_t s = VM_StackItemSize(VM_SecondType(word));
    const int32_t d = int32_t(int8_t(word & 0xFF)) * 4;
    const int32_t h = int32_t(int8_t((word >> 8) & 0xFF)) * 4;
    if (d < 0 || !VM_CheckPop(ctx, sp, int64_t(s) + d, "Pop") || (h > 0 && !VM_CheckPop(ctx, sp, h, "Pop")) ||
        (h < 0 && !VM_CheckPush(ctx, sp, -h, "Pop"))) {
        return sp;
    }
    uint8_t saved[16];
    std::memcpy(saved, sp, size_t(s));
    std::memmove(sp, sp + s, size_t(d));
    std::memcpy(sp + d, saved, size_t(s));
    return sp + h;
}

}  // namespace

namespace {
// The errors of a store (ok: the scope's store succeeded; invalidTarget: its scope names nothing), as
// the handler reports them.
void ReportStore(VMExec* ctx, const VariableRef& r, bool ok, bool invalidTarget);

// With script objects on, a store of an unset value is a ReferenceError.
void ThrowUnsetStore(VMExec* ctx, const VariableRef& r) {
    char message[512];
    std::snprintf(message, sizeof message, "Attempting to set variable %s to an invalid value",
                  r.id >= 0 ? VariableName(ctx, r.scope, r.id) : "");
    ScriptObject_Hooks.throwReferenceError(message);
}
}  // namespace

uint8_t* Pop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    const int first = VM_FirstType(word);
    const int second = VM_SecondType(word);
    if (first == kVMTypeError) return Swap(word, sp, ctx);
    if (first != kVMTypeInt && first != kVMTypeVariable) {
        VM_Fail(ctx, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    RValue value;
    RValue_SetUndefined(&value);
    if (first == kVMTypeInt && !TakeValue(ctx, &sp, second, false, &value)) return sp;
    VariableRef r;
    if (!DecodeRef(word, operand, &sp, ctx, &r, "Pop")) {
        RValue_FreeIfNeeded(&value);
        return sp;
    }
    const bool objectScope = IsObjectScope(r.scope);
    RValue object, key;
    RValue_SetUndefined(&object);
    RValue_SetUndefined(&key);
    if (objectScope && (!TakeObjectScope(ctx, &sp, r, &object, &key, "Pop") || !ScriptObjectsEnabled ||
                        !ScriptObject_Hooks.writeObjectScope)) {
        // Every pop of the instruction is done, as the release of a run stopped inside it expects:
        // a variable pop's stored value lies beneath the scope's and goes too.
        RValue_FreeIfNeeded(&value);
        RValue_FreeIfNeeded(&object);
        RValue_FreeIfNeeded(&key);
        if (!ctx->leaving && first == kVMTypeVariable && second != kVMTypeDelete && VM_StackItemSize(second) > 0) {
            RValue stored;
            RValue_SetUndefined(&stored);
            if (TakeValue(ctx, &sp, second, false, &stored)) RValue_FreeIfNeeded(&stored);
        }
        if (!ctx->leaving) VM_Fail(ctx, "Pop :: Execution Error - object scope %d needs script objects", r.scope);
        return sp;
    }
    ObjectScopeAccess access{};
    if (objectScope) access = MakeAccess(ctx, r, &object, &key);
    if (first == kVMTypeVariable) {
        if (second == kVMTypeUndefined && r.scope == kVMScopeEnclosing) {
            // A declaration: the local becomes undefined.
            if (r.id != kUserVariableIdBase) {
                if (RValue* slot = LocalSlot(ctx, r.id)) {
                    CurrentObjectGuard owner(ctx->locals);
                    RValue_AssignUndefined(slot);
                }
            }
            return sp;
        }
        if (second == kVMTypeDelete) {
            bool answer = false;
            if (objectScope) {
                RValue out;
                out.real = 0.0;
                out.flags = 0;
                out.kind = kKindBool;
                ScriptObject_Hooks.deleteObjectScope(&access, &out);
                answer = out.Kind() == kKindBool && out.real != 0.0;
            } else {
                answer = DeleteByScope(ctx, r);
            }
            RValue_FreeIfNeeded(&object);
            RValue_FreeIfNeeded(&key);
            if (!VM_CheckPush(ctx, sp, 16, "Pop")) return sp;
            return PushBool(sp, answer);
        }
        if (!TakeValue(ctx, &sp, second, true, &value)) {
            RValue_FreeIfNeeded(&object);
            RValue_FreeIfNeeded(&key);
            return sp;
        }
    }
    if (r.bits & kRefDeclaration) value.flags &= ~kFlagConfigurable;
    if (ScriptObjectsEnabled && value.Kind() == kKindUnset) {
        ThrowUnsetStore(ctx, r);
        RValue_FreeIfNeeded(&object);
        RValue_FreeIfNeeded(&key);
        return sp;
    }
    ArrayBounds.failed = false;
    bool invalidTarget = false;
    bool ok = true;
    if (objectScope) {
        CurrentObjectStack_Push(object.Kind() == kKindObject ? object.obj : nullptr);
        ScriptObject_Hooks.writeObjectScope(&access, &value);
        CurrentObjectStack_Pop();
        RValue_FreeIfNeeded(&object);
        RValue_FreeIfNeeded(&key);
    } else {
        ok = StoreByScope(ctx, r, &value, &invalidTarget);
    }
    ReportStore(ctx, r, ok, invalidTarget);
    RValue_FreeIfNeeded(&value);
    return sp;
}

namespace {

void ReportStore(VMExec* ctx, const VariableRef& r, bool ok, bool invalidTarget) {
    if (invalidTarget) {
        VM_Fail(ctx, "Pop :: Execution Error - Variable references invalid object (%d).%s", r.scope,
                VariableName(ctx, r.scope, r.id));
    } else if (!ok && !ctx->leaving) {
        if (ArrayBounds.failed) {
            VM_Fail(ctx, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                    ArrayBounds.row, ArrayBounds.column, ArrayBounds.rowCount, ArrayBounds.rowLength, r.scope,
                    VariableName(ctx, r.scope, r.id), r.id, r.index);
        } else {
            VM_Fail(ctx, "Pop :: Execution Error - Variable set failed %s - read only variable?", VariableName(ctx, r.scope, r.id));
        }
    }
}

[[gnu::noinline]] uint8_t* PopLocalGeneral(uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    const uint32_t ref = uint32_t(VM_ReadInt32(operand));
    const int64_t extra = ((ref & kRefScalar) ? 0 : 4) + ((ref & kRefScopeInField) ? 0 : 4);
    if (!VM_CheckPop(ctx, sp, extra + 16, "Pop")) return sp;
    int32_t index = kVMNoArrayIndex;
    if (!(ref & kRefScalar)) {
        index = VM_ReadInt32(sp);
        sp += 4;
    }
    // A scope pushed for the general form is not used: the target is the local scope.
    if (!(ref & kRefScopeInField)) sp += 4;
    RValue* slot = LocalSlot(ctx, int32_t(ref & kRefIdMask));
    const uint32_t kind = VM_ReadKind(sp);
    if (slot && index == kVMNoArrayIndex && !RValue_NeedsFree(slot->kind) && !RValue_NeedsFree(kind)) {
        // The stored value keeps no flags.
        uint64_t payload;
        std::memcpy(&payload, sp, 8);
        VM_WriteBits(slot, payload, kind);
    } else {
        RValue value = VM_ReadValue(sp);
        value.flags = 0;
        if (slot) RValue_SetIndexed(slot, &value, index);
        RValue_FreeIfNeeded(&value);
    }
    return sp + 16;
}

}  // namespace

uint8_t* DoPopLocal(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    // A frameless path for a scalar store of a number or bool over a slot that holds no reference.
    if (uint8_t* popped = VM_TryPopLocalNumber(sp, operand, ctx->locals, ctx->callRecord)) return popped;
    return PopLocalGeneral(sp, operand, ctx);
}

// ---- Built-in variables of self and other ------------------------------------------------------

namespace {

// The instance a built-in getter or setter is handed for the scope's object: null for a script
// object or the global object standing as self or other.
CInstance* AsInstance(CInstance* object) { return IsInstance(object) ? object : nullptr; }

}  // namespace

uint8_t* VM_PushBuiltinField(uint8_t* sp, VMExec* ctx, int32_t scope, int32_t id, BuiltinVariableGetter getter) {
    const VariableRef r{scope, id, kVMNoArrayIndex, 0};
    if (scope >= 0) return PushRead(sp, ctx, r, [&](RValue* out) { return Variable_GetOnTarget(scope, id, kVMNoArrayIndex, out); });
    CInstance* object = scope == kVMScopeOther ? ctx->other : ctx->self;
    return PushRead(sp, ctx, r, [&](RValue* out) {
        if (!object) {
            VariableTargetMissing = true;
            return false;
        }
        return getter(AsInstance(object), kVMNoArrayIndex, out);
    });
}

uint8_t* VM_PopBuiltinField(uint8_t* sp, VMExec* ctx, int32_t scope, int32_t id, int type, uint32_t bits,
                            BuiltinVariableSetter setter) {
    const VariableRef r{scope, id, kVMNoArrayIndex, bits};
    RValue value;
    RValue_SetUndefined(&value);
    if (!TakeValue(ctx, &sp, type, true, &value)) return sp;
    if (bits & kRefDeclaration) value.flags &= ~kFlagConfigurable;
    if (ScriptObjectsEnabled && value.Kind() == kKindUnset) {
        ThrowUnsetStore(ctx, r);
        return sp;
    }
    ArrayBounds.failed = false;
    CInstance* object = scope == kVMScopeOther ? ctx->other : ctx->self;
    const bool ok = scope >= 0 ? Variable_SetOnTarget(scope, id, kVMNoArrayIndex, &value)
                               : object && setter(AsInstance(object), kVMNoArrayIndex, &value);
    const bool invalidTarget = scope < 0 && !object;
    if (__builtin_expect(!ok, 0)) ReportStore(ctx, r, ok, invalidTarget);
    RValue_FreeIfNeeded(&value);
    return sp;
}
