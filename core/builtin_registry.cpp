// core/builtin_registry.cpp: the built-in function table.
#include "core/builtin_registry.h"

#include <cstdio>
#include <cstring>

#include "core/error_report.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/profiler.h"
#include "core/rvalue.h"
#include "core/script.h"

// Keeps the built-in functions in a growing array whose index is the id that calls use, with a
// second array of quick forms under the same index. Row tables are filtered by the game data's
// format and mode, then appended row by row. Name resolution turns a name into an id, and a call
// turns the id back into a routine and runs it on copies of the arguments. Pointers into either
// array last only until the table next grows or is freed.
BuiltinRegistryHooks Builtin_Hooks;
const BuiltinFunctionRecord* CurrentBuiltin = nullptr;
bool CompiledCodeMode = true;

BuiltinFunctionRecord* Builtin_Table = nullptr;
int Builtin_TableCount = 0;
BuiltinQuickEntry* Builtin_QuickTable = nullptr;

namespace {
constexpr BuiltinQuickEntry kNoQuickForm = {nullptr, -2};
// Aliases, not copies: the inline lookups in the header read the same pointer and count that
// registration changes here.
BuiltinFunctionRecord*& Records = Builtin_Table;
int& Count = Builtin_TableCount;
// One capacity serves both arrays, so they must always be grown together.
int Capacity = 0;
constexpr int kFirstCapacity = 512;
bool FamiliesRegistered = false;
int NamedCount = 0;
// Most calls take a few arguments; a larger count comes from outside and goes to the heap.
constexpr int kStackArguments = 16;
}  // namespace

int Builtin_Register(const char* name, BuiltinRoutine routine, int argumentCount, int flag) {
    // The first registration makes room for 512 records; the 513th doubles that to 1024.
    if (Count == Capacity) {
        // Doubling keeps a long run of registrations linear.
        Capacity = Capacity ? Capacity * 2 : kFirstCapacity;
        Records = static_cast<BuiltinFunctionRecord*>(
            MemoryManager_Realloc(Records, size_t(Capacity) * sizeof(BuiltinFunctionRecord), "Code_Function", __LINE__));
        Builtin_QuickTable = static_cast<BuiltinQuickEntry*>(
            MemoryManager_Realloc(Builtin_QuickTable, size_t(Capacity) * sizeof(BuiltinQuickEntry), "Code_Function", __LINE__));
    }
    // Written while Count is still the new record's index; the next line moves it on.
    Builtin_QuickTable[Count] = kNoQuickForm;
    BuiltinFunctionRecord& r = Records[Count++];
    // Cut to the record's size as a formatted copy would be; the formatter cost every start more
    // than the rest of the registration.
    const char* text = name ? name : "";
    // At most 79 bytes are taken, which leaves the last of the 80 for the terminator.
    const size_t length = strnlen(text, sizeof r.name - 1);
    std::memcpy(r.name, text, length);
    r.name[length] = '\0';
    r.routine = routine;
    r.argumentCount = argumentCount;
    r.flag = uint8_t(flag);
    r.named = 0;
    r.reserved = -1;
    // This is the count after the append, so the new record's id is one less.
    return Count;
}

// Only the first record of that name changes, keeping its id, argument count and flag; an unknown
// name changes nothing.
void Builtin_ReplaceRoutine(const char* name, BuiltinRoutine routine) {
    for (int i = 0; i < Count; ++i) {
        if (std::strcmp(Records[i].name, name) == 0) {
            Records[i].routine = routine;
            // The quick form answered for the routine it came with.
            Builtin_QuickTable[i] = kNoQuickForm;
            return;
        }
    }
}

// The first match wins, so the order of the lookups is the shadowing order. Script 5 gives id
// 100005 and extension function 5 gives 500005, while a built-in's id is its plain index.
bool Builtin_ResolveName(const char* name, int* id) {
    *id = -1;
    if (!name || !*name) return false;
    int script = Script_IndexOf(name);
    if (script >= 0) {
        *id = kScriptIdBase + script;
        return true;
    }
    int extension = Builtin_Hooks.findExtensionFunction(name);
    if (extension >= 0) {
        *id = kExtensionIdBase + extension;
        return true;
    }
    // In compiled mode this is passed over, and the name is looked up in the table like any other.
    if (!CompiledCodeMode && std::strcmp(name, "script_execute") == 0) {
        *id = kScriptExecuteId;
        return true;
    }
    for (int i = 0; i < Count; ++i) {
        if (std::strcmp(Records[i].name, name) == 0) {
            *id = i;
            // The flag makes repeated lookups of one built-in count once.
            if (!Records[i].named) {
                Records[i].named = 1;
                ++NamedCount;
            }
            return true;
        }
    }
    return false;
}

