// core/engine_globals.h: the engine's global tables, created empty before they are used and freed at exit, in one fixed order.
#pragma once

#include <cstdint>

#include "core/c_array.h"

// The rows in start-up order; exit runs them backwards.
enum EngineGlobalRowId : int {
    kGlobalSlotFlags,          // user-variable slot flags (variable names)
    kGlobalInstanceIdHash,     // instances by id: the pages' directory (instances)
    kGlobalObjectTable,        // script-object table, 128 slots (collector)
    kGlobalCollectorRecords,   // the collector's four tracking records
    kGlobalNameArrays,         // the two user-variable name arrays (variable names)
    kGlobalDummyConsole,       // the console that prints nothing
    kGlobalRandom,             // the random generator, seeded with 0 (library)
    kGlobalLiveRooms,          // the rooms in play (rooms)
    kGlobalFrameTimer,         // the frame timer (runner shell)
    kGlobalRoomTable,          // the room table (rooms)
    kGlobalRoomNames,
    kGlobalRoomOrder,
    kGlobalConsoles,           // the two printing consoles
    kGlobalSpriteNames,        // sprite name map, 128 entries (sprites)
    kGlobalAudioTables,        // voices, emitters, sound arrays and names, recorders, the Ogg player (audio)
    kGlobalLegacySounds,       // legacy sound table and names (audio)
    kGlobalCameras,            // 16 cameras (rooms)
    kGlobalCameraManager,
    kGlobalRenderState,        // render state manager (graphics)
    kGlobalSoundHardware,      // legacy sound hardware table (audio)
    kGlobalCodePreparation,    // code-preparation map (bytecode)
    kGlobalLayerPools,         // nine layer-element pools (rooms)
    kGlobalPendingLists,       // pending object-change, activation and re-sort lists of 32 (instances)
    kGlobalPersistentInstances,  // instances carried to the next room (rooms)
    kGlobalExtensionTable,     // extension functions (extensions)
    kGlobalFixtureHash,        // physics fixtures, 1024 buckets (physics)
    kGlobalSurfaceHash,        // surfaces, 128 buckets (graphics)
    kGlobalHighscoreTexts,     // highscore font, caption, empty entry and closing line (runner shell)
    kGlobalRenderTargets,      // render-target stack of 8 (graphics)
    kGlobalVertexFormatHash,   // vertex formats, 128 buckets (graphics)
    kGlobalGestureLists,       // three gesture lists (runner shell)
    kGlobalFrustumPlanes,      // six cached frustum planes (graphics)
    kGlobalJointHash,          // physics joints, 512 buckets (physics)
    kEngineGlobalCount
};

struct EngineGlobalRow {
    const char* name;   // what the row holds
    void (*create)();   // first state; null: constant-initialised already
    void (*release)();  // exit routine; null: nothing to free
};

// Create makes, in row order, every row not made yet whose owner is known; Free runs the exit
// routines of the rows made, last row first. A static initialiser creates the core's own rows and
// Free runs at process exit. A row owned by a layer above the core waits until that layer binds its
// routines: the runner binds them at the start of the entry function and makes every table again,
// all rows in order. Free and Create may be called again; exit routines write no console lines.
void EngineGlobals_Create();
void EngineGlobals_Free();
bool EngineGlobals_Exist();
// Gives a row its routines (an owner above the core, or a test); returns the row as it was.
EngineGlobalRow EngineGlobals_Bind(int row, void (*create)(), void (*release)());
const EngineGlobalRow& EngineGlobals_Row(int row);

// Slot flags of user variables, one byte per slot (index id - 100000); empty until the variable
// names module sizes it after the game data is read.
extern cARRAY_STRUCTURE<uint8_t> VariableSlotFlags;
// Names of the game's global and instance variables (text copies owned by the variable names
// module); position = slot.
extern cARRAY_CLASS<char, ListForm> GlobalVariableNames;
extern cARRAY_CLASS<char, ListForm> InstanceVariableNames;
