// room/layers/layers.cpp: the layer and element pools, a room's layer list and id maps, elements, and room start and end.
#include "room/layers/layers.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

#include "core/console.h"
#include "core/frame_hooks.h"
#include "core/frame_timer.h"
#include "core/game_header.h"
#include "core/value_convert.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/instance_commands.h"
#include "room/room.h"
#include "room/room_table.h"
#include "world/instance.h"
#include "world/instance_id_map.h"
#include "world/layer_hooks.h"

// Next id for Layer_AddElement and Layer_AddInstance, shared by the layers of every room.
// Layer_InsertElement takes an element with its id already set, so whoever brings ready-made ids
// must keep this counter above them.
int32_t NextElementId = 0;
uint32_t GlobalTileMask = kTileDefaultMask;
// -1 selects the current room. An id without a room has the same effect, see Layer_GetTargetRoom.
int32_t LayerTargetRoom = -1;
// Created on demand by Layers_EnsureScriptInstance. Each place that frees it also sets it to null,
// so the next demand makes a new one.
CInstance* LayerScriptInstance = nullptr;
// A lower bound for new layer ids: NextLayerId goes above this and above the last id it gave out.
int32_t LayerIdFromData = 0;
int32_t LayerIdAtRunTime = 0;

namespace {

constexpr const char* kModule = "Room_Layers";
// Starting capacity of a room's three id maps, used by the constructor and again after
// Layers_Clear.
constexpr int32_t kMapCapacity = 128;
constexpr int32_t kNoInstance = -14;  // an instance element that names no instance to destroy

// Free records in a list threaded through their own next links; a dry pool allocates its grow count
// and doubles it. Records live until exit.
template <typename T>
class LayerPool {
public:
    // The first refill is as large as the first stock, and doubling starts after it: a pool of 32
    // grows to 64, 128 and then 256 records in total.
    explicit LayerPool(int32_t firstStock) : grow(firstStock) { Allocate(firstStock); }
    T* Take() {
        if (!free) {
            Allocate(grow);
            grow *= 2;
        }
        // The link is read before the record is reset to its defaults, because the reset wipes it.
        // The cast is there because an element's next points to the base type.
        T* record = free;
        free = static_cast<T*>(record->next);
        *record = T{};
        return record;
    }
    // The reset comes first, since it would also clear the free-list link. Anything the record
    // owns must be released beforehand, as the reset forgets the pointers.
    void GiveBack(T* record) {
        *record = T{};
        record->next = free;
        free = record;
    }

private:
    // Also used for refills. Every new record enters the free list through GiveBack, so the last
    // one of the block is the first to be taken.
    void Allocate(int32_t n) {
        blocks.emplace_back(new T[size_t(n)]);
        T* block = blocks.back().get();
        for (int32_t i = 0; i < n; ++i) GiveBack(&block[i]);
    }
    T* free = nullptr;
    // Size of the next block, not of the last one.
    int32_t grow;
    // Owns the memory. Growing the vector moves the pointers to the blocks and not the records, so
    // layer and element addresses stay valid.
    std::vector<std::unique_ptr<T[]>> blocks;
};

// One pool per record type, because a pool hands out arrays of a single type; the first stocks
// differ, from 32 layers to 1024 tiles.
struct Pools {
    LayerPool<CLayer> layers{32};
    LayerPool<CLayerBackgroundElement> backgrounds{32};
    LayerPool<CLayerInstanceElement> instances{256};
    LayerPool<CLayerOldTilemapElement> oldTilemaps{32};
    LayerPool<CLayerSpriteElement> sprites{64};
    LayerPool<CLayerTilemapElement> tilemaps{32};
    LayerPool<CLayerParticleSystemElement> particles{32};
    LayerPool<CLayerTileElement> tiles{1024};
    LayerPool<OldTileChunk> chunks{32};
};

// Built on the first call, so it does not depend on the order in which globals are constructed.
Pools& ThePools() {
    static Pools pools;
    return pools;
}

// Takes the larger of the two counters plus one. With 12 from the data and 0 at run time the first
// id is 13 and the next 14; data loaded later with a higher bound lifts the sequence again.
int32_t NextLayerId() {
    LayerIdAtRunTime = (LayerIdFromData > LayerIdAtRunTime ? LayerIdFromData : LayerIdAtRunTime) + 1;
    return LayerIdAtRunTime;
}

// A missing neighbour means the element is at an end of the list, so the layer's first or last is
// changed instead. The element must be in this very list, or the ends and the count go wrong. The
// id maps and element->layer are left to the caller.
void Unlink(CLayer* layer, CLayerElement* element) {
    (element->previous ? element->previous->next : layer->first) = element->next;
    (element->next ? element->next->previous : layer->last) = element->previous;
    element->next = element->previous = nullptr;
    --layer->count;
}

// Expects an unlinked element. In an empty layer it becomes the last element as well. Active
// instances and newly added elements go here.
void LinkFront(CLayer* layer, CLayerElement* element) {
    element->previous = nullptr;
    element->next = layer->first;
    (layer->first ? layer->first->previous : layer->last) = element;
    layer->first = element;
    ++layer->count;
}

// The place for deactivated instances; several walks over a layer stop early because they are
// gathered at this end.
void LinkEnd(CLayer* layer, CLayerElement* element) {
    element->next = nullptr;
    element->previous = layer->last;
    (layer->last ? layer->last->next : layer->first) = element;
    layer->last = element;
    ++layer->count;
}

// Leaves the layer map alone, which lets Layer_SetDepth take a layer out and relink it under the
// same id.
void UnlinkLayer(CRoom* room, CLayer* layer) {
    RoomLayers& l = room->layers;
    (layer->previous ? layer->previous->next : l.first) = layer->next;
    (layer->next ? layer->next->previous : l.last) = layer->previous;
    layer->next = layer->previous = nullptr;
    --l.count;
}

// Links `layer` after `after` (null: at the front).
void LinkLayerAfter(CRoom* room, CLayer* layer, CLayer* after) {
    RoomLayers& l = room->layers;
    layer->previous = after;
    // Read from `after` before its next link is overwritten below; the other way round the layer
    // would point to itself.
    layer->next = after ? after->next : l.first;
    (layer->next ? layer->next->previous : l.last) = layer;
    (after ? after->next : l.first) = layer;
    ++l.count;
}

// Removing a key that is not there is allowed and does nothing.
template <typename Map>
void MapErase(Map& map, int32_t key) {
    const int32_t at = map.FindIndex(key);
    if (at >= 0) map.RemoveAt(at);
}

// Find gives the address of the stored pointer, hence the extra dereference.
CLayerInstanceElement* InstanceElementOf(CRoom* room, int32_t instanceId) {
    CLayerInstanceElement** found = room->layers.instanceMap.Find(instanceId);
    return found ? *found : nullptr;
}

// The cached element has to go along with the map entry: its record returns to the pool and may be
// handed out again as something else. The instance map is not touched, so callers dealing with an
// instance element clear that themselves.
void ForgetElement(CRoom* room, CLayerElement* element) {
    MapErase(room->layers.elementMap, element->id);
    if (room->layers.cachedElement == element) room->layers.cachedElement = nullptr;
}

// Both fields change together: onLayer false lets Layer_AddInstance accept the instance again, and
// layer -1 makes Layer_PlaceInstance choose by depth.
void Unbind(CInstance* instance) {
    instance->layer = -1;
    instance->onLayer = false;
}

}  // namespace

