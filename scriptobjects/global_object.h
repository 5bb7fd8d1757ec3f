// scriptobjects/global_object.h: the global object's contents, the engine-namespace object, start-up and the entry points.
#pragma once

#include "core/rvalue.h"

class VxObjectBase;

// Builds every prototype and fills the global object (when script objects are switched on).
void JS_InitPrototypes();
// Forgets the prototype roots (shutdown; the objects go with the object table).
void JS_FreePrototypes();
// True for the built-in variables that live on the engine-namespace object.
bool JS_IsGlobalBuiltinName(const char* name);
// The engine-namespace object, null before JS_InitPrototypes.
VxObjectBase* JS_EngineNamespace();
// The object whose map every new instance copies: an accessor property per instance built-in
// variable, added in registration order. Null until an instance is made; the collector keeps it.
VxObjectBase* JS_InstanceAccessorLayout();
// Fills the core's hook table with this runtime's operations.
void ScriptObjects_InstallHooks();
