// scriptobjects/script_object_services.h: what the runtime core asks of the script-object runtime.
#pragma once

class VxObjectBase;

// True for a function object (object kind 3); its value kind name is "method".
bool JS_IsFunctionObject(const VxObjectBase* object);