RoomLayers::RoomLayers() {
    layerMap.Init(kMapCapacity);
    elementMap.Init(kMapCapacity);
    instanceMap.Init(kMapCapacity);
}

// Makes sure the pools exist without emptying them, and drops state left from earlier: the script
// instance and the tile mask.
void Layers_InitPools() {
    ThePools();
    Instance_Free(LayerScriptInstance);
    LayerScriptInstance = nullptr;
    GlobalTileMask = kTileDefaultMask;
}

void Layers_EnsureScriptInstance() {
    if (!LayerScriptInstance) LayerScriptInstance = new CInstance(0.0f, 0.0f, 0, -1, false);
}

// The record comes with default values, without an id and in no room; Layer_InsertIntoRoom needs
// id and depth filled in.
CLayer* Layer_Take() { return ThePools().layers.Take(); }

// The name is freed only when the layer owns it, as after Layer_Create. The layer must already be
// empty and unlinked, because the reset loses its element list.
void Layer_GiveBack(CLayer* layer) {
    if (layer->ownsName) MemoryManager_Free(layer->name);
    ThePools().layers.GiveBack(layer);
}

// The type picks the pool; an unknown type gives null. The element is not on a layer yet.
CLayerElement* LayerElement_Take(int32_t type) {
    Pools& p = ThePools();
    CLayerElement* e = nullptr;
    switch (type) {
        case kLayerElementBackground: e = p.backgrounds.Take(); break;
        case kLayerElementInstance: e = p.instances.Take(); break;
        case kLayerElementOldTilemap: e = p.oldTilemaps.Take(); break;
        case kLayerElementSprite: e = p.sprites.Take(); break;
        case kLayerElementTilemap: e = p.tilemaps.Take(); break;
        case kLayerElementParticleSystem: e = p.particles.Take(); break;
        case kLayerElementTile: e = p.tiles.Take(); break;
        default: return nullptr;
    }
    // Written after Take, which resets the record. LayerElement_GiveBack chooses the pool by this
    // field, so it must not change while the element lives.
    e->type = type;
    return e;
}

