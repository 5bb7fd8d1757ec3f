// core/constant.h: the table of named constants: built-in, platform, extension and game constants.
#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;

// Two parallel arrays, one entry per registration; a name may appear more than once and lookups
// find the later entry. Pointers into `values` stay valid only until the next registration.
struct ConstantTableData {
    char** names;    // memory-manager copies owned by the table
    RValue* values;  // owned by the table; an array value without owner has its slot as owner
    int32_t count;
    int32_t capacity;
};
extern ConstantTableData ConstantTable;

// Appends copies of the name and the value (strings and arrays gain a reference).
void Constant_Add(const char* name, const RValue* value);
void Constant_AddReal(const char* name, double value);
// The value of the last entry whose name matches without regard to ASCII letter case, or null.
RValue* Constant_Find(const char* name);
// Non-empty; a letter or "_" first, then letters, digits or "_".
bool Constant_IsValidName(const char* text);
// Adds the name, trimmed of bytes 0..32 at both ends, with the value 0; false (after a message
// box) when the trimmed name is not valid.
bool Constant_Define(const char* name);
// Adds a constant whose value is the text; false (after the same message box) for a bad name.
bool Constant_AddFromText(const char* name, const char* value);
// Defines the game's own constants in order; false at the first invalid name.
bool Code_Constant_Prepare(const char* const* names, int count);
// The last constant of exactly that name (case counts), or null.
const RValue* Constant_FindExact(const char* name);
// Releases every name and value; the table is empty afterwards.
void Constant_FreeAll();

// ---- Registration tables ------------------------------------------------------------------------

// Registration runs before the game data's header is read, so these read the settings left by the
// command line or by the previous run in this process.
enum class ConstantWhen : uint8_t {
    Always,
    Version2,       // LayerMode on
    NotVersion2,    // LayerMode off
    ExternalCalls,  // ExternalCallsOff clear
};

struct ConstantRow {
    const char* name;
    double value;
    ConstantWhen when = ConstantWhen::Always;
};

// Registers the rows whose condition holds now, in order, as numbers.
void Constant_RegisterTable(const ConstantRow* rows, size_t count);
template <size_t N>
void Constant_RegisterTable(const ConstantRow (&rows)[N]) {
    Constant_RegisterTable(rows, N);
}

// The runtime's own constants, then the platform constants; the runner's initialisation calls it.
void RegisterBuiltinConstants();
void RegisterPlatformConstants();
