// core/current_object_stack.cpp: the current-object stack.
#include "core/current_object_stack.h"

#include <vector>

#include "core/game_header.h"

namespace {
// Holds the nested objects, innermost last; pushes are dropped while script objects are off.
std::vector<VxObjectBase*> Stack;
}

void CurrentObjectStack_Push(VxObjectBase* object) {
    if (ScriptObjectsEnabled) Stack.push_back(object);
}

void CurrentObjectStack_Pop() {
    if (!Stack.empty()) Stack.pop_back();
}

VxObjectBase* CurrentObjectStack_Top() { return Stack.empty() ? nullptr : Stack.back(); }

// The result tells the guard's destructor whether to pop, even if the setting changes meanwhile.
bool CurrentObjectGuard::Push(VxObjectBase* object) {
    if (!ScriptObjectsEnabled) return false;
    Stack.push_back(object);
    return true;
}
