// scriptobjects/script_object_services.cpp: script-object queries; no script object exists yet.
#include "scriptobjects/script_object_services.h"

// TODO: answers from the object's kind once the object base exists.
bool JS_IsFunctionObject(const VxObjectBase* /*object*/) { return false; }