// Frees what the record owns, then returns it to the pool of its type. The chunks of an old tile
// map are not released here: Layer_ClearElementState does that and has to run first, as in
// Layer_RemoveElement.
void LayerElement_GiveBack(CLayerElement* e) {
    Pools& p = ThePools();
    switch (e->type) {
        case kLayerElementBackground: {
            auto* b = static_cast<CLayerBackgroundElement*>(e);
            MemoryManager_Free(b->background);
            p.backgrounds.GiveBack(b);
            break;
        }
        case kLayerElementInstance: p.instances.GiveBack(static_cast<CLayerInstanceElement*>(e)); break;
        case kLayerElementOldTilemap: {
            auto* o = static_cast<CLayerOldTilemapElement*>(e);
            MemoryManager_Free(o->tileTable);
            p.oldTilemaps.GiveBack(o);
            break;
        }
        case kLayerElementSprite: p.sprites.GiveBack(static_cast<CLayerSpriteElement*>(e)); break;
        case kLayerElementTilemap: {
            auto* t = static_cast<CLayerTilemapElement*>(e);
            // Cells the element does not own are left alone; Tilemap_Resize is one place where it
            // becomes the owner.
            if (t->ownsCells) MemoryManager_Free(t->cells);
            p.tilemaps.GiveBack(t);
            break;
        }
        case kLayerElementParticleSystem: p.particles.GiveBack(static_cast<CLayerParticleSystemElement*>(e)); break;
        case kLayerElementTile: p.tiles.GiveBack(static_cast<CLayerTileElement*>(e)); break;
        default: break;
    }
}

OldTileChunk* OldTileChunk_Take() { return ThePools().chunks.Take(); }
void OldTileChunk_GiveBack(OldTileChunk* chunk) { ThePools().chunks.GiveBack(chunk); }

CLayerParticleSystemElement* Layer_AllocParticleSystemElement() {
    return static_cast<CLayerParticleSystemElement*>(LayerElement_Take(kLayerElementParticleSystem));
}

// Keeps the list in ascending depth, with a new layer behind those of equal depth. Inserting 100
// into 0, 100, 200 walks on to 200 and links the layer just before it.
void Layer_InsertIntoRoom(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    CLayer* before = room->layers.first;
    while (before && before->depth <= layer->depth) before = before->next;
    // With no deeper layer the new one goes after the last. If the first layer is already deeper,
    // its previous is null, which LinkLayerAfter takes as the front.
    LinkLayerAfter(room, layer, before ? before->previous : room->layers.last);
    room->layers.layerMap.Insert(layer->id, layer);
}

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name) {
    if (!room) return nullptr;
    CLayer* layer = Layer_Take();
    // Id and depth are set before the insert, which sorts by one and files the layer under the
    // other.
    layer->id = NextLayerId();
    layer->depth = depth;
    layer->name = String_Duplicate(name);
    layer->ownsName = name != nullptr;
    Layer_InsertIntoRoom(room, layer);
    return layer;
}

// For layers the room makes by itself to hold a depth. They have no name, and the dynamic flag
// lets them be destroyed once their last element is removed.
CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth) {
    if (!room) return nullptr;
    CLayer* layer = Layer_Take();
    layer->id = NextLayerId();
    layer->depth = depth;
    layer->dynamic = true;
    Layer_InsertIntoRoom(room, layer);
    return layer;
}

CLayer* Layer_FindById(CRoom* room, int32_t id) {
    if (!room) return nullptr;
    CLayer** found = room->layers.layerMap.Find(id);
    return found ? *found : nullptr;
}

// Ignores case. If several layers share a name, the one with the lowest depth wins, as the list is
// in ascending depth.
CLayer* Layer_FindByName(CRoom* room, const char* name) {
    if (!room || !name) return nullptr;
    for (CLayer* l = room->layers.first; l; l = l->next) {
        if (l->name && strcasecmp(l->name, name) == 0) return l;
    }
    return nullptr;
}

// The ascending order lets the walk stop at the first deeper layer. With dynamicOnly, another
// layer at the same depth is passed over and the search goes on among its equals.
CLayer* Layer_FindByDepth(CRoom* room, int32_t depth, bool dynamicOnly) {
    if (!room) return nullptr;
    for (CLayer* l = room->layers.first; l && l->depth <= depth; l = l->next) {
        if (l->depth == depth && (!dynamicOnly || l->dynamic)) return l;
    }
    return nullptr;
}

// Relinks the layer only if its neighbours no longer fit. Going down it lands before layers of
// equal depth, going up after them: with A 0, B 10, C 20, setting C to 10 gives A, C, B, while
// setting A to 10 gives B, A, C. The id stays, so the map needs no change.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth) {
    if (!room || !layer || layer->depth == depth) return;
    const int32_t old = layer->depth;
    layer->depth = depth;
    if (depth < old) {
        CLayer* found = layer->previous;
        while (found && found->depth >= depth) found = found->previous;
        // The direct neighbour already fits, so the order is right and only the depth value
        // changes.
        if (found && found == layer->previous) return;
        UnlinkLayer(room, layer);
        LinkLayerAfter(room, layer, found);
    } else {
        CLayer* found = layer->next;
        while (found && found->depth <= depth) found = found->next;
        if (found && found == layer->next) return;
        UnlinkLayer(room, layer);
        // The last layer is read after the unlink; before it, that could be the layer itself,
        // which would then be linked after itself.
        LinkLayerAfter(room, layer, found ? found->previous : room->layers.last);
    }
}

