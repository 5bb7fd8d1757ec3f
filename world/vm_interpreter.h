// world/vm_interpreter.h: the bytecode interpreter's entry points for the layers above: running a code object, the call stack, the hooks.
#pragma once

class CCode;
class CInstance;
struct RValue;

// Runs the code object's bytecode from its entry offset for (self, other); the run-wide script
// arguments become the run's arguments. result (may be null) receives what `ret` returns.
void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, int flags);
// Points the core's interpreter hooks here (the runner does it at start-up).
void VM_InstallHooks();
// The script call stack, innermost first: one text per call, "name (line N)" where a line is known
// and the name alone otherwise, over every nested run.
void VM_DescribeCallStack(void (*add)(const char* text, void* user), void* user);
