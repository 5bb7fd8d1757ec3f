// library/ds/ds_builtins.h: the data-structure built-in family and the routines of it that other modules call.
#pragma once

#include <cstdint>

#include "core/builtin_registry.h"

// Registers ds_set_precision, ds_exists and the stack, queue, list, map, priority and grid names in
// that order (130 rows), and makes "DsMutex".
void RegisterDataStructureFunctions();

// Each family's rows in registration order (library/ds/ds_*_builtins.cpp).
struct DsFamilyRows {
    const BuiltinRow* rows;
    size_t count;
};
DsFamilyRows DsStack_Rows();
DsFamilyRows DsQueue_Rows();
DsFamilyRows DsList_Rows();
DsFamilyRows DsMap_Rows();
DsFamilyRows DsPriority_Rows();
DsFamilyRows DsGrid_Rows();

// Re-binds ds_grid_set and ds_grid_get to the checked routines (true) or the unchecked ones, and
// turns the grid's mixed-content warnings on or off with them.
void Ds_SetGridChecks(bool checked);

// The callback queue's drain: ds_queue_dequeue into result (a negative id does nothing) and
// ds_queue_size (0 for a negative id).
void DsQueue_Dequeue(RValue* result, int32_t id);
int32_t DsQueue_Size(int32_t id);
// Appends the map id to the list and marks it as a nested map.
void DsList_AddMap(int32_t listId, int32_t mapId);
