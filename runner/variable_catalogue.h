// runner/variable_catalogue.h: the built-in variable catalogue: every engine variable's name, accessors and index rule, registered in its fixed order.
#pragma once

#include <cstdint>
#include <span>

#include "core/variable_names.h"

// What the array index selects; every other variable ignores it.
enum class VariableIndexRule : uint8_t {
    None,
    Alarm,         // alarm 0 .. 11, else 0
    Slot,          // background or view slot 0 .. 7, else 0
    ArgumentSlot,  // argument position: writes 0 .. 15 (else 0), reads tested against the count
    Element,       // passed on to the argument's own value
    ListPosition,  // position in the current room's active list
    ContactPoint,  // point of the contact being reported
};

struct VariableCatalogueRow {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null: read-only
    VariableIndexRule index;
};

// Instance scope first (ids 0 .. 84), then global (85 .. 202), then the platform's (203 .. 208).
std::span<const VariableCatalogueRow> VariableCatalogue_InstanceRows();
std::span<const VariableCatalogueRow> VariableCatalogue_GlobalRows();
std::span<const VariableCatalogueRow> VariableCatalogue_PlatformRows();

// Empties the built-in variable table, then registers the whole catalogue in order and sets
// BuiltinVariable_FirstGlobal. Once per initialisation, before the game data is read.
void BuiltinVariable_RegisterAll();
