// runner/engine_global_rows.cpp: the routines of the engine-global rows owned above the core.
#include "runner/engine_global_rows.h"

#include <cstdlib>
#include <iterator>

#include "core/engine_globals.h"
#include "graphics/surface.h"
#include "graphics/texture_page.h"
#include "graphics/vertex_format.h"
#include "library/random.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "platform/extension.h"
#include "resources/sprites/sprite_table.h"
#include "room/camera_manager.h"
#include "runner/input/gesture.h"
#include "room/highscore.h"
#include "room/room_switch.h"
#include "room/room_table.h"
#include "sound/audio_tick.h"
#include "sound/legacy_samples.h"
#include "sound/legacy_sound_table.h"
#include "sound/sound_hardware.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"

namespace {

void SeedRandom() { Random_SetSeed(0); }
// The manager is constant-initialised empty; at exit its cameras and script instance go.
void ResetCameras() { CameraManager.Reset(); }

struct OwnedRow {
    int row;
    void (*create)();
    void (*release)();
};

// A row whose create is also its exit is made empty and emptied. Rows without a routine keep their
// table in an object of its owner that starts in its first state and is freed by its destructor.
constexpr OwnedRow kOwnedRows[] = {
    // Freed keeping the instances: an exit in the middle of a run (a fatal error) leaves them to the
    // rooms; the shutdown deletes them through the map first.
    {kGlobalInstanceIdHash, InstanceIdMap_Create, InstanceIdMap_Free},
    {kGlobalRandom, SeedRandom, nullptr},
    {kGlobalLiveRooms, Room_EmptyLiveRooms, Room_EmptyLiveRooms},
    {kGlobalFrameTimer, nullptr, nullptr},
    {kGlobalRoomTable, Room_EmptyTable, Room_EmptyTable},
    {kGlobalRoomNames, Room_EmptyNames, Room_EmptyNames},
    {kGlobalRoomOrder, Room_EmptyOrder, Room_EmptyOrder},
    {kGlobalSpriteNames, Sprite_CreateNameMap, Sprite_FreeNameMap},
    {kGlobalAudioTables, Audio_FreeTables, Audio_FreeTables},
    {kGlobalLegacySounds, Sound_Free, Sound_Free},
    {kGlobalCameras, nullptr, nullptr},
    {kGlobalCameraManager, nullptr, ResetCameras},
    {kGlobalRenderState, nullptr, nullptr},
    {kGlobalSoundHardware, Slot_FreeTable, Sound_FreeHardware},
    {kGlobalCodePreparation, nullptr, nullptr},
    {kGlobalLayerPools, nullptr, nullptr},
    {kGlobalPendingLists, PendingLists_Reset, PendingLists_Reset},
    {kGlobalPersistentInstances, PersistentCarry_FreeAll, PersistentCarry_FreeAll},
    {kGlobalExtensionTable, Extension_FreeAll, Extension_FreeAll},
    {kGlobalFixtureHash, PhysicsFixture_CreateTable, PhysicsFixture_FreeTable},
    {kGlobalSurfaceHash, Surface_CreateTable, Surface_FreeTable},
    {kGlobalHighscoreTexts, Highscore_CreateTexts, nullptr},
    {kGlobalRenderTargets, Textures_DiscardTargets, nullptr},
    {kGlobalVertexFormatHash, VertexFormat_CreateTable, VertexFormat_FreeTable},
    {kGlobalGestureLists, Gesture_EmptyLists, Gesture_EmptyLists},
    {kGlobalFrustumPlanes, nullptr, nullptr},
    {kGlobalJointHash, PhysicsJoint_CreateTable, PhysicsJoint_FreeTable},
};

// The core owns the other six: slot flags, object table, collector records, name arrays, consoles.
static_assert(std::size(kOwnedRows) + 6 == kEngineGlobalCount, "every row above the core has its owner here");

bool Bound = false;

}  // namespace

void Runner_BindEngineGlobals() {
    if (Bound) return;
    Bound = true;
    for (const OwnedRow& r : kOwnedRows) EngineGlobals_Bind(r.row, r.create, r.release);
    // Nothing has used the core's rows yet: making them again puts every row in its place.
    EngineGlobals_Free();
    EngineGlobals_Create();
    // Registered after every static object was made, so it runs before any of their destructors.
    std::atexit(EngineGlobals_Free);
}
