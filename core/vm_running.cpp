// core/vm_running.cpp: running-code queries; no bytecode runs yet.
#include "core/vm_running.h"

// TODO: the interpreter loop answers these once it exists; compiled code never runs bytecode.
bool VM_GetRunningInfo(VMRunningInfo* /*info*/) { return false; }

void VMExec_LeaveNow(VMExec* /*context*/) {}
