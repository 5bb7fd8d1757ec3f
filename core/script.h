// core/script.h: the script table read from the game data, its preparation and running scripts with arguments.
#pragma once

#include <cstdint>

class CCode;
class CInstance;
struct CompiledEntry;
struct RValue;

// A named, callable piece of game code. In compiled mode it calls its compiled entry; in bytecode
// mode it runs its code object.
class CScript {
public:
    CScript() = default;
    virtual ~CScript();  // deletes the code object and the text copy
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // entry: {u32 name offset; u32 code index, or the offset of the script's text in the source-text
    // form}; the caller has checked both offsets against the container.
    void LoadFromChunk(const uint8_t* entry, const uint8_t* base);
    // Binds the compiled entry, or makes the code object; false when neither can be had.
    bool Prepare();
    CCode* GetCode() const { return code; }
    // A new memory-manager text (the caller frees it): the script's text, or "" when it has none.
    char* GetText() const;

    CCode* code = nullptr;  // owned; bytecode mode only
    const CompiledEntry* compiledEntry = nullptr;  // compiled mode only
    int32_t codeIndex = -1;
    char* text = nullptr;        // owned copy in the source-text form, else null
    const char* name = nullptr;  // inside the game data
};

// The arguments of the running script, read by "argument", "argument0" .. "argument15" and
// "argument_count"; saved and restored around every run.
// A count above 0 only with values: the interpreter's reads test the count alone.
struct ScriptArgumentsData {
    RValue* values;  // not owned
    int32_t count;
};
extern ScriptArgumentsData ScriptArguments;

// Deletes every script and name copy and forgets the global-initialisation list; count 0.
void Script_ClearTable();
// The SCPT reader: u32 count; count x u32 entry offsets (0: no script at that index). Offsets
// count from the container's start. False, with the table left as it was, when a count, offset or
// name does not lie inside the chunk and the container.
bool Script_ReadChunk(const uint8_t* data, uint32_t size, const uint8_t* base);
// The GLOB reader: u32 count; count x u32 code indices of global-initialisation blocks. False,
// keeping the previous list, when the list does not fit the chunk.
bool Script_ReadGlobChunk(const uint8_t* data, uint32_t size, const uint8_t* base);
// Why the last SCPT or GLOB read refused its chunk; null when it was read.
const char* Script_LastChunkRefusal();
// Prepares every script, then runs the global-initialisation blocks; false after a script could
// not be prepared (reported as a compilation error that ends the game).
bool Script_Prepare();
// Runs a script with argc contiguous argument values (args may be null when argc is 0). The
// arguments are consumed: each is released and left undefined. False for an index without a script.
bool Script_Run(int32_t index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args);
// Entries of the table, empty ones included.
int32_t Script_Count();
bool Script_IsValid(int32_t index);
// The name, or "<undefined>" for an invalid index or an empty entry.
const char* Script_NameOf(int32_t index);
// Index of the last script of that name, -1 when none.
int Script_IndexOf(const char* name);
// The table's entries, read in place by calls (Script_At); written only by this module.
extern CScript** Script_Entries;
extern int32_t Script_EntryCount;
// The count is never negative, so one unsigned compare bounds both ends.
inline CScript* Script_At(int32_t index) { return uint32_t(index) < uint32_t(Script_EntryCount) ? Script_Entries[index] : nullptr; }
// The script that owns the bytecode block the named script runs in; null when none.
CScript* Script_FindCodeOwner(const char* name);
// Shutdown step: as Script_ClearTable.
void Script_Shutdown();
