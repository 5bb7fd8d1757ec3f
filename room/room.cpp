// room/room.cpp: a room's life: construction, reset, copying from another room, its instances and their deletion.
#include "room/room.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/code.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "graphics/gr_d3d_pending.h"
#include "room/camera_manager.h"
#include "room/instance_commands.h"
#include "room/layers/layers_build.h"
#include "room/room_table.h"
#include "world/collision_tree.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"
#include "world/object_table.h"
#include "world/physics_hooks.h"

namespace {

constexpr int32_t kTreeRebuildChanges = 250;

constexpr const char* kModule = "Room_Class";

char* CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(size, kModule, __LINE__, false));
    std::memcpy(copy, text, size);
    return copy;
}

template <typename T>
void CopyList(cARRAY_STRUCTURE<T>& to, const cARRAY_STRUCTURE<T>& from) {
    to.SetLength(from.length);
    if (from.length > 0) std::memcpy(static_cast<void*>(to.storage), from.storage, sizeof(T) * size_t(from.length));
}

// The game data's ARGB word to the engine's colour order (red in the low byte), alpha dropped.
uint32_t ArgbToColour(uint32_t argb) { return (argb & 0xFF) << 16 | (argb & 0xFF00) | (argb >> 16 & 0xFF); }

LiveTile ToLiveTile(const RoomTile& t) {
    LiveTile live{};
    live.x = float(t.x);
    live.y = float(t.y);
    live.background = t.background;
    live.left = t.left;
    live.top = t.top;
    live.width = t.width;
    live.height = t.height;
    live.depth = float(t.depth);
    live.id = t.id;
    live.xScale = t.xScale;
    live.yScale = t.yScale;
    live.blend = t.colour & 0xFFFFFF;
    live.alpha = float(t.colour >> 24) / 255.0f;
    live.visible = true;
    return live;
}

}  // namespace

CRoom::CRoom() { Clear(); }

CRoom::~CRoom() {
    // Clean Up code may look at the room it runs in; the room it was called from comes back after,
    // unless that was this one.
    CRoom* previous = CurrentRoom;
    Runner_SetCurrentRoom(this);
    if (LayerMode) {
        for (CInstance *instance = active.head, *next; instance; instance = next) {
            next = instance->next;
            if (instance->markedDestroyed || instance->deactivated || instance->persistent) continue;
            Event_Perform(instance, instance, kEventCleanUp, 0);
        }
    }
    Clear();
    MemoryManager_Free(name);
    name = nullptr;
    Runner_SetCurrentRoom(previous == this ? nullptr : previous);
}

void CRoom::Clear() {
    DeleteActiveInstances();
    DeleteDeactivatedInstances();
    createdIds.Free();
    createdCount = 0;
    FreeTiles();
    sourceInstances.Free();
    sourceTiles.Free();
    hasSource = false;
    ownsSource = false;
    MemoryManager_Free(caption);
    caption = nullptr;
    MemoryManager_Free(creationCodeText);
    creationCodeText = nullptr;
    creationCode = nullptr;
    speed = 30;
    width = 640;
    height = 480;
    persistent = false;
    colour = 0xC0C0C0;
    showColour = true;
    for (RoomBackground& b : backgrounds) b = RoomBackground{};
    viewsEnabled = false;
    clearWithWindowColour = false;
    clearDisplayBuffer = false;
    for (RoomView& v : views) {
        if (LayerMode && v.cameraId != -1) CameraManager.DestroyCamera(v.cameraId);
        const int32_t surface = v.surfaceId;
        v = RoomView{};
        v.surfaceId = surface;
    }
    Physics_Hooks.destroyRoomWorld(this);
    physicsWorld = false;
    gravityX = gravityY = 0;
    pixelsToMetres = 0.0f;
    formatNumber = 0;
    Layers_Clear(this);
}

void CRoom::SetName(const char* text) {
    MemoryManager_Free(name);
    name = CopyText(text);
}

