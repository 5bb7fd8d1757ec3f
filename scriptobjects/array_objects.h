// scriptobjects/array_objects.h: Array objects: the element store, the array hooks, "length", the constructor and Array.prototype.
#pragma once

#include <cstdint>
#include <string>

#include "core/object_base.h"
#include "core/rvalue.h"

// Array, Array.prototype and Array.isArray; puts "Array" on the global object.
void JS_InitArrayPrototype();
// Forgets Array.prototype and the shared "length" accessor (shutdown).
void JS_ForgetArrayPrototype();

// result (holding nothing) becomes a new empty Array with room for `capacity` elements.
void JS_CreateArrayObject(RValue* result, uint32_t capacity);
// A new Array holding copies of the values (element attributes 6).
VxObjectBase* JS_NewArrayObject(int32_t count, const RValue* values);
// The element store of an "Array" object; null for any other object.
VxObjectBase* JS_ArrayStore(VxObjectBase* object);
// The store's length: elements in use (its slot count; its slot capacity is the room allocated).
inline uint32_t JS_ArrayStoreLength(const VxObjectBase* store) { return uint32_t(store->slotCount); }

// Writes one element, growing the store; false (RangeError "Unable to resize array" thrown) when it cannot grow.
bool JS_ArraySetElement(VxObjectBase* store, uint32_t index, const RValue* value);
// Appends at the store's length.
bool JS_ArrayPush(VxObjectBase* store, const RValue* value);
// An Array and a non-negative integer key write an element; any other pair sets the key's text as a property.
void JS_PutIndexedProperty(const RValue* object, const RValue* key, const RValue* value);
// Index names go to JS_PutIndexedProperty; other names through the define-own-property hook chain.
void JS_PutPropertyByName(VxObjectBase* object, const char* name, const RValue* value);

void JS_ArrayGetOwnPropertyHook(VxObjectBase* object, RValue* out, const char* name);
int JS_ArrayDefineOwnPropertyHook(VxObjectBase* object, const char* name, RValue* descriptor, bool throwFlag);

// Appends the value's ToString text; false when the conversion failed or threw.
bool JS_AppendText(std::string* text, const RValue* value);
// Array.prototype.sort (array_sort.cpp).
void JS_ArraySort(RValue* result, class CInstance* self, class CInstance* other, int argc, RValue* args);

// "@@NewArray@@": an array literal's elements (attributes 7).
void F_JS_NewArray(RValue* result, class CInstance* self, class CInstance* other, int argc, RValue* args);

