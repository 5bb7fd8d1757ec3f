// library/ds/ds_builtins.cpp: ds_set_precision, ds_exists and the registration of the whole data-structure family.
#include "library/ds/ds_builtins.h"

#include <iterator>

#include "core/argument_fetch.h"
#include "library/ds/ds_tables.h"
#include "library/value_compare.h"

namespace {

void F_DsSetPrecision(RValue*, CInstance*, CInstance*, int, RValue* args) { Ds_SetPrecision(Argument_GetReal(args, 0)); }

void F_DsExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, Ds_Exists(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1)) ? 1.0 : 0.0);
}

constexpr BuiltinRow kDsRows[] = {
    {"ds_set_precision", F_DsSetPrecision, 1, 1, When::Always},
    {"ds_exists", F_DsExists, 2, 1, When::Always},
};

}  // namespace

void RegisterDataStructureFunctions() {
    DsMutex();  // made now, on the main thread, before any other thread can ask for it
    Builtin_RegisterTable(kDsRows);
    for (DsFamilyRows (*family)() : {DsStack_Rows, DsQueue_Rows, DsList_Rows, DsMap_Rows, DsPriority_Rows, DsGrid_Rows}) {
        const DsFamilyRows f = family();
        Builtin_RegisterTable(f.rows, f.count);
    }
}