void Layer_Destroy(CRoom* room, int32_t layerId) {
    CLayer* layer = Layer_FindById(room, layerId);
    if (!layer || layer->beingDestroyed) return;
    // Removing elements below destroys their instances, and that can lead back here for the same
    // layer. The flag makes the inner call return, so the layer is given back once.
    layer->beingDestroyed = true;
    while (layer->first) Layer_RemoveElement(room, layer, layer->first, true);
    // Leaves the list and the map before the record goes to the pool, so no lookup can still reach
    // it.
    UnlinkLayer(room, layer);
    MapErase(room->layers.layerMap, layerId);
    Layer_GiveBack(layer);
}

// Empties the room's layers without destroying the instances, which are only taken off. The maps
// are renewed as a whole at the end, so layers are not erased from them one by one.
void Layers_Clear(CRoom* room) {
    if (!room) return;
    RoomLayers& l = room->layers;
    while (CLayer* layer = l.first) {
        while (layer->first) Layer_RemoveElement(room, layer, layer->first, false);
        UnlinkLayer(room, layer);
        Layer_GiveBack(layer);
    }
    l.layerMap.Free();
    l.elementMap.Free();
    l.instanceMap.Free();
    l.layerMap.Init(kMapCapacity);
    l.elementMap.Init(kMapCapacity);
    l.instanceMap.Init(kMapCapacity);
    l.cachedElement = nullptr;
}

// Id, and for an instance element the instanceId, must be set before the call because they are the
// map keys. The instance itself need not exist yet: the map leads to elements that are still
// unbound.
void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atEnd) {
    if (!room || !layer || !element) return;
    if (atEnd) LinkEnd(layer, element);
    else LinkFront(layer, element);
    element->layer = layer;
    room->layers.elementMap.Insert(element->id, element);
    if (element->type == kLayerElementInstance) {
        auto* i = static_cast<CLayerInstanceElement*>(element);
        room->layers.instanceMap.Insert(i->instanceId, i);
    }
}

// Gives the element a fresh id and links it at the front. Without build it stays unbuilt until
// Layers_StartRoom picks it up. Returns -1 when something is missing.
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool build) {
    if (!room || !layer || !element) return -1;
    element->id = NextElementId++;
    Layer_InsertElement(room, layer, element, false);
    if (build) Layer_BuildElementState(room, layer, element);
    return element->id;
}

// With dynamic set, only layers made for a depth are considered, and one is created if needed.
// Without it, any layer at that depth will do, and -1 comes back when there is none.
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool build, bool dynamic) {
    if (!room || !element) return -1;
    CLayer* layer = Layer_FindByDepth(room, depth, dynamic);
    if (!layer) {
        if (!dynamic) return -1;
        layer = Layer_CreateDynamic(room, depth);
    }
    return Layer_AddElement(room, layer, element, build);
}

// Remembers the last element looked up, so a run of calls on one element searches the map once.
// The cached record counts only if its id matches. outLayer is set to null when the element is not
// found.
CLayerElement* Layer_GetElement(CRoom* room, int32_t elementId, CLayer** outLayer) {
    if (!room) return nullptr;
    RoomLayers& l = room->layers;
    CLayerElement* element = l.cachedElement;
    if (!element || element->id != elementId) {
        CLayerElement** found = l.elementMap.Find(elementId);
        element = found ? *found : nullptr;
        l.cachedElement = element;
    }
    if (outLayer) *outLayer = element ? element->layer : nullptr;
    return element;
}

CLayerElement* Layer_FindElementByName(CLayer* layer, const char* name) {
    if (!layer || !name) return nullptr;
    for (CLayerElement* e = layer->first; e; e = e->next) {
        if (e->name && strcasecmp(e->name, name) == 0) return e;
    }
    return nullptr;
}

// Walks this layer's list and not the room's map, so an element on another layer is not found.
CLayerElement* Layer_FindElementById(CLayer* layer, int32_t elementId) {
    if (!layer) return nullptr;
    for (CLayerElement* e = layer->first; e; e = e->next) {
        if (e->id == elementId) return e;
    }
    return nullptr;
}

// The order matters: lookups are closed off first, then the built state is undone, then the record
// is unlinked and returned. destroyInstance decides whether the instance dies too or merely ends
// up on no layer.
void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance) {
    if (!room || !layer || !element) return;
    ForgetElement(room, element);
    Layer_ClearElementState(element);
    // Holds the instance id past LayerElement_GiveBack, which resets the element it came from.
    int32_t destroyId = kNoInstance;
    if (element->type == kLayerElementInstance) {
        auto* i = static_cast<CLayerInstanceElement*>(element);
        MapErase(room->layers.instanceMap, i->instanceId);
        if (i->instance) Unbind(i->instance);
        if (destroyInstance) destroyId = i->instanceId;
    }
    Unlink(layer, element);
    LayerElement_GiveBack(element);
    // Comes last, when list and maps no longer know the element, so layer code called during the
    // destruction finds nothing left to remove.
    if (destroyId != kNoInstance) {
        Instance_DestroyMatching(nullptr, nullptr, destroyId, true);
    }
}