void CRoom::CopyFrom(const CRoom& source, bool createPlacedInstances) {
    caption = CopyText(source.caption);
    width = source.width;
    height = source.height;
    speed = source.speed;
    persistent = source.persistent;
    colour = source.colour;
    showColour = source.showColour;
    creationCodeText = CopyText(source.creationCodeText);
    creationCode = source.creationCode;
    physicsWorld = source.physicsWorld;
    gravityX = source.gravityX;
    gravityY = source.gravityY;
    pixelsToMetres = source.pixelsToMetres;
    formatNumber = source.formatNumber;
    for (int i = 0; i < kRoomBackgroundCount; ++i) backgrounds[i] = source.backgrounds[i];
    viewsEnabled = source.viewsEnabled;
    clearWithWindowColour = source.clearWithWindowColour;
    clearDisplayBuffer = source.clearDisplayBuffer;
    for (int i = 0; i < kRoomViewCount; ++i) {
        const int32_t surface = views[i].surfaceId;
        views[i] = source.views[i];
        views[i].surfaceId = surface;
        const CCamera* copy = LayerMode ? CameraManager.CloneCamera(source.views[i].cameraId) : nullptr;
        views[i].cameraId = copy ? copy->GetId() : -1;
    }
    Physics_Hooks.copyRoomWorld(this, &source);
    Layers_CopyFromRoom(this, &source);

    // A live copy shares the template's record but has no lists; a duplicate gets its own lists.
    hasSource = source.hasSource || ownsSource;
    if (ownsSource) {
        CopyList(sourceInstances, source.sourceInstances);
        CopyList(sourceTiles, source.sourceTiles);
    }

    if (createPlacedInstances && source.hasSource) {
        const int32_t placed = source.sourceInstances.length;
        if (placed > 0) {
            createdIds.SetLength(placed);
            createdCount = 0;
        }
        for (int32_t i = 0; i < placed; ++i) {
            const RoomInstanceRecord& r = source.sourceInstances.Get(i);
            if (r.objectIndex < 0) continue;
            auto* instance = new CInstance(float(r.x), float(r.y), r.id, r.objectIndex, true);
            instance->creationCode = Code_GetByIndex(r.creationCode);
            instance->preCreationCode = Code_GetByIndex(r.preCreationCode);
            instance->SetImageXScale(r.xScale);
            instance->SetImageYScale(r.yScale);
            instance->SetImageAngle(r.angle);
            instance->image_blend = ArgbToColour(r.colour);
            instance->image_alpha = float(r.colour >> 24) / 255.0f;
            Layer_AddInstance(this, Layer_FindById(this, Layer_GetInstanceLayerId(this, r.id)), instance);
            active.InsertByDepth(instance);
            InstanceIdMap_Insert(instance);
            CollisionTree_AddInstance(instance);
            Physics_Hooks.buildBody(instance, this);
            createdIds.Get(createdCount++) = r.id;
        }
        for (int32_t i = 0; i < source.sourceTiles.length; ++i) PushTile(ToLiveTile(source.sourceTiles.Get(i)));
    } else if (!ownsSource) {
        for (int32_t i = 0; i < source.tiles.count; ++i) PushTile(source.tiles.items[i]);
    }

    // Template rooms normally hold no instances; a room that does passes copies on.
    for (const CInstance* i = source.active.head; i; i = i->next) {
        auto* copy = new CInstance(i->x, i->y, i->id, i->object_index, false);
        copy->CopyFrom(*i, true);
        active.InsertByDepth(copy);
        InstanceIdMap_Insert(copy);
    }
    for (const CInstance* i = source.deactivated.head; i; i = i->next) {
        auto* copy = new CInstance(i->x, i->y, i->id, i->object_index, false);
        copy->CopyFrom(*i, false);
        deactivated.PushBack(copy);
        InstanceIdMap_Insert(copy);
    }
}

CInstance* CRoom::Link(CInstance* instance, CLayer* layer) {
    active.InsertByDepth(instance);
    InstanceIdMap_Insert(instance);
    if (layer) Layer_AddInstance(this, layer, instance);
    else Layer_PlaceInstance(this, instance);
    CollisionTree_AddInstance(instance);
    Physics_Hooks.buildBody(instance, this);
    return instance;
}

CInstance* CRoom::CreateInstance(float x, float y, int32_t objectIndex) {
    return Link(new CInstance(x, y, ++LastInstanceId, objectIndex, true));
}

CInstance* CRoom::CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex) {
    auto* instance = new CInstance(x, y, ++LastInstanceId, objectIndex, true);
    instance->depth = depth;
    return Link(instance);
}

CInstance* CRoom::CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex) {
    if (!layer) return nullptr;
    auto* instance = new CInstance(x, y, ++LastInstanceId, objectIndex, true);
    instance->depth = float(layer->depth);
    return Link(instance, layer);
}

void CRoom::DeleteInstance(CInstance* instance) {
    // The flag may already have changed while the activation pass has not run: the list that
    // holds the instance decides (the deactivated list is the short one to search).
    DeleteFrom(deactivated.Contains(instance) ? deactivated : active, instance);
}

void CRoom::DeleteFrom(InstanceList& list, CInstance* instance) {
    Layer_TakeInstanceOff(this, instance);
    InstanceIdMap_Delete(instance->id);
    list.Remove(instance, kInstanceDelete);
}

void CRoom::DeleteActiveInstances() {
    while (CInstance* instance = active.head) {
        Layer_TakeInstanceOff(this, instance);
        InstanceIdMap_Delete(instance->id);
        active.Unlink(instance);
        Instance_ResortList.Remove(instance);
        Instance_ObjectChangeList.Remove(instance);
        Instance_ActivationList.Remove(instance);
        Instance_Free(instance);
    }
}

