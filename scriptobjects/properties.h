// scriptobjects/properties.h: the internal property methods of script objects, descriptors and the property iterator.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class VxObjectBase;

// Plain hooks every object gets. get-own-property writes a plain copy (no reference taken).
void JS_GetOwnPropertyHook(VxObjectBase* object, RValue* out, const char* name);
void JS_DeleteHook(VxObjectBase* object, RValue* out, const char* name, bool strict);
// 1 done, 0 refused, 2 refused and the caller throws.
int JS_DefineOwnProperty(VxObjectBase* object, const char* name, RValue* descriptor, bool throwFlag);
// Through the hook found on the object or its prototypes, else JS_DefineOwnProperty.
int JS_DefineOwnPropertyVia(VxObjectBase* object, const char* name, RValue* descriptor, bool throwFlag);

// Lookups: out is a plain copy (no reference) or unset.
void JS_GetOwnProperty(VxObjectBase* object, RValue* out, const char* name);
void JS_GetPropertyOf(VxObjectBase* object, RValue* out, const char* name);
// [[Get]]: out (holding nothing) receives a value the caller owns; a getter is called. Result code.
int JS_Get(VxObjectBase* object, RValue* out, const char* name);
bool JS_CanPut(VxObjectBase* object, const char* name);
// [[Put]]; refusals throw TypeError "NoMessage" with the throw flag. Result code 0 or 2.
int JS_Put(VxObjectBase* object, const RValue* value, const char* name, bool throwFlag);
// [[Delete]] through the hook chain; false when refused (or when a strict refusal threw).
bool JS_Delete(VxObjectBase* object, const char* name, bool strict);

bool JS_GetIndexedProperty(const RValue* object, const RValue* key, RValue* out);
void JS_ArgumentsGetOwnPropertyHook(VxObjectBase* object, RValue* out, const char* name);
void JS_ArgumentsPut(VxObjectBase* object, const RValue* value, const char* name);

// 0, or 1 when the value is not an object or the fields contradict each other. out owns what it holds.
int JS_ToPropertyDescriptor(RValue* out, const RValue* value);
// A new plain object describing the descriptor, or undefined.
void JS_FromPropertyDescriptor(RValue* out, const RValue* descriptor);

// Names of an object's properties: its name map in map order, then the elements of an "Array" or
// "Arguments" backing store, then (walking) the prototypes' names that are not shadowed.
class PropertyIterator {
public:
    PropertyIterator(VxObjectBase* object, uint32_t mask, bool walkPrototypes = false, bool includeInternal = false);
    ~PropertyIterator() = default;
    PropertyIterator(const PropertyIterator&) = delete;
    PropertyIterator& operator=(const PropertyIterator&) = delete;
    // out (holding nothing) receives the next name as a new string value; false at the end.
    bool Next(RValue* out);

private:
    // Starts on object_.
    void Begin();
    bool NextRaw(char* name, size_t size, RValue* value);

    VxObjectBase* object_;
    int state_;
    int32_t position_;
    uint32_t mask_;
    bool includeInternal_;
    bool walkPrototypes_;
    VxObjectBase* start_;  // the object the walk began on, once it reached a prototype
};
