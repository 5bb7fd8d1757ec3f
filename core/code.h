// core/code.h: code objects, the engine's handle on one piece of game code, and the code table.
#pragma once

#include <cstdint>

#include "core/c_array.h"
#include "core/rvalue.h"
#include "core/vm_running.h"

class CInstance;
class VMBuffer;
struct CompiledEntry;
struct VMFastOp;

// Kinds of a code object; 0 or less holds nothing to run.
constexpr int32_t kCodeKindPlain = 1;
constexpr int32_t kCodeKindFlagged = 2;   // built with flag 1
constexpr int32_t kCodeKindConstant = 3;  // its result is the constant value

// What the virtual machine keeps per code object between runs; cleared at creation. The
// interpreter keeps its handler array with the block (VMBuffer) and each run's state in its own
// context; here only where a call enters: the prepared block it was found in (a code object keeps
// its block for life) and the fast record of the code's first instruction there (a block's records
// stay where they are for its life). Compiled code keeps nothing.
struct VMCodeState {
    const VMBuffer* enteredBlock = nullptr;
    const VMFastOp* entry = nullptr;
    // A leaf the plain loop runs without a call record: its locals' slot count there; -1 for any other.
    int32_t leafSlots = -1;
    // The leaf's slots its block's stores can set, [first, end): what its return unsets.
    int32_t leafStoresFirst = 0;
    int32_t leafStoresEnd = 0;
    // Whether a call of it makes locals of its own as it enters with script objects and the debug
    // loop off, and whether it keeps none (its flag 4): what its entry decides, decided once.
    bool makesLocals = false;
    bool keepsNoLocals = false;
};

// One piece of game code: a script body, an object event, a room's or a placed instance's creation
// code, a timeline moment, a global-initialisation block. It runs either as a compiled entry or as
// bytecode; compiled mode (`CompiledCodeMode`) binds code index N to compiled entry N.
class CCode {
public:
    // In compiled mode an index without a compiled entry is logged and leaves the object without
    // one: it then runs as nothing.
    CCode(int32_t codeIndex, int flag);
    // Unlinks the object from the list of code objects (unless keepListOnDelete is set), empties its
    // code-table slot and deletes its buffers.
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    CCode* next = nullptr;  // list of code objects
    int32_t kind = 0;
    uint8_t created = 0;  // 1 from creation on
    const char* source = nullptr;  // not owned; "" in compiled mode and outside the CODE chunk
    VMCodeState vmState{};
    RValue constant{};              // the result of a kind-3 code object
    VMBuffer* codeBuffer = nullptr; // owned; null in compiled mode
    VMBuffer* lineBuffer = nullptr; // owned; over the debug-info line table, when that file was loaded
    const char* listingSource = nullptr;  // the source text again, for listings
    const char* name = nullptr;     // not owned: inside the game data or the compiled entry table
    int32_t codeIndex = -1;
    const CompiledEntry* compiledEntry = nullptr;  // null in bytecode mode
    uint8_t keepListOnDelete = 0;   // set: the destructor leaves the list of code objects alone
    // From the CODE entry in bytecode mode; 0 in compiled mode and in the older bytecode format.
    int32_t codeOffset = 0;  // start of this code inside its bytecode block
    uint16_t localCount = 0;
    uint16_t argumentCount = 0;  // low 13 bits of the entry's argument word
    uint8_t argumentFlags = 0;   // top 3 bits of that word
    int32_t tablePosition = -1;  // the code-table slot that holds this object, -1 for none
};

// Every code object whose code index is 0 or more, newest first; the debugger and profiler walk it.
struct CodeObjectList {
    CCode* head;
    int32_t count;
};
extern CodeObjectList CodeObjects;

// Positions handed out by Code_Add; a slot may be null (no code). The table owns nothing: the
// resources that asked for a position own their code objects.
extern PointerArray<CCode> CodeTable;

// The code-execution switch: while off ("-oldexec") no code runs.
extern bool CodeExecutionOn;

