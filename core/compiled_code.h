// core/compiled_code.h: the record through which the compiled game hands its code and link lists to the runner.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;
struct StackTraceRecord;

// Object events and room creation code.
using CompiledEventRoutine = void (*)(CInstance* self, CInstance* other);
// Scripts: args holds argc pointers to the argument values; returns result.
using CompiledScriptRoutine = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

// One compiled unit. The game's array of them is its `CompiledEntryTable`: entry N is the code of
// code index N. Exactly one routine is set, so a unit is never called with the other kind's
// arguments: an event entry has no script routine and a script entry no event routine.
struct CompiledEntry {
    const char* name;  // "quill_Script_...", "quill_Object_..." or "quill_Room_..."
    CompiledEventRoutine event;
    CompiledScriptRoutine script;
};

// A name the compiled code reaches by id; the loader writes the resolved id after reading the data.
struct LinkRecord {
    const char* name;
    int32_t id;
};

struct CompiledCodeDescriptor {
    const uint8_t* gameData;        // the embedded container; null: the game data comes from a file
    int32_t gameDataSize;           // bytes, the container's 8-byte header included
    int32_t globalVariableCount;
    int32_t instanceVariableCount;
    int32_t entryCount;             // records in entryTable
    LinkRecord** variableLinks;     // null-terminated
    LinkRecord** functionLinks;     // null-terminated
    const CompiledEntry* entryTable;
    StackTraceRecord** stackTraceHead;  // where the units link their stack-trace records
};

// Fills the descriptor and returns it; defined only where the compiled game is linked in.
CompiledCodeDescriptor* CompiledCode_InitDescriptor(CompiledCodeDescriptor* descriptor);

// The descriptor of the running game, null while none is loaded; the loader sets it (tests may).
// The code objects and scripts take their entries from it.
extern const CompiledCodeDescriptor* ActiveCompiledCode;

// Entries of the active descriptor; 0 when there is none.
int32_t CompiledCode_EntryCount();
// The entry of a code index, or null when there is no descriptor or the index lies outside its table.
const CompiledEntry* CompiledCode_FindEntry(int32_t codeIndex);
