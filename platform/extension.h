// platform/extension.h: extension packages: the EXTN reader, binding at Prepare, name look-up, calls, init and final passes.
#pragma once

#include <cstdint>

struct RValue;
class CExtensionPackage;

// The package table; a slot may be empty. Lives from the EXTN chunk to Extension_FreeAll.
struct ExtensionTableData {
    CExtensionPackage** packages;  // owned, `count` slots
    int32_t count;
    int32_t maxId;        // the largest function id bound at Prepare (0 with none)
    int32_t* dllIndex;    // maxId + 1 entries: the native function index, -1 when none
    int32_t* callKind;    // maxId + 1 entries: 0 a native function, -1 nothing bound
};
extern ExtensionTableData ExtensionTable;

// A package of this exact name is dropped at Prepare: never bound, searched or run.
constexpr const char* kReservedExtensionPackage = "VexoGames";

// The EXTN reader: (chunk data, chunk size, container base). Replaces the table; a chunk whose
// offsets leave the container refuses the game data and leaves the table empty. Always false: the
// dispatcher does not read the result.
bool Extension_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// The first Prepare step: drops the reserved package, registers the constants, binds every
// function to its native entry point. A function that does not bind is called as a no-op. True.
bool Extension_Prepare();
// The id of the first function of that name (bytes compared) over all packages, -1 when none.
int Extension_FindFunction(const char* name);
// Calls the function of that id into `result`; false when nothing is bound at the id.
bool Extension_CallFunction(int32_t id, int32_t argc, const RValue* args, RValue* result);
// The files' initialization (at game start) and finalization (at game end) functions, in package
// and file order: a script of that name, else the package's function. False, after an error shown
// with abort, at the first one that is missing or fails.
bool Extension_RunInitFunctions();
bool Extension_RunFinalFunctions();
// Deletes every package and the id tables.
void Extension_FreeAll();