// Code_Execute runs now under way, nested ones included; 0 when no code runs.
extern int32_t Code_RunDepth;
// Called once, and cleared, when the outermost run ends: a module that had to keep something the
// running code stood on sets it to free that then.
extern void (*Code_AfterOutermostRun)();
// Counts a run for as long as it lives; the outermost one, ending, lets go of what was kept for it.
class CodeRunDepth {
public:
    CodeRunDepth() { ++Code_RunDepth; }
    ~CodeRunDepth() {
        if (--Code_RunDepth > 0 || !Code_AfterOutermostRun) return;
        void (*after)() = Code_AfterOutermostRun;
        Code_AfterOutermostRun = nullptr;
        after();
    }
    CodeRunDepth(const CodeRunDepth&) = delete;
    CodeRunDepth& operator=(const CodeRunDepth&) = delete;
};

// The game data's CODE chunk, as the header pass found it. The loader has checked that the entry
// list lies inside the container; each entry's own fields are checked where they are read.
struct CodeChunkInfo {
    bool seen;      // a CODE chunk exists: code objects are made in bytecode mode too
    int32_t count;  // its entry count
    const uint8_t* entries = nullptr;  // count x u32 entry offsets
    const uint8_t* base = nullptr;     // the container; entry offsets count from its first byte
    uint32_t containerSize = 0;
    bool newerFormat = false;          // header format version 15 and above
    // The debug-info file's source text and line table of a code index, when one was read; the
    // loader fills these.
    const char* (*sourceText)(int32_t codeIndex) = nullptr;
    bool (*lineTable)(int32_t codeIndex, const uint8_t** words, uint32_t* wordCount) = nullptr;
};

// Where a CODE entry's bytecode lies, checked against the container; false when any part of it
// lies outside (such code runs as nothing).
struct CodeEntryView {
    const char* name;
    const uint8_t* bytecode;
    uint32_t length;
    uint32_t startOffset;  // where this code starts inside its block
    uint16_t localCount;
    uint16_t argumentWord;
};
bool Code_ReadEntry(int32_t codeIndex, CodeEntryView* out);
extern CodeChunkInfo CodeChunk;

// Appends a code object (a null slot for index -1, or when there is neither a CODE chunk nor
// compiled code) and returns its position; 0 with nothing added when the game has no code units.
int32_t Code_Add(int32_t codeIndex, int flag);
// Null for a position outside the table or an empty slot.
CCode* Code_GetByIndex(int32_t position);
// Runs the code for (self, other); always true: failures inside are reported while the code runs.
// A null code object runs as nothing.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int flags);
// Code_Execute(self, other, code, result, 1) as one run of a series of runs of the same code on
// instance after instance (core/vm_running.h): the interpreter finds what it needs of the code at
// the series' first run and keeps it, and the run's bookkeeping is Code_Execute's own.
inline bool Code_ExecuteInSeries(VMSeries* series, CInstance* self, CInstance* other, CCode* code, RValue* result) {
    VM_RunCodeInSeries(series, code, self, other, result);
    return true;
}
// Whether Code_Execute runs the code object through the interpreter: plain or flagged bytecode with
// a block holding something.
bool Code_IsBytecode(const CCode* code);
// The non-fatal report of the pending error text that a failed checked run makes; false.
bool Code_ReportFailedRun();
// As Code_Execute; a failure becomes a non-fatal report of the pending error text.
inline bool Code_ExecuteChecked(CInstance* self, CInstance* other, CCode* code, RValue* result, int flags) {
    return Code_Execute(self, other, code, result, flags) || Code_ReportFailedRun();
}
// As Code_Execute; a failure leaves the string "ERROR" in result.
bool Code_ExecuteScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int flags);
// Shutdown step of the code module; the resources free their own code objects.
void Code_Finish();

// Text of the last failure of preparing or running code, for the callers' reports; "" when none.
const char* Code_PendingErrorText();
// Replaces the pending error text (null empties it; longer texts are cut at 2047 bytes).
void Code_SetPendingErrorText(const char* text);
