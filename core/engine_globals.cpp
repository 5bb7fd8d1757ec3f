// core/engine_globals.cpp: the start-up and exit table of the engine's global tables.
#include "core/engine_globals.h"

#include "core/object_base.h"
#include "core/variable_names.h"

// Constant-initialised: usable (empty) even by static initialisers that run before the table.
cARRAY_STRUCTURE<uint8_t> VariableSlotFlags;
cARRAY_CLASS<char, ListForm> GlobalVariableNames(8);
cARRAY_CLASS<char, ListForm> InstanceVariableNames(8);

namespace {

void FreeVariableSlotFlags() { VariableSlotFlags.Free(); }

// Who owns each row: the core's rows have their routines here; the others are bound by their
// owner. Rows whose table is a constant-initialised object of the core (the consoles, the
// collector's records) need no routine.
struct RowState {
    EngineGlobalRow row;
    bool core;     // owned by the core: known from the start
    bool bound;    // routines given by the owner
    bool created;
};

RowState Rows[kEngineGlobalCount] = {
    {{"user-variable slot flags", nullptr, FreeVariableSlotFlags}, true, false, false},
    {{"instance-by-id hash", nullptr, nullptr}, false, false, false},
    {{"script-object table", ObjectTable_Create, ObjectTable_Free}, true, false, false},
    {{"collector tracking records", nullptr, nullptr}, true, false, false},
    {{"user-variable name arrays", Variable_CreateNameArrays, Variable_FreeNameArrays}, true, false, false},
    {{"dummy console", nullptr, nullptr}, true, false, false},
    {{"random generator", nullptr, nullptr}, false, false, false},
    {{"live rooms", nullptr, nullptr}, false, false, false},
    {{"frame timer", nullptr, nullptr}, false, false, false},
    {{"room table", nullptr, nullptr}, false, false, false},
    {{"room names", nullptr, nullptr}, false, false, false},
    {{"room order", nullptr, nullptr}, false, false, false},
    {{"consoles", nullptr, nullptr}, true, false, false},
    {{"sprite name map", nullptr, nullptr}, false, false, false},
    {{"audio tables", nullptr, nullptr}, false, false, false},
    {{"legacy sounds", nullptr, nullptr}, false, false, false},
    {{"cameras", nullptr, nullptr}, false, false, false},
    {{"camera manager", nullptr, nullptr}, false, false, false},
    {{"render state manager", nullptr, nullptr}, false, false, false},
    {{"legacy sound hardware", nullptr, nullptr}, false, false, false},
    {{"code-preparation map", nullptr, nullptr}, false, false, false},
    {{"layer-element pools", nullptr, nullptr}, false, false, false},
    {{"pending instance lists", nullptr, nullptr}, false, false, false},
    {{"persistent instances", nullptr, nullptr}, false, false, false},
    {{"extension functions", nullptr, nullptr}, false, false, false},
    {{"physics fixture hash", nullptr, nullptr}, false, false, false},
    {{"surface hash", nullptr, nullptr}, false, false, false},
    {{"highscore texts", nullptr, nullptr}, false, false, false},
    {{"render-target stack", nullptr, nullptr}, false, false, false},
    {{"vertex format hash", nullptr, nullptr}, false, false, false},
    {{"gesture lists", nullptr, nullptr}, false, false, false},
    {{"frustum planes", nullptr, nullptr}, false, false, false},
    {{"physics joint hash", nullptr, nullptr}, false, false, false},
};

// Defined after the tables above, so its exit routine runs before their own destructors.
struct EngineGlobalsLifetime {
    EngineGlobalsLifetime() { EngineGlobals_Create(); }
    ~EngineGlobalsLifetime() { EngineGlobals_Free(); }
};
EngineGlobalsLifetime Lifetime;

}  // namespace

void EngineGlobals_Create() {
    for (RowState& r : Rows) {
        if (r.created || (!r.core && !r.bound)) continue;
        if (r.row.create) r.row.create();
        r.created = true;
    }
}

void EngineGlobals_Free() {
    for (int i = kEngineGlobalCount; i-- > 0;) {
        RowState& r = Rows[i];
        if (!r.created) continue;
        if (r.row.release) r.row.release();
        r.created = false;
    }
}

bool EngineGlobals_Exist() { return Rows[0].created; }

EngineGlobalRow EngineGlobals_Bind(int row, void (*create)(), void (*release)()) {
    if (row < 0 || row >= kEngineGlobalCount) return {nullptr, nullptr, nullptr};
    const EngineGlobalRow before = Rows[row].row;
    Rows[row].row.create = create;
    Rows[row].row.release = release;
    Rows[row].bound = true;
    return before;
}

const EngineGlobalRow& EngineGlobals_Row(int row) { return Rows[row].row; }
