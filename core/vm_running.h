// core/vm_running.h: what the runtime core asks of the bytecode interpreter above it: running a code object, the running code's place for error reports.
#pragma once

struct VMExec;
class CCode;
class CInstance;
class VMBuffer;
struct RValue;

struct VMRunningInfo {
    const char* codeName;    // name of the running code object
    bool hasLineTable;
    const char* sourceName;  // source named by the line-table entry, null when none
    int line;
    const char* lineText;    // text of that source line
};

// The interpreter lives with the instances it reads and writes; the runner fills the table at
// start-up (Runner_InstallHooks). Until then no bytecode runs.
struct VMHooks {
    void (*runCode)(CCode* code, CInstance* self, CInstance* other, RValue* result, int flags) =
        [](CCode*, CInstance*, CInstance*, RValue*, int) {};
    bool (*getRunningInfo)(VMRunningInfo* info) = [](VMRunningInfo*) { return false; };
    void (*leaveNow)(VMExec* context) = [](VMExec*) {};
};
extern VMHooks VM_Hooks;

// False when no bytecode is running.
bool VM_GetRunningInfo(VMRunningInfo* info);
// Ends the context's run at once: every call it entered is left.
void VMExec_LeaveNow(VMExec* context);

// Runs a code object's bytecode for (self, other); result (may be null) receives the value the
// code leaves on top of its stack.
inline void VM_RunCode(CCode* code, CInstance* self, CInstance* other, RValue* result, int flags) {
    VM_Hooks.runCode(code, self, other, result, flags);
}
// Bytes of bytecode in a code buffer; 0 for null.
int VMBuffer_Size(const VMBuffer* buffer);
// Deletes a code buffer that a code object owns; null is allowed.
void VMBuffer_Delete(VMBuffer* buffer);
