// core/vm_running.h: what error reporting asks of the bytecode interpreter about the code it runs.
#pragma once

struct VMExec;

struct VMRunningInfo {
    const char* codeName;    // name of the running code object
    bool hasLineTable;
    const char* sourceName;  // source named by the line-table entry, null when none
    int line;
    const char* lineText;    // text of that source line
};

// False when no bytecode is running.
bool VM_GetRunningInfo(VMRunningInfo* info);
// Moves the context's position to the end of its code and its call depth to 0.
void VMExec_LeaveNow(VMExec* context);

class CCode;
class CInstance;
class VMBuffer;
struct RValue;

// Runs a code object's bytecode for (self, other); result (may be null) receives the value the
// code leaves on top of its stack.
void VM_RunCode(CCode* code, CInstance* self, CInstance* other, RValue* result, int flags);
// Bytes of bytecode in a code buffer; 0 for null.
int VMBuffer_Size(const VMBuffer* buffer);
// Deletes a code buffer that a code object owns; null is allowed.
void VMBuffer_Delete(VMBuffer* buffer);
