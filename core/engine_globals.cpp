// core/engine_globals.cpp: the start-up and exit table of the engine's global tables.
#include "core/engine_globals.h"

#include <cstddef>
#include <iterator>

#include "core/object_base.h"
#include "core/variable_names.h"

// Constant-initialised: usable (empty) even by static initialisers that run before the table.
cARRAY_STRUCTURE<uint8_t> VariableSlotFlags;
cARRAY_CLASS<char, ListForm> GlobalVariableNames(8);
cARRAY_CLASS<char, ListForm> InstanceVariableNames(8);

namespace {

void FreeVariableSlotFlags() { VariableSlotFlags.Free(); }

// TODO: rows wait for the modules that own their tables, in this order between the rows below:
// instance-by-id Hash of 512 buckets (instances) before the script-object table, the four collector
// tracking records (script-object collector) after it, random generator seeded with 0 (library),
// live-room array, room table, room names and room order (rooms), frame timer (runner shell),
// sprite name map of 128 entries (sprites), audio tables, legacy sound tables and sound hardware
// table (audio), 16 cameras and the camera manager (rooms), render state manager, render-target
// stack, frustum planes, surface and vertex-format Hashes of 128 buckets (graphics),
// code-preparation map (bytecode), layer-element pools and persistent instances (rooms), pending
// object-change, activation and re-sort lists of 32 (instances), extension function table
// (extensions), physics fixture Hash of 1024 and joint Hash of 512 buckets (physics), highscore
// texts and gesture lists (runner shell). The consoles are static objects of console.cpp.
constexpr EngineGlobalRow kEngineGlobals[] = {
    {"user-variable slot flags", nullptr, FreeVariableSlotFlags},
    {"script-object table", ObjectTable_Create, ObjectTable_Free},
    {"user-variable name arrays", Variable_CreateNameArrays, Variable_FreeNameArrays},
};

bool Created = false;

// Defined after the tables above, so its exit routine runs before their own destructors.
struct EngineGlobalsLifetime {
    EngineGlobalsLifetime() { EngineGlobals_Create(); }
    ~EngineGlobalsLifetime() { EngineGlobals_Free(); }
};
EngineGlobalsLifetime Lifetime;

}  // namespace

void EngineGlobals_Create() {
    if (Created) return;
    for (const EngineGlobalRow& row : kEngineGlobals) {
        if (row.create) row.create();
    }
    Created = true;
}

void EngineGlobals_Free() {
    if (!Created) return;
    for (size_t i = std::size(kEngineGlobals); i-- > 0;) {
        if (kEngineGlobals[i].release) kEngineGlobals[i].release();
    }
    Created = false;
}

bool EngineGlobals_Exist() { return Created; }
