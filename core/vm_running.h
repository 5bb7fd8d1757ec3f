// core/vm_running.h: what the runtime core asks of the bytecode interpreter above it: running a code object, the running code's place for error reports.
#pragma once

#include <cstdint>

struct VMExec;
class CCode;
class CInstance;
class VMBuffer;
struct RValue;

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int flags);  // core/code.h

struct VMRunningInfo {
    const char* codeName;    // name of the running code object
    bool hasLineTable;
    const char* sourceName;  // source named by the line-table entry, null when none
    int line;
    const char* lineText;    // text of that source line
};

// What the interpreter finds once for a series of runs of one code object, each on an instance of
// its own (an event pass over many instances), and keeps between them. Filled by the series' runs;
// it holds nothing to let go of. Each run is still exactly the run VM_RunCode makes.
struct VMSeries {
    const CCode* code = nullptr;  // the code looked at; null: none yet (its owner clears it whenever
                                  // that code may have been freed)
    bool entered = false;         // the code is bytecode with an entry; else it runs as Code_Execute runs it
    int32_t entryOffset = 0;      // its first instruction, and that instruction's ordinal in its block
    int32_t entryOrdinal = 0;
};

// The interpreter lives with the instances it reads and writes; the runner fills the table at
// start-up (Runner_InstallHooks). Until then no bytecode runs.
struct VMHooks {
    void (*runCode)(CCode* code, CInstance* self, CInstance* other, RValue* result, int flags) =
        [](CCode*, CInstance*, CInstance*, RValue*, int) {};
    // Without an interpreter a series' run is Code_Execute's.
    void (*runInSeries)(VMSeries* series, CCode* code, CInstance* self, CInstance* other, RValue* result) =
        [](VMSeries*, CCode* code, CInstance* self, CInstance* other, RValue* result) { Code_Execute(self, other, code, result, 1); };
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
// VM_RunCode as one run of a series: a code other than the series' own makes it find that code's entry.
inline void VM_RunCodeInSeries(VMSeries* series, CCode* code, CInstance* self, CInstance* other, RValue* result) {
    VM_Hooks.runInSeries(series, code, self, other, result);
}
// Bytes of bytecode in a code buffer; 0 for null.
int VMBuffer_Size(const VMBuffer* buffer);
// Deletes a code buffer that a code object owns; null is allowed.
void VMBuffer_Delete(VMBuffer* buffer);
