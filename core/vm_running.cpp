// core/vm_running.cpp: the core's calls into the interpreter, through its hook table.
#include "core/vm_running.h"

#include "core/vm_buffer.h"

VMHooks VM_Hooks;

bool VM_GetRunningInfo(VMRunningInfo* info) { return VM_Hooks.getRunningInfo(info); }

void VMExec_LeaveNow(VMExec* context) { VM_Hooks.leaveNow(context); }

int VMBuffer_Size(const VMBuffer* buffer) { return buffer ? buffer->size : 0; }

void VMBuffer_Delete(VMBuffer* buffer) { delete buffer; }