void CRoom::DeleteDeactivatedInstances() {
    while (CInstance* instance = deactivated.head) {
        Layer_TakeInstanceOff(this, instance);
        InstanceIdMap_Delete(instance->id);
        deactivated.Remove(instance, kInstanceDelete);
    }
}

namespace {

// The sweep goes by the notes when the active list is at least this many times longer.
constexpr int64_t kSweepByNotesRatio = 8;

// The walk of a sweep reads each instance's link once the one before arrived, one miss after
// another at 100,000 instances. Instances destroyed in the order of the list (a loop over them, or
// two interleaved loops) are noted in that order too, so the instance noted some entries after the
// one being deleted is likely one the walk reaches soon: its pass line starts loading. A hint only.
constexpr int32_t kNotedLoadAhead = 16;
void LoadNotedAhead(const CInstance* deleting) {
    const UnsweptInstances& noted = Instance_Unswept;
    const int32_t at = deleting->unsweptSlot + kNotedLoadAhead;
    if (deleting->unsweptSlot < 0 || at >= noted.count) return;
    if (const CInstance* later = noted.items[at]) Instance_PrefetchPassLines(Instance_PassLines(later));
}

}  // namespace

bool CRoom::SweepNoted() {
    // Every destroyed instance of the active list is noted; when few are noted against the list's
    // length, they are deleted from the notes in the list's order, which the walk would keep.
    const UnsweptInstances& noted = Instance_Unswept;
    if (!active.ordered || int64_t(noted.count) * kSweepByNotesRatio >= int64_t(active.count)) return false;
    std::vector<CInstance*> swept;
    for (int32_t i = 0; i < noted.count; ++i) {
        CInstance* instance = noted.items[i];
        if (instance && instance->holder == &active && instance->markedDestroyed) swept.push_back(instance);
    }
    std::sort(swept.begin(), swept.end(), InstanceList::Before);
    DeleteSwept(swept);
    return true;
}

void CRoom::DeleteSwept(const std::vector<CInstance*>& swept) {
    constexpr size_t kAhead = 8;
    const size_t n = swept.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) Instance_PrefetchBlock(swept[i + kAhead]);
        DeleteSweptOne(swept[i]);
    }
}

void CRoom::DeleteSweptOne(CInstance* instance) {
    Instance_ResortList.Remove(instance);
    DeleteFrom(active, instance);
}

void CRoom::RemoveDestroyedInstances() {
    // Nothing was destroyed since the last sweep: no walk of every instance.
    if (Instance_DestroyedUnswept == 0) return;
    // Past 250 destructions one rebuild is cheaper than removing the entries one by one.
    const bool rebuild = CollisionTree_Enabled() && Instance_ChangeCount > kTreeRebuildChanges;
    if (rebuild) CollisionTree_Drop();
    if (!SweepNoted()) {
        // The walk runs some destroyed instances ahead of the deletions, loading each as it finds
        // it, so its next link is read while a deletion works: a deletion changes no link ahead of
        // where it stands, and the order of deletions is the walk's.
        constexpr uint32_t kWindow = 8;
        CInstance* found[kWindow];
        uint32_t taken = 0, deleted = 0;
        auto deleteNext = [&] {
            CInstance* instance = found[deleted++ % kWindow];
            LoadNotedAhead(instance);
            DeleteSweptOne(instance);
        };
        for (CInstance* instance = active.head; instance; instance = instance->next) {
            // The next step's instance loads while this step's deletion works.
            if (const CInstance* next = instance->next) Instance_PrefetchPassLines(Instance_PassLines(next));
            if (!instance->markedDestroyed) continue;
            Instance_PrefetchBlock(instance);
            if (taken - deleted == kWindow) deleteNext();
            found[taken++ % kWindow] = instance;
        }
        while (deleted != taken) deleteNext();
    }
    // The deleted have left the notes; those of other lists (asleep, or another room's) stay.
    Instance_CompactUnswept();
    if (rebuild) CollisionTree_Build();
    Instance_ChangeCount = 0;
    Instance_DestroyedUnswept = 0;
}

void CRoom::ApplyActivation() {
    for (CInstance *instance = deactivated.head, *next; instance; instance = next) {
        next = instance->next;
        if (instance->deactivated) continue;
        deactivated.Unlink(instance);
        active.InsertByDepth(instance);
        if (instance->object) instance->object->AddInstance(instance);
        if (instance->markedDestroyed) Instance_NoteUnswept(instance);
    }
    for (CInstance *instance = active.head, *next; instance; instance = next) {
        next = instance->next;
        if (!instance->deactivated) continue;
        active.Unlink(instance);
        deactivated.PushBack(instance);
        if (instance->object) instance->object->RemoveInstance(instance);
    }
}

void CRoom::CleanUpPersistent() {
    for (CInstance *instance = active.head, *next; instance; instance = next) {
        next = instance->next;
        if (instance->persistent) Event_Perform(instance, instance, kEventCleanUp, 0);
    }
}
