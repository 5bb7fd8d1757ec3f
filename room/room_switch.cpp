// room/room_switch.cpp: room start and end, the persistent carry between rooms, room switches, game end and restart.
#include "room/room_switch.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "core/code.h"
#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/game_options.h"
#include "core/console.h"
#include "core/debug_tag_hooks.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/pending_room.h"
#include "core/runner_globals.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "core/shell_hooks.h"
#include "graphics/draw_primitives.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/render_state.h"
#include "resources/fonts/text.h"
#include "room/camera_manager.h"
#include "room/particles/effects.h"
#include "room/extension_hooks.h"
#include "room/instance_commands.h"
#include "room/particles/particles.h"
#include "room/room.h"
#include "room/room_commands.h"
#include "room/room_table.h"
#include "room/sound_hooks.h"
#include "room/views.h"
#include "world/collision_tree.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_id_map.h"
#include "world/object_table.h"
#include "world/physics_hooks.h"

cARRAY_CLASS<CRoom> LiveRooms;
int32_t CurrentRoomIndex = 0;
InstanceArray PersistentCarry;

RoomExtensionHooks Room_ExtensionHooks;

namespace {

// Cursor constants of the window.
constexpr int32_t kCursorDefault = 0;
constexpr int32_t kCursorNone = -1;

// Other event numbers.
constexpr int32_t kOtherGameStart = 2;
constexpr int32_t kOtherGameEnd = 3;
constexpr int32_t kOtherRoomStart = 4;
constexpr int32_t kOtherRoomEnd = 5;

// A copy that lives outside every room, list and map: made with the instance's id, joining nothing.
CInstance* CarryCopy(const CInstance& instance) {
    auto* copy = new CInstance(instance.x, instance.y, instance.id, instance.object_index, false);
    copy->CopyFrom(instance, false);
    return copy;
}

void FreeCarry() {
    for (int32_t i = 0; i < PersistentCarry.count; ++i) Instance_Free(PersistentCarry.items[i]);
    PersistentCarry.Free();
}

// A carried instance replaces the placed instance of the same id, or joins the room as a new one;
// either way it goes on the layer of its depth, as the layers have started already.
void BringInCarried(CRoom& room, const CInstance& carried) {
    CInstance* target = nullptr;
    for (CInstance* i = room.active.head; i && !target; i = i->next) {
        if (i->id == carried.id) target = i;
    }
    if (target) {
        if (LayerMode) {
            target->depth = carried.depth;
            Layer_TakeInstanceOff(&room, target);
        }
        target->CopyFrom(carried, true);
        // The carried depth may differ from the placed one: the list stays in depth order.
        if (target->sortDepth != target->depth) {
            room.active.Unlink(target);
            room.active.InsertByDepth(target);
        }
    } else {
        target = new CInstance(carried.x, carried.y, carried.id, carried.object_index, false);
        if (LayerMode) target->depth = carried.depth;
        target->CopyFrom(carried, true);
        room.active.InsertByDepth(target);
        InstanceIdMap_Insert(target);
    }
    Physics_Hooks.rebuildBody(target);
    target->carriedIn = true;
    target->onLayer = false;
    target->layer = -1;
    Layer_PlaceInstance(&room, target);
}

// Pre-Create, pre-creation code, Create and creation code of each placed instance, in source order.
void RunPlacedCreation(CRoom& room) {
    for (int32_t i = 0; i < room.createdCount; ++i) {
        CInstance* instance = Instance_FindById(room.createdIds.Get(i));
        if (!instance) continue;
        if (instance->carriedIn) {
            instance->carriedIn = false;
            continue;
        }
        // Checked once: an instance destroyed by its own Pre-Create still gets its Create.
        if (instance->markedDestroyed) continue;
        RValue result{};
        Event_PerformFromObject(instance, instance, instance->object_index, kEventPreCreate, 0);
        if (instance->preCreationCode) Code_ExecuteChecked(instance, instance, instance->preCreationCode, &result, 0);
        Event_PerformFromObject(instance, instance, instance->object_index, kEventCreate, 0);
        if (instance->creationCode) Code_ExecuteChecked(instance, instance, instance->creationCode, &result, 0);
        RValue_FreeIfNeeded(&result);
        instance->created = true;
    }
    room.createdIds.Free();
    room.createdCount = 0;
}

void RunRoomCreationCode(const CRoom& room) {
    if (!room.creationCodeText || !room.creationCode) return;
    RValue result{};
    if (ScriptObjectsEnabled && GlobalScriptObject) {
        // The code runs in the global object's scope; variable access reads it as an object base,
        // as it does for layer and camera scripts.
        auto* global = reinterpret_cast<CInstance*>(GlobalScriptObject);
        Code_ExecuteChecked(global, global, room.creationCode, &result, 0);
    } else {
        auto* temporary = new CInstance(0.0f, 0.0f, 0, 0, false);
        Code_ExecuteChecked(temporary, temporary, room.creationCode, &result, 0);
        Instance_Free(temporary);
    }
    RValue_FreeIfNeeded(&result);
}

}  // namespace

