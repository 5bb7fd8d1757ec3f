// core/builtin_registry.h: the table of built-in functions: registered by name, resolved to ids, called by id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/profiler.h"

struct RValue;
class CInstance;

using BuiltinRoutine = void (*)(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// A built-in's quick form, for the calls a script makes in its loops: given exactly its argument
// count (the routine's own, or one count of a routine that takes any), it gives the routine's own
// answer and is true, or is false with nothing changed where the routine must run. It reports
// nothing, runs no script and reads no running state (self, other, the running built-in), so the
// caller needs no frame for it. It takes over no argument and changes none, so an argument may be a
// bit copy of a value held elsewhere. The result holds a real 0.
using BuiltinQuickRoutine = bool (*)(RValue* result, RValue* args);

// Longer than the 64 bytes names need: one registered name is 64 bytes long on its own.
constexpr int kBuiltinNameBytes = 80;

struct BuiltinFunctionRecord {
    char name[kBuiltinNameBytes];
    BuiltinRoutine routine;
    int32_t argumentCount;  // -1: any number
    uint8_t flag;           // stored and handed back, not interpreted
    uint8_t named;          // 1 once a name resolved to it: the game's code, or a name looked up as it runs
    int32_t reserved;       // -1 at registration
};

// Id ranges shared with compiled code and the virtual machine.
constexpr int kScriptIdBase = 100000;
constexpr int kExtensionIdBase = 500000;
constexpr int kScriptExecuteId = 499999;

extern const BuiltinFunctionRecord* CurrentBuiltin;  // record of the running built-in, null when none
extern bool CompiledCodeMode;                        // on: game code is compiled, not bytecode

// What name resolution and the call instruction ask of the extension packages above them; the runner fills it at start-up.
struct BuiltinRegistryHooks {
    // Index of the extension function of that name over all packages, -1 when none.
    int (*findExtensionFunction)(const char* name) = [](const char*) { return -1; };
    // Calls extension function `id` (its callable id less kExtensionIdBase) into the result; false
    // when nothing is bound at that id.
    bool (*callExtensionFunction)(int32_t id, int32_t argc, const RValue* args, RValue* result) =
        [](int32_t, int32_t, const RValue*, RValue*) { return false; };
};
extern BuiltinRegistryHooks Builtin_Hooks;

int Builtin_Register(const char* name, BuiltinRoutine routine, int argumentCount, int flag);
void Builtin_ReplaceRoutine(const char* name, BuiltinRoutine routine);
// Scripts shadow extension functions, which shadow built-ins. id = -1 when false.
bool Builtin_ResolveName(const char* name, int* id);
// Whether a built-in of that name has been resolved by name (Builtin_ResolveName); a count that
// grows by one each time another built-in is, so that a caller can tell when to ask again.
bool Builtin_IsNamed(const char* name);
int Builtin_NamedCount();
void Builtin_GetInfo(int index, const char** name, BuiltinRoutine* routine, int* argumentCount, int* flag);
// The call compiled code makes: argv holds argc pointers (may be null when argc is 0). The
// arguments are borrowed bit copies; the result's old content is released first.
RValue* Builtin_CallByIndex(CInstance* self, CInstance* other, RValue* result, int argc, int id, RValue** argv);
int Builtin_Count();
// The table itself, read inline by the call instruction: every call looks its record up.
extern BuiltinFunctionRecord* Builtin_Table;
extern int Builtin_TableCount;
inline const BuiltinFunctionRecord* Builtin_Record(int id) {
    return unsigned(id) < unsigned(Builtin_TableCount) ? &Builtin_Table[id] : nullptr;
}
// The quick forms by id, beside the table, each with the one argument count it takes (-2, which no
// call gives, where a built-in has none).
struct BuiltinQuickEntry {
    BuiltinQuickRoutine routine;
    int32_t argc;
};
extern BuiltinQuickEntry* Builtin_QuickTable;
// The quick form a call of `id` with argc arguments may take: only with the quick form's count, and
// never while the profiler counts built-in calls.
inline BuiltinQuickRoutine Builtin_QuickFor(int id, int argc) {
    if (unsigned(id) >= unsigned(Builtin_TableCount)) return nullptr;
    const BuiltinQuickEntry& quick = Builtin_QuickTable[id];
    return quick.argc == argc && !ProfilerEnabled ? quick.routine : nullptr;
}
// Whether `id` has a quick form for argc arguments, profiler or not.
inline bool Builtin_HasQuickForm(int id, int argc) {
    return unsigned(id) < unsigned(Builtin_TableCount) && Builtin_QuickTable[id].argc == argc;
}
// Empties the table; the families may then be registered again.
void Builtin_FreeAll();
// True the first time after start or Builtin_FreeAll: the caller then registers the families.
// Later calls are false, so they are never registered twice into one table.
bool Builtin_ClaimFamilies();

// ---- Registration tables ------------------------------------------------------------------------

// Which game data a row applies to: by format number (800, or 700 for older data) or by
// version-2 mode (header major version 2 or more).
enum class When : uint8_t { Always, OlderFormat, NewerFormat, Version2, NotVersion2 };

struct BuiltinRow {
    const char* name;
    BuiltinRoutine routine;
    int argc;
    uint8_t flag;
    When when;
    BuiltinQuickRoutine quick = nullptr;
    // The one count the quick form takes where the routine takes any (argc -1).
    int quickArgc = -1;
};

// Registers the rows that apply to the current game data, in order.
void Builtin_RegisterTable(const BuiltinRow* rows, size_t count);
template <size_t N>
void Builtin_RegisterTable(const BuiltinRow (&rows)[N]) {
    Builtin_RegisterTable(rows, N);
}
