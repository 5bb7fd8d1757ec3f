// scriptobjects/object_model.cpp: plain objects, function objects, accessor pairs and the hook chain.
#include "scriptobjects/object_model.h"

#include <cstring>

#include "core/variable_names.h"
#include "scriptobjects/properties.h"

VxObjectBase* JS_ObjectPrototype = nullptr;
CScriptRef* JS_FunctionPrototype = nullptr;

namespace {

int32_t SharedSlotCount() { return InstanceVariableCount > 0 ? InstanceVariableCount : 1; }

}  // namespace

VxObjectBase* JS_NewBareObject() { return VxObjectBase_Alloc(SharedSlotCount(), kKindUnset, false); }

void JS_SetPlainHooks(VxObjectBase* object) {
    object->getOwnProperty = JS_GetOwnPropertyHook;
    object->deleteProperty = JS_DeleteHook;
    object->defineOwnProperty = JS_DefineOwnProperty;
}

VxObjectBase* JS_NewPlainObject() {
    VxObjectBase* object = JS_NewBareObject();
    object->prototype = JS_ObjectPrototype;
    object->className = "Object";
    object->flags |= kObjectFlagExtensible;
    JS_SetPlainHooks(object);
    return object;
}

CScriptRef* JS_NewFunctionObject() { return new CScriptRef(SharedSlotCount(), kKindUnset); }

VxObjectBase* JS_NewAccessorPair() {
    VxObjectBase* pair = VxObjectBase_Alloc(2, kKindUnset, false);
    pair->objectKind = kObjectKindAccessor;
    return pair;
}

GetOwnPropertyHook JS_FindGetOwnPropertyHook(const VxObjectBase* object) {
    for (; object; object = object->prototype) {
        if (object->getOwnProperty) return object->getOwnProperty;
    }
    return nullptr;
}

DeleteHook JS_FindDeleteHook(const VxObjectBase* object) {
    for (; object; object = object->prototype) {
        if (object->deleteProperty) return object->deleteProperty;
    }
    return nullptr;
}

DefineOwnPropertyHook JS_FindDefineOwnPropertyHook(const VxObjectBase* object) {
    for (; object; object = object->prototype) {
        if (object->defineOwnProperty) return object->defineOwnProperty;
    }
    return nullptr;
}

bool JS_HasClass(const VxObjectBase* object, const char* className) {
    return object && object->className && std::strcmp(object->className, className) == 0;
}