void PersistentCarry_FreeAll() { FreeCarry(); }

void Room_EmptyLiveRooms() { LiveRooms.SetLength(0); }

void Room_HeadlessExit() {
    std::fflush(nullptr);
    // At once: no static destructor may run over the live rooms and instances.
    std::_Exit(0);
}

void Room_Start(int32_t index, bool firstStart) {
    PendingRoom = kPendingNone;
    if (firstStart) Shell_Hooks.clearInput();
    Effect_Clear();

    if (index >= LiveRooms.GetLength()) LiveRooms.SetLength(index + 1);
    CurrentRoomIndex = index;
    CRoom* room = LiveRooms.Get(index);
    const bool newEntry = room == nullptr;
    if (room) {
        Runner_SetCurrentRoom(room);
        for (CInstance* i = room->active.head; i; i = i->next) {
            if (i->object) i->object->AddInstance(i);
            InstanceIdMap_Insert(i);
        }
    } else {
        const CRoom* templateRoom = Room_Get(index);
        assert(templateRoom && "a room start for a room that does not exist");
        room = new CRoom();
        LiveRooms.Set(index, room);
        Runner_SetCurrentRoom(room);
        room->CopyFrom(*templateRoom, true);
    }
    if (!newEntry || !CollisionTree_Get()) CollisionTree_Build();
    if (LayerMode) CameraManager.RoomStart();
    Layers_StartRoom(room);
    ParticleSystem_RoomStart();
    Window_FitToRoom();

    for (int32_t i = 0; i < PersistentCarry.count; ++i) {
        CInstance* carried = PersistentCarry.items[i];
        BringInCarried(*room, *carried);
        Instance_Free(carried);
        PersistentCarry.items[i] = nullptr;
    }
    PersistentCarry.Free();

    if (newEntry) RunPlacedCreation(*room);
    room->RemoveDestroyedInstances();
    if (firstStart) {
        Event_PerformAll(kEventOther, kOtherGameStart);
        room->RemoveDestroyedInstances();
    }
    if (newEntry) RunRoomCreationCode(*room);
    // The first room is built: a headless run ends before its Room Start, creation code or not.
    if (RunnerHeadless) Room_HeadlessExit();
    Event_PerformAll(kEventOther, kOtherRoomStart);
    room->RemoveDestroyedInstances();
}

