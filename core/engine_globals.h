// core/engine_globals.h: the engine's global tables, created empty before the entry function and freed at exit.
#pragma once

#include <cstdint>

#include "core/c_array.h"

// One row per global table in start-up order; exit runs the rows backwards. A subsystem adds its
// row to the table in engine_globals.cpp with the create and free routines of its own module.
struct EngineGlobalRow {
    const char* name;   // what the row holds
    void (*create)();   // first state; null: constant-initialised already
    void (*release)();  // exit routine; null: nothing to free
};

// A static initialiser calls Create and the exit path calls Free; an in-process restart may call
// them again. Create does nothing while the tables exist, Free nothing while they do not.
// Exit routines run while the process ends, so they write no console lines.
void EngineGlobals_Create();
void EngineGlobals_Free();
bool EngineGlobals_Exist();

// Slot flags of user variables, one byte per slot (index id - 100000); empty until the variable
// names module sizes it after the game data is read.
extern cARRAY_STRUCTURE<uint8_t> VariableSlotFlags;
// Names of the game's global and instance variables (text copies owned by the variable names
// module); position = slot.
extern cARRAY_CLASS<char, ListForm> GlobalVariableNames;
extern cARRAY_CLASS<char, ListForm> InstanceVariableNames;