// destroyEmptyLayer has an effect on dynamic layers only; other layers stay even with no elements.
void Layer_DeleteElement(CRoom* room, int32_t elementId, bool destroyEmptyLayer, bool destroyInstance) {
    CLayer* layer = nullptr;
    CLayerElement* element = Layer_GetElement(room, elementId, &layer);
    if (!element || !layer) return;
    Layer_RemoveElement(room, layer, element, destroyInstance);
    if (destroyEmptyLayer && layer->dynamic && layer->count == 0) Layer_Destroy(room, layer->id);
}

// Relinks the same record, so the id maps and the cached element stay correct. The old layer is
// kept even when this leaves it empty.
void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* target) {
    if (!room || !element || !target || element->layer == target) return;
    if (element->layer) Unlink(element->layer, element);
    CInstance* instance = nullptr;
    if (element->type == kLayerElementInstance) {
        instance = static_cast<CLayerInstanceElement*>(element)->instance;
        if (instance) {
            instance->layer = target->id;
            instance->onLayer = true;
        }
    }
    LinkFront(target, element);
    element->layer = target;
    // Sends a deactivated instance on from the front to the end. This must follow the change of
    // element->layer, which the function compares with the layer the instance names.
    if (instance) Layer_UpdateInstanceActivation(room, instance);
}

// The range test relies on the background type being the lowest and the tile type the highest. An
// instance element whose instance does not exist yet stays unbuilt, so a later Layers_StartRoom
// tries again.
void Layer_BuildElementState(CRoom* room, CLayer* layer, CLayerElement* element) {
    if (!element || element->built || element->type < kLayerElementBackground || element->type > kLayerElementTile)
        return;
    if (element->type == kLayerElementInstance) {
        Layer_BindInstanceElement(room, layer, static_cast<CLayerInstanceElement*>(element));
    } else if (element->type == kLayerElementOldTilemap) {
        Layer_BuildOldTilemap(room, layer, static_cast<CLayerOldTilemapElement*>(element));
    } else {
        element->built = true;
    }
}

// Undoes what building made but keeps ids, the tile table and map cells, so the element can be
// built again when the room next starts.
void Layer_ClearElementState(CLayerElement* element) {
    if (!element) return;
    if (element->type == kLayerElementInstance) {
        auto* i = static_cast<CLayerInstanceElement*>(element);
        // Looked up by id rather than taken from the element's pointer, so an instance that is
        // already gone is not touched.
        if (CInstance* instance = Instance_FindById(i->instanceId)) Unbind(instance);
        i->instance = nullptr;
    } else if (element->type == kLayerElementOldTilemap) {
        auto* o = static_cast<CLayerOldTilemapElement*>(element);
        while (OldTileChunk* chunk = o->firstChunk) {
            // The next link is read before the chunk is given back, because the pool resets it.
            o->firstChunk = chunk->next;
            OldTileChunk_GiveBack(chunk);
        }
        o->lastChunk = nullptr;
        o->chunkCount = 0;
    }
    element->built = false;
}

// Ties an element to its living instance. If there is none, it returns with the element still
// unbuilt.
void Layer_BindInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element) {
    if (!room || !layer || !element) return;
    CInstance* instance = Instance_FindById(element->instanceId);
    if (!instance) return;
    if (instance->layer != -1 && instance->onLayer) {
        // Already on a layer through another element: that element goes.
        CLayer* other = Layer_FindById(room, instance->layer);
        for (CLayerElement* e = other ? other->first : nullptr; e; e = e->next) {
            if (e == element || e->type != kLayerElementInstance) continue;
            if (static_cast<CLayerInstanceElement*>(e)->instance != instance) continue;
            // Taken out by hand and not through Layer_RemoveElement, which would also unbind the
            // instance that is about to be bound here.
            Unlink(other, e);
            ForgetElement(room, e);
            LayerElement_GiveBack(e);
            break;
        }
        // ForgetElement does not handle the instance map, so the entry for this instance is
        // written here.
        room->layers.instanceMap.Insert(element->instanceId, element);
    }
    element->instance = instance;
    instance->layer = layer->id;
    instance->onLayer = true;
    element->built = true;
}

