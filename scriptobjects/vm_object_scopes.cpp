// scriptobjects/vm_object_scopes.cpp: reads, writes and deletes of properties addressed on the VM stack (scopes -9 and -10).
#include "scriptobjects/vm_object_scopes.h"

#include <cstdio>
#include <string>

#include "core/argument_fetch.h"
#include "core/shared_array.h"
#include "core/variable_names.h"
#include "core/vm_switches.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"
#include "world/instance.h"

namespace {

// Serves property reads, writes and deletes whose target object, and in the keyed scope the key,
// arrive in an access record. A read first resolves the target, then either searches slots up the
// prototype chain or goes by the key; a write takes the same two routes to a setter or a value
// cell. Reads and writes return false once a script exception was raised. With
// VM_Switches.ignoreBadRefs set, an unset or undefined target reads as undefined and swallows
// writes instead of raising.
constexpr int32_t kScopeByKey = -10;

// ReadTarget passes true for reference only when the target was never set; other bad targets raise
// a TypeError. snprintf cuts the message to the array, so long names cannot overrun it.
void ThrowUnresolved(const ObjectScopeAccess* a, bool reference) {
    char message[1024];
    std::snprintf(message, sizeof message, "Variable %s.%s(%d, %d) cannot be resolved.", a->target, a->name, a->id,
                  a->arrayIndex);
    if (reference) {
        JS_ThrowReferenceError(message);
    } else {
        JS_ThrowTypeError(message);
    }
}

// The object a read goes to: the value's own, or its object conversion. False after a throw.
bool ReadTarget(const ObjectScopeAccess* a, VxObjectBase** object) {
    const RValue* v = a->object;
    switch (v->Kind()) {
        // A null object still counts as success here, and the read then yields undefined. The
        // break below leaves the kind as object, which the test after the switch relies on.
        case kKindObject:
            *object = v->obj;
            // A destroyed instance is no object, unless a room change carried it on.
            if (v->obj && Object_IsRetired(v->obj) && !(*object = Instance_CarriedSuccessor(v->obj))) break;
            return true;
        // A pointer is taken as an object as it stands, with neither the retired check nor a
        // conversion.
        case kKindPtr: *object = static_cast<VxObjectBase*>(v->ptr); return true;
        // With bad references ignored the read finds no object and yields undefined.
        case kKindUnset:
            if (!VM_Switches.ignoreBadRefs) ThrowUnresolved(a, true);
            return VM_Switches.ignoreBadRefs;
        case kKindUndefined:
            if (!VM_Switches.ignoreBadRefs) ThrowUnresolved(a, false);
            return VM_Switches.ignoreBadRefs;
        default: break;
    }
    // Only a retired instance without a successor arrives here, and its failed lookup has already
    // set *object to null.
    if (v->Kind() == kKindObject) {
        if (!VM_Switches.ignoreBadRefs) ThrowUnresolved(a, false);
        return VM_Switches.ignoreBadRefs;
    }
    RValue converted;
    JS_SetUnset(&converted);
    // Other kinds go through the script's object conversion. On success converted is not freed,
    // because its object is handed to the caller.
    if (F_JS_ToObject(&converted, v) != kJsConverted || !JS_IsObjectValue(&converted)) {
        RValue_FreeIfNeeded(&converted);
        JS_ThrowTypeError("unable to convert to object");
        return false;
    }
    *object = converted.obj;
    return true;
}

// Compiled code reaches a function's prototype through slot 0, whatever name the game data gives that
// slot: for a function object, slot 0 is its internal prototype slot.
int32_t CellSlot(const VxObjectBase* object, int32_t slot) {
    return slot == 0 && object->objectKind == kObjectKindFunction ? kSlotPrototypeOrGetter : slot;
}

// The object's own value in a slot, held in its slot array or its map; null when it has none.
RValue* OwnCell(VxObjectBase* object, int32_t slot) {
    slot = CellSlot(object, slot);
    // A slot within the capacity is answered from the array even if its cell is unset, and the map
    // is not asked. A non-null result therefore does not prove that the property exists; FindCell
    // checks the kind as well.
    if (object->slots && slot >= 0 && slot < object->slotCapacity) return &object->slots[slot];
    if (!object->varMap) return nullptr;
    RValue** cell = object->varMap->Find(slot);
    return cell ? *cell : nullptr;
}

// The first set value of the slot on the object and up its prototypes, and the object holding it.
RValue* FindCell(VxObjectBase* object, int32_t slot, VxObjectBase** holder) {
    // A negative slot ends the loop before its first step. OwnCell remaps slot 0 afresh for each
    // holder, so a function in the chain uses its internal slot while a plain object keeps slot 0.
    for (VxObjectBase* o = object; o && slot >= 0; o = o->prototype) {
        RValue* cell = OwnCell(o, slot);
        if (cell && cell->Kind() != kKindUnset) {
            if (holder) *holder = o;
            return cell;
        }
    }
    return nullptr;
}

// The key's text; false after a throw.
bool KeyText(const RValue* key, std::string* text, const char* message) {
    RValue s;
    JS_SetUnset(&s);
    if (JS_ToString(&s, key) != kJsConverted) {
        RValue_FreeIfNeeded(&s);
        // With a null message the caller gets no further exception beyond what the conversion
        // itself raised.
        if (message) JS_ThrowTypeError(message);
        return false;
    }
    *text = RValue_StringText(&s) ? RValue_StringText(&s) : "";
    RValue_FreeIfNeeded(&s);
    return true;
}

int32_t KeyIndex(const RValue* key) { return Argument_GetInt32(key, 0); }

bool ReadBySlot(const ObjectScopeAccess* a, VxObjectBase* object, RValue* out) {
    RValue* cell = object ? FindCell(object, a->slot, nullptr) : nullptr;
    if (!cell) return true;
    // The getter receives the object the read began on, not the prototype that holds the accessor.
    if (JS_IsAccessorPair(cell)) return JS_CallGetter(object, out, cell) != kJsExceptionRaised;
    RValue_ArrayGet(out, cell, a->arrayIndex);
    return true;
}

bool ReadByKey(const ObjectScopeAccess* a, VxObjectBase* object, RValue* out) {
    if (!object) return true;
    // An Array object is answered by JS_GetIndexedProperty alone; if that returns false, out stays
    // as it was and no lookup by text follows.
    if (JS_HasClass(object, "Array")) {
        RValue value;
        JS_SetObject(&value, object);
        RValue element;
        JS_SetUnset(&element);
        if (JS_GetIndexedProperty(&value, a->key, &element)) {
            *out = element;
            RValue_NoteMovedOne(out, &element);
        }
        return true;
    }
    std::string name;
    if (!KeyText(a->key, &name, nullptr)) return false;
    return JS_Get(object, out, name.c_str()) != kJsExceptionRaised;
}

}  // namespace

