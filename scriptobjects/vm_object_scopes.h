// scriptobjects/vm_object_scopes.h: the virtual machine's object scopes: properties of an object (and key) taken from the stack.
#pragma once

#include "core/rvalue.h"
#include "core/script_object_services.h"

// Scope -9 reads the property by slot on the object and its prototypes (a getter is called);
// scope -10 indexes an engine array, an "Array" object, or any object by the key's text. An absent
// property reads undefined. False after a script exception.
bool VM_ReadObjectScope(const ObjectScopeAccess* access, RValue* out);
// Writes through a setter, into an own property (a new one gets attributes 7), or not at all when
// the property is read-only or the object cannot grow.
bool VM_WriteObjectScope(const ObjectScopeAccess* access, RValue* value);
// out becomes the delete operation's bool answer.
void VM_DeleteObjectScope(const ObjectScopeAccess* access, RValue* out);
