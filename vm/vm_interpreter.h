// vm/vm_interpreter.h: the bytecode interpreter's entry points for the layers above: running a code object, the call stack, the hooks.
#pragma once

class CCode;
class CInstance;
class VxObjectBase;
struct RValue;

// Runs the code object's bytecode from its entry offset for (self, other); the run-wide script
// arguments become the run's arguments. result (may be null) receives what `ret` returns.
void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, int flags);
// The same in a scope of the caller's: a given locals object is borrowed (null: the run makes its
// own), and with script objects on its slot 0 holds the slot-zero object (the "Arguments", or null).
void VM_ExecuteScoped(CCode* code, CInstance* self, CInstance* other, RValue* result, VxObjectBase* locals,
                      VxObjectBase* slotZero);
// Points the core's interpreter hooks here (the runner does it at start-up).
void VM_InstallHooks();
// The script call stack, innermost first: one text per call, "name (line N)" where a line is known
// and the name alone otherwise, over every nested run.
void VM_DescribeCallStack(void (*add)(const char* text, void* user), void* user);