bool VM_ReadObjectScope(const ObjectScopeAccess* a, RValue* out) {
    bool ok = true;
    // Engine arrays must be caught before ReadTarget, which would send them to the object
    // conversion.
    if (a->scope == kScopeByKey && a->object->Kind() == kKindArray) {
        RValue_ArrayGet(out, a->object, KeyIndex(a->key));
    } else {
        VxObjectBase* object = nullptr;
        if (!ReadTarget(a, &object)) return false;
        ok = a->scope == kScopeByKey ? ReadByKey(a, object, out) : ReadBySlot(a, object, out);
    }
    // Paths that find nothing leave out alone, so the caller must pass it in unset for an absent
    // property to read undefined.
    if (out->Kind() == kKindUnset) RValue_SetUndefined(out);
    return ok;
}

bool VM_WriteObjectScope(const ObjectScopeAccess* a, RValue* value) {
    const RValue* v = a->object;
    if (a->scope == kScopeByKey && v->Kind() == kKindArray) {
        RValue_SetIndexed(a->object, value, KeyIndex(a->key));
        return true;
    }
    VxObjectBase* object = static_cast<VxObjectBase*>(v->Kind() == kKindObject ? v->obj : v->ptr);
    // A retired instance is swapped for its successor inside this expression, so object is already
    // the one to write to when retired comes out false.
    const bool retired = v->Kind() == kKindObject && object && Object_IsRetired(object) &&
                         !(object = Instance_CarriedSuccessor(object));
    if ((v->Kind() != kKindObject && v->Kind() != kKindPtr) || retired) {
        if (VM_Switches.ignoreBadRefs) return true;  // nothing is stored
        if (a->scope != kScopeByKey) {
            ThrowUnresolved(a, false);
            return false;
        }
        std::string key;
        KeyText(a->key, &key, nullptr);
        char message[1024];
        std::snprintf(message, sizeof message, "Variable %s[%s](%d, %d) cannot be resolved.", a->target, key.c_str(), a->id,
                      a->arrayIndex);
        JS_ThrowTypeError(message);
        return false;
    }
    // A write to a null object is dropped and still reports success.
    if (!object) return true;
    if (a->scope == kScopeByKey) {
        std::string name;
        if (!KeyText(a->key, &name, "could not convert array-style access key to a string")) return false;
        const int32_t slot = Variable_FindSlot(object, name.c_str());
        RValue* cell = slot >= 0 ? OwnCell(object, slot) : nullptr;
        // Only the object's own accessor is handled here; anything else, inherited properties
        // included, is left to JS_Put.
        if (cell && JS_IsAccessorPair(cell)) return JS_CallSetter(object, value, cell) != kJsExceptionRaised;
        return JS_Put(object, value, name.c_str(), false) != kJsExceptionRaised;
    }
    VxObjectBase* holder = nullptr;
    RValue* found = FindCell(object, a->slot, &holder);
    if (found && JS_IsAccessorPair(found)) return JS_CallSetter(object, value, found) != kJsExceptionRaised;
    // This also applies to a read-only value found on a prototype: it blocks the write silently,
    // without an exception.
    if (found && !(found->flags & kFlagWritable)) return true;
    if (!found && !object->IsExtensible()) return true;
    // A writable value on a prototype is never changed. The object gets its own cell, which hides
    // the inherited one from later reads.
    RValue* own = holder == object ? found : nullptr;
    if (!own) own = a->slot >= 0 ? object->GetSlot(CellSlot(object, a->slot)) : object->FindOrAddSlot(a->name);
    if (!own) return true;
    // The flags are saved before the store and put back after it, so writing a value cannot alter
    // the property's attributes. A cell that was still unset starts with kAttrAll.
    const uint32_t flags = own->Kind() == kKindUnset ? kAttrAll : own->flags;
    RValue_SetIndexed(own, value, a->arrayIndex);
    own->flags = flags;
    return true;
}

void VM_DeleteObjectScope(const ObjectScopeAccess* a, RValue* out) {
    // The answer is set to false first, so each early return below reports a failed delete.
    JS_SetBool(out, false);
    const RValue* v = a->object;
    if (v->Kind() == kKindUnset) {
        JS_ThrowReferenceError("Cannot find variable to delete");
        return;
    }
    if (v->Kind() != kKindObject || !v->obj) return;
    VxObjectBase* object = Object_IsRetired(v->obj) ? Instance_CarriedSuccessor(v->obj) : v->obj;
    if (!object) return;
    std::string name = a->name ? a->name : "";
    // The keyed scope replaces the record's name with the key's text; a failed conversion leaves
    // the answer false.
    if (a->scope == kScopeByKey && !KeyText(a->key, &name, nullptr)) return;
    JS_SetBool(out, JS_Delete(object, name.c_str(), false));
}