bool Builtin_IsNamed(const char* name) {
    for (int i = 0; i < Count; ++i)
        if (Records[i].named && std::strcmp(Records[i].name, name) == 0) return true;
    return false;
}

int Builtin_NamedCount() { return NamedCount; }

// An index out of range leaves all four outputs untouched, so the caller must set them beforehand.
void Builtin_GetInfo(int index, const char** name, BuiltinRoutine* routine, int* argumentCount, int* flag) {
    if (index < 0 || index >= Count) return;
    const BuiltinFunctionRecord& r = Records[index];
    *name = r.name;
    *routine = r.routine;
    *argumentCount = r.argumentCount;
    *flag = r.flag;
}

RValue* Builtin_CallByIndex(CInstance* self, CInstance* other, RValue* result, int argc, int id, RValue** argv) {
    // Ids come from link records, where an unresolved name leaves -1: never read outside the table.
    if (static_cast<unsigned>(id) >= static_cast<unsigned>(Count)) [[unlikely]] {
        RValue_AssignUndefined(result);
        char message[96];
        std::snprintf(message, sizeof message, "Unable to call built-in function with id %d", id);
        Error_BuildReport(message, 0);
        return result;
    }
    const BuiltinFunctionRecord* record = &Records[id];
    if (argc < 0) argc = 0;
    // Borrowed bit copies: no reference is taken, none is dropped.
    RValue onStack[kStackArguments];
    RValue* args = onStack;
    // 16 arguments still fit on the stack; 17 take a heap block, freed after the call.
    if (argc > kStackArguments) {
        args = static_cast<RValue*>(MemoryManager_Alloc(sizeof(RValue) * size_t(argc), "Code_Function", __LINE__, false));
    }
    for (int i = 0; i < argc; ++i) std::memcpy(static_cast<void*>(&args[i]), argv[i], sizeof(RValue));
    // A routine that writes no result thus returns undefined.
    RValue_AssignUndefined(result);
    // Saved and restored because a routine may run a script that calls another built-in; the outer
    // one is current again afterwards.
    const BuiltinFunctionRecord* saved = CurrentBuiltin;
    CurrentBuiltin = record;
    if (ProfilerEnabled) CProfiler::Begin(kProfileBuiltin, id);
    record->routine(result, self, other, argc, args);
    Profiler_EndIfEnabled();
    CurrentBuiltin = saved;
    if (args != onStack) MemoryManager_Free(args);
    return result;
}

int Builtin_Count() { return Count; }

void Builtin_FreeAll() {
    MemoryManager_Free(Records);
    MemoryManager_Free(Builtin_QuickTable);
    Records = nullptr;
    Builtin_QuickTable = nullptr;
    Count = 0;
    Capacity = 0;
    FamiliesRegistered = false;
}

bool Builtin_ClaimFamilies() {
    if (FamiliesRegistered) return false;
    FamiliesRegistered = true;
    return true;
}

// A skipped row takes no id, so the same built-in can have different ids under different game
// data.
void Builtin_RegisterTable(const BuiltinRow* rows, size_t count) {
    const bool newer = GameFormatNumber >= 800;
    for (size_t i = 0; i < count; ++i) {
        const BuiltinRow& row = rows[i];
        if (row.when == When::OlderFormat && newer) continue;
        if (row.when == When::NewerFormat && !newer) continue;
        if (row.when == When::Version2 && !LayerMode) continue;
        if (row.when == When::NotVersion2 && LayerMode) continue;
        Builtin_Register(row.name, row.routine, row.argc, row.flag);
        // A routine that takes any number of arguments has a quick form only for the count it names.
        const int quickArgc = row.argc >= 0 ? row.argc : row.quickArgc;
        // Set after Builtin_Register, which clears the entry. A row with argc -1 and quickArgc 2
        // gets its quick form for two arguments only; with quickArgc left at -1 it gets none.
        if (row.quick && quickArgc >= 0) Builtin_QuickTable[Builtin_TableCount - 1] = {row.quick, quickArgc};
    }
}