// Copies the tile records into fixed-size chunks. It appends, so the element must have no chunks
// yet; the built flag and Layer_ClearElementState see to that.
void Layer_BuildOldTilemap(CRoom*, CLayer*, CLayerOldTilemapElement* element) {
    if (!element) return;
    // The table starts with the number of tiles, followed at a fixed offset by pointers to the
    // records. No table means no tiles and no chunks.
    const int32_t count = element->tileTable ? *reinterpret_cast<const int32_t*>(element->tileTable) : 0;
    element->tileCount = count;
    const auto* const* records = reinterpret_cast<const RoomTile* const*>(element->tileTable + kOldTileTablePointers);
    for (int32_t i = 0; i < count; ++i) {
        // True for tile 0 as well, so lastChunk is set before the first slot is written.
        if (i % kOldTileChunkSlots == 0) {
            OldTileChunk* chunk = OldTileChunk_Take();
            chunk->previous = element->lastChunk;
            (element->lastChunk ? element->lastChunk->next : element->firstChunk) = chunk;
            element->lastChunk = chunk;
            ++element->chunkCount;
        }
        const RoomTile& t = *records[i];
        OldTileChunk& chunk = *element->lastChunk;
        // The colour word is split: the low 24 bits are the blend colour and the top byte the
        // alpha, so 0x80FFFFFF becomes 0xFFFFFF with an alpha of 128 / 255, about 0.5.
        chunk.slots[chunk.used++] =
            OldTileSlot{float(t.x),  float(t.y),        t.background, t.left,       t.top,
                        t.width,     t.height,          float(t.depth), t.id,       t.xScale,
                        t.yScale,    t.colour & 0xFFFFFF, float(t.colour >> 24) / 255.0f, true};
    }
    element->built = true;
}

// Keeps the order the walks depend on: active instances move to the front, deactivated ones to the
// end.
void Layer_UpdateInstanceActivation(CRoom* room, CInstance* instance) {
    if (!LayerMode || !room || !instance || !instance->onLayer) return;
    CLayer* layer = Layer_FindById(room, instance->layer);
    CLayerInstanceElement* element = InstanceElementOf(room, instance->id);
    // An element on another layer than the instance names is left alone rather than unlinked from
    // a list that does not hold it.
    if (!layer || !element || element->layer != layer) return;
    Unlink(layer, element);
    if (instance->deactivated) LinkEnd(layer, element);
    else LinkFront(layer, element);
}

// Moved elements land behind the walk and are not met again. From D1, A, D2 with both D
// deactivated, D2 stays, A is passed and D1 moves, giving A, D2, D1. Elements of other types end
// up before the deactivated instances too.
void Layer_MoveDeactivatedToEnd(CLayer* layer) {
    if (!layer) return;
    for (CLayerElement *e = layer->last, *previous; e; e = previous) {
        previous = e->previous;
        if (e->type != kLayerElementInstance) continue;
        const CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
        if (instance && instance->deactivated && e != layer->last) {
            Unlink(layer, e);
            LinkEnd(layer, e);
        }
    }
}

// Asks the element map and not the instance, so it also answers for an instance that is not bound
// yet.
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId) {
    if (!room) return -1;
    CLayerInstanceElement* element = InstanceElementOf(room, instanceId);
    return element && element->layer ? element->layer->id : -1;
}

// Multiplies in 64 bits, because the product can overflow 32: 65536 by 65536 is refused, 46340 by
// 46340 still fits. Zero sizes pass.
bool Tilemap_SizeFits(int32_t width, int32_t height) {
    return width >= 0 && height >= 0 && int64_t(width) * int64_t(height) <= INT32_MAX;
}

// Keeps the cells both sizes have in common. Sizes below 1 become 1, and a size that does not fit
// leaves the map unchanged.
void Tilemap_Resize(CLayerTilemapElement* tilemap, int32_t width, int32_t height) {
    if (!tilemap || (width == tilemap->width && height == tilemap->height)) return;
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (!Tilemap_SizeFits(width, height)) return;
    auto* cells = static_cast<uint32_t*>(
        MemoryManager_Alloc(sizeof(uint32_t) * size_t(width) * size_t(height), kModule, __LINE__, true));
    const int32_t rows = height < tilemap->height ? height : tilemap->height;
    const int32_t columns = width < tilemap->width ? width : tilemap->width;
    // Copied row by row because the row length differs. Going from 4 x 3 to 6 x 2 takes two rows
    // of 4 cells, from offsets 0 and 4 to offsets 0 and 6.
    for (int32_t r = 0; tilemap->cells && r < rows; ++r) {
        std::memcpy(cells + size_t(r) * size_t(width), tilemap->cells + size_t(r) * size_t(tilemap->width),
                    sizeof(uint32_t) * size_t(columns));
    }
    // Cells owned by someone else are only let go. From here on the element owns its cells, and
    // LayerElement_GiveBack will free them.
    if (tilemap->ownsCells) MemoryManager_Free(tilemap->cells);
    tilemap->cells = cells;
    tilemap->ownsCells = true;
    tilemap->width = width;
    tilemap->height = height;
}