void Room_End(bool gameEnding) {
    if (LayerMode) CameraManager.RoomEnd();
    CRoom* room = CurrentRoom;
    if (!room) return;

    room->RemoveDestroyedInstances();
    // The event gate lets Room End through although a change is pending.
    const int32_t pending = PendingRoom;
    PendingRoom = kPendingNone;
    Event_PerformAll(kEventOther, kOtherRoomEnd);
    room->RemoveDestroyedInstances();
    if (gameEnding) {
        room->CleanUpPersistent();
        Event_PerformAll(kEventOther, kOtherGameEnd);
        room->RemoveDestroyedInstances();
    }
    PendingRoom = pending;
    ParticleSystem_RoomEnd();
    Shell_Hooks.resetVirtualButtons();

    FreeCarry();
    for (CInstance* i = room->active.head; i; i = i->next) {
        if (i->markedDestroyed || i->deactivated || !i->persistent) continue;
        PersistentCarry.Push(CarryCopy(*i));
        i->MarkDestroyed();
        i->carriedAway = true;  // a value naming it goes on to the copy in the next room
        ++Instance_ChangeCount;
    }
    room->RemoveDestroyedInstances();

    if (room->persistent) {
        // Unbound while the id map still finds them; the elements wait for the next visit.
        Layers_EndRoom(room);
        // Its instances wait in the room's list, out of sight of the object lists and the id map.
        for (CInstance* i = room->active.head; i; i = i->next) {
            if (i->markedDestroyed || i->deactivated || i->persistent) continue;
            if (i->object) i->object->RemoveInstance(i);
            InstanceIdMap_Delete(i->id);
        }
    } else {
        Layers_EndRoom(room);
        assert(LiveRooms.Get(CurrentRoomIndex) == room && "the current room is the live room of its index");
        LiveRooms.Set(CurrentRoomIndex, nullptr);
        delete room;
        Runner_SetCurrentRoom(nullptr);
    }
    CollisionTree_Reset();
    Instance_ActivationList.Clear();
}

void SwitchRoom(int32_t index) {
    if (!Room_Exists(index)) {
        Room_Goto(index);  // the report and the quit code
        return;
    }
    if (LayerMode && GameHeader.debugOff == 0) {
        char tag[512];
        std::snprintf(tag, sizeof tag, "Room switch from %s to %s", CurrentRoom ? Room_GetName(CurrentRoomIndex) : "",
                      Room_GetName(index));
        DebugTag_Hooks.add(2, tag);
    }
    MemoryManager_LogEvent("SwitchRoom to %s", Room_GetName(index));
    Room_End(false);
    Room_Start(index, false);
}

RoomSoundHooks Room_SoundHooks;

void Game_End() {
    Room_End(true);
    LiveRooms.SetLength(0);
    Runner_SetCurrentRoom(nullptr);
    // Only a restart could take the carried instances on, and it throws them away first.
    FreeCarry();
    if (!Room_ExtensionHooks.runFinalFunctions()) return;
    Shell_Hooks.setCursor(kCursorDefault);
    Room_SoundHooks.stopAllSounds();
    GR_Draw_ResetState();
    RenderStateManager::SetDefaults();
    CollisionTree_Reset();
    GC_Collect();
}

void Room_ForgetLiveRooms() {
    for (int32_t i = 0; i < LiveRooms.GetLength(); ++i) {
        CRoom* room = LiveRooms.Get(i);
        if (!room) continue;
        for (InstanceList* list : {&room->active, &room->deactivated}) {
            while (CInstance* instance = list->head) list->Unlink(instance);
        }
    }
    Runner_SetCurrentRoom(nullptr);
    LiveRooms.SetLength(0);
}

void Game_Restart() {
    if (LayerMode) GR_Draw_SetColour(GameOptions.drawColour);
    Object_RebuildEventLists();
    RunnerGlobals.score = 0;
    RunnerGlobals.lives = -1;
    RunnerGlobals.cursorSprite = -1;
    FrameCounter = 0;
    TransitionKind = 0;
    if (!Room_ExtensionHooks.runInitFunctions()) return;
    Shell_Hooks.setCursor((GameOptions.bits & kOptionShowCursor) ? kCursorDefault : kCursorNone);
    GR_SetInterpolation(GraphicsDevice.interpolation);
    LiveRooms.SetLength(0);
    LiveRooms.SetLength(Room_Count());
    FreeCarry();

    const int32_t first = Room_First();
    if (!Room_Exists(first)) {
        // Game data whose room order names no room has nothing to run.
        OutputConsole->Output("No room to start: the room order's first room %d does not exist\n", first);
        Game_RequestEnd();
        return;
    }
    PendingRoom = first;
    Room_Start(first, true);
    if (PendingRoom >= 0) SwitchRoom(PendingRoom);
    MemoryManager_PrintTotal();
}
