// core/current_object_stack.h: the stack of script objects whose code is running (the collector's roots).
#pragma once

class VxObjectBase;

void CurrentObjectStack_Push(VxObjectBase* object);
void CurrentObjectStack_Pop();
// The innermost object, null when the stack is empty.
VxObjectBase* CurrentObjectStack_Top();