// Three steps in order: bind and build the elements the room already has, give the remaining
// instances an element, then gather the deactivated ones at the end. The earlier steps can leave
// those anywhere in a list.
void Layers_StartRoom(CRoom* room) {
    if (!LayerMode || !room) return;
    for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
        for (CLayerElement *e = layer->first, *next; e; e = next) {
            next = e->next;  // binding may drop another element of this instance
            if (!e->built) Layer_BuildElementState(room, layer, e);
        }
    }
    // Instances bound by the loop above are already on a layer and are skipped. The others may add
    // dynamic layers to the room.
    for (CInstance* i = room->active.head; i; i = i->next) Layer_PlaceInstance(room, i);
    for (CInstance* i = room->deactivated.head; i; i = i->next) Layer_PlaceInstance(room, i);
    for (CLayer* layer = room->layers.first; layer; layer = layer->next) Layer_MoveDeactivatedToEnd(layer);
}

// Layers and elements stay in the room, and only their built state goes, which is what
// Layers_StartRoom needs to set them up again.
void Layers_EndRoom(CRoom* room) {
    if (!room) return;
    for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
        for (CLayerElement* e = layer->first; e; e = e->next) Layer_ClearElementState(e);
    }
    Instance_Free(LayerScriptInstance);
    LayerScriptInstance = nullptr;
}

// An element that already waits for this instance id is reused; otherwise a new one is made. An
// element that already has an instance is refused with a console line.
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance) {
    if (!room || !layer || !instance || instance->onLayer) return;
    CLayerInstanceElement* element = InstanceElementOf(room, instance->id);
    if (element && element->instance) {
        DebugConsole->Output("Attempting to add instance %d multiple times to a layer", instance->id);
        return;
    }
    const bool isNew = element == nullptr;
    if (isNew) {
        element = static_cast<CLayerInstanceElement*>(LayerElement_Take(kLayerElementInstance));
        element->id = NextElementId++;
        element->instanceId = instance->id;
    }
    element->instance = instance;
    instance->layer = layer->id;
    instance->onLayer = true;
    // The layer decides the depth: the instance's own value is overwritten.
    instance->depth = float(layer->depth);
    element->built = true;
    // A new element goes straight to the end for a deactivated instance. A reused one is already
    // linked and is moved only if its instance is deactivated.
    if (isNew) Layer_InsertElement(room, layer, element, instance->deactivated);
    else if (instance->deactivated) Layer_UpdateInstanceActivation(room, instance);
}

// Prefers the layer the instance names. If that id is -1 or unknown, the depth decides.
void Layer_PlaceInstance(CRoom* room, CInstance* instance) {
    if (!LayerMode || !room || !instance || instance->onLayer) return;
    if (instance->layer != -1) {
        if (CLayer* layer = Layer_FindById(room, instance->layer)) {
            Layer_AddInstance(room, layer, instance);
            return;
        }
    }
    // Layer depths are whole numbers, so the instance's depth is converted first;
    // Layer_AddInstance then writes the layer's depth back to it.
    const int32_t depth = Real_TruncToInt32(instance->depth);
    // Only dynamic layers are joined by depth. An instance without a layer does not slip into a
    // named layer that happens to have the same depth.
    CLayer* layer = Layer_FindByDepth(room, depth, true);
    if (!layer) layer = Layer_CreateDynamic(room, depth);
    Layer_AddInstance(room, layer, instance);
}

// Takes the instance off but leaves it alive. When its element sits on another layer than the one
// given, nothing is changed apart from the console line.
void Layer_RemoveInstance(CRoom* room, CLayer* layer, CInstance* instance) {
    if (!room || !layer || !instance || !instance->onLayer) return;
    CLayerInstanceElement* element = InstanceElementOf(room, instance->id);
    if (!element || !element->layer) return;
    if (element->layer != layer) {
        DebugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->id,
                             layer->id);
        return;
    }
    ForgetElement(room, element);
    MapErase(room->layers.instanceMap, instance->id);
    Unlink(layer, element);
    LayerElement_GiveBack(element);
    Unbind(instance);
    // Last step, because it can give the layer back to the pool; callers must not use the pointer
    // after this call.
    if (layer->dynamic && layer->count == 0) Layer_Destroy(room, layer->id);
}

// Works from the id alone and does not touch the instance's fields, so the instance itself need
// not be at hand.
void Layer_RemoveInstanceById(CRoom* room, CLayer* layer, int32_t instanceId) {
    if (!room || !layer || instanceId == -1) return;
    CLayerInstanceElement* element = InstanceElementOf(room, instanceId);
    if (!element || element->layer != layer) return;
    ForgetElement(room, element);
    MapErase(room->layers.instanceMap, instanceId);
    Unlink(layer, element);
    LayerElement_GiveBack(element);
    if (layer->dynamic && layer->count == 0) Layer_Destroy(room, layer->id);
}

// If the named layer no longer exists there is no list to unlink from, and only the instance's own
// fields are reset.
void Layer_TakeInstanceOff(CRoom* room, CInstance* instance) {
    if (!room || !instance || !instance->onLayer) return;
    if (CLayer* layer = Layer_FindById(room, instance->layer)) Layer_RemoveInstance(room, layer, instance);
    else Unbind(instance);
}

