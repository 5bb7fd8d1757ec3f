// core/vm_running.cpp: running-code queries; no bytecode runs yet.
#include "core/vm_running.h"

// TODO: the interpreter loop answers these once it exists; compiled code never runs bytecode.
bool VM_GetRunningInfo(VMRunningInfo* /*info*/) { return false; }

void VMExec_LeaveNow(VMExec* /*context*/) {}

// TODO: the interpreter loop runs the block here; until the bytecode loader makes code buffers
// no code object has bytecode, so nothing calls this with work to do.
void VM_RunCode(CCode* /*code*/, CInstance* /*self*/, CInstance* /*other*/, RValue* /*result*/, int /*flags*/) {}

// TODO: answered by the code buffer once it exists; no code object holds one before then.
int VMBuffer_Size(const VMBuffer* /*buffer*/) { return 0; }

void VMBuffer_Delete(VMBuffer* /*buffer*/) {}
