// core/current_object_stack.cpp: the current-object stack.
#include "core/current_object_stack.h"

#include <vector>

namespace {
std::vector<VxObjectBase*> Stack;
}

void CurrentObjectStack_Push(VxObjectBase* object) { Stack.push_back(object); }

void CurrentObjectStack_Pop() {
    if (!Stack.empty()) Stack.pop_back();
}

VxObjectBase* CurrentObjectStack_Top() { return Stack.empty() ? nullptr : Stack.back(); }