void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance) {
    if (!room || !instance || !instance->onLayer) return;
    CLayer* layer = Layer_FindById(room, instance->layer);
    // A change that leaves the converted depth equal to the layer's keeps the instance where it
    // is, on a dynamic layer or not.
    if (!layer || layer->depth == Real_TruncToInt32(instance->depth)) return;
    Layer_TakeInstanceOff(room, instance);
    // -1 sends Layer_PlaceInstance to its depth branch and not back to the layer just left.
    instance->layer = -1;
    Layer_PlaceInstance(room, instance);
}

CRoom* Layer_GetTargetRoom() {
    if (LayerTargetRoom == -1) return CurrentRoom;
    CRoom* room = Room_Get(LayerTargetRoom);
    return room ? room : CurrentRoom;
}

// The hooks read CurrentRoom when they run, so they follow room changes and ignore
// LayerTargetRoom.
void Layers_InstallHooks() {
    InstanceLayer_Hooks.depthChanged = [](CInstance* i) {
        // LayerMode is tested here because Layer_UpdateInstanceDepth would take the instance off
        // before the test in Layer_PlaceInstance; the activation hook's function tests it itself.
        if (LayerMode) Layer_UpdateInstanceDepth(CurrentRoom, i);
    };
    InstanceLayer_Hooks.activationChanged = [](CInstance* i) { Layer_UpdateInstanceActivation(CurrentRoom, i); };
    InstanceLayer_Hooks.moveToLayer = [](CInstance* i, int32_t id) {
        // Off the old layer in any case: an unknown id leaves the instance on none.
        Layer_TakeInstanceOff(CurrentRoom, i);
        // Looked up after the instance came off, since that can destroy a dynamic layer left
        // empty; a pointer fetched earlier might be to a returned record.
        CLayer* layer = Layer_FindById(CurrentRoom, id);
        if (!layer) return false;
        Layer_AddInstance(CurrentRoom, layer, i);
        return true;
    };
    // A layer the room made by itself for a depth is no layer a script named.
    InstanceLayer_Hooks.readableLayer = [](const CInstance* i) {
        if (!i->onLayer) return -1;
        const CLayer* layer = Layer_FindById(CurrentRoom, i->layer);
        return layer && !layer->dynamic ? layer->id : -1;
    };
}

namespace {

// Advances an image index by its speed, wrapped once into 0 .. frames.
void Animate(float& index, float speed, int32_t speedType, int32_t sprite, double rate) {
    // Type 1 counts frames per update, other types frames per second: a speed of 15 at a rate of
    // 60 adds 0.25. With a rate of 0 the second kind stands still.
    if (speedType == 1) index += speed;
    else if (rate != 0) index += float(speed / rate);
    const CSprite* s = Sprite_Get(sprite);
    // A missing sprite gives 0, so the wrap below changes nothing. A skeleton counts as one frame,
    // which keeps its index within 0 .. 1.
    const float n = !s ? 0.0f : s->kind == kSpriteKindSkeleton ? 1.0f : float(s->frameCount);
    // With 4 frames, 4.5 becomes 0.5 and -0.25 becomes 3.75. A step larger than the frame count
    // stays out of range until later updates bring it back.
    if (index >= n) index -= n;
    else if (index < 0) index += n;
}

}  // namespace

// Moves every layer of the room by its speed, visible or not, and advances the images of its
// backgrounds, sprites and tile maps.
void Room_UpdateLayers(CRoom* room) {
    if (!LayerMode || !room) return;
    const double rate = GameClock.GetFPS();
    for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
        layer->xOffset += layer->speedX;
        layer->yOffset += layer->speedY;
        for (CLayerElement* e = layer->first; e; e = e->next) {
            if (e->type == kLayerElementBackground) {
                if (LayerBackground* b = static_cast<CLayerBackgroundElement*>(e)->background)
                    Animate(b->imageIndex, b->imageSpeed, b->speedType, b->sprite, rate);
            } else if (e->type == kLayerElementSprite) {
                auto* s = static_cast<CLayerSpriteElement*>(e);
                Animate(s->imageIndex, s->imageSpeed, s->speedType, s->sprite, rate);
            } else if (e->type == kLayerElementTilemap) {
                auto* t = static_cast<CLayerTilemapElement*>(e);
                const CBackground* set = Background_Get(t->tileSet);
                // A tile set without a frame time or frames does not animate.
                if (!set || set->frameLengthMicros <= 0 || set->framesPerTile <= 0 || rate == 0) continue;
                // A million divided by the frame time gives frames per second, and dividing by the
                // rate gives frames per update: 100000 microseconds at 60 adds about 0.167.
                t->frame += float(1000000.0 / double(set->frameLengthMicros) / rate);
                // Unlike the single step in Animate, this wraps any excess at once.
                t->frame = std::fmod(t->frame, float(set->framesPerTile));
            } else if (e->type == kLayerElementInstance) {
                const CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
                // Deactivated instances are kept at the end of the list, so nothing that animates
                // should follow. An element linked behind them would stand still, which is why
                // additions go to the front.
                if (i && i->deactivated) break;
            }
        }
    }
}
