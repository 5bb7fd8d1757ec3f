// room/layers/layers.h: room layers and their elements: the records, their pools, a room's layer list and id maps, instances on layers, and the layers' room start and end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/hash_map.h"

class CInstance;
class CLayer;
class CRoom;

// Element types.
constexpr int32_t kLayerElementBackground = 1;
constexpr int32_t kLayerElementInstance = 2;
constexpr int32_t kLayerElementOldTilemap = 3;
constexpr int32_t kLayerElementSprite = 4;
constexpr int32_t kLayerElementTilemap = 5;
constexpr int32_t kLayerElementParticleSystem = 6;
constexpr int32_t kLayerElementTile = 7;

// Tile words: bits 0-18 the index into the tile set (0 empty), then the three flags.
constexpr uint32_t kTileIndexMask = 0x7FFFF;
constexpr uint32_t kTileMirror = 1u << 28;
constexpr uint32_t kTileFlip = 1u << 29;
constexpr uint32_t kTileRotate = 1u << 30;
constexpr uint32_t kTileDefaultMask = 0x7FFFFFFF;

// The head every element type starts with; the pools reuse next and previous for their free lists.
struct CLayerElement {
    int32_t type = 0;
    int32_t id = -1;
    bool built = false;
    const char* name = nullptr;  // never owned
    CLayer* layer = nullptr;
    CLayerElement* next = nullptr;
    CLayerElement* previous = nullptr;
};

struct LayerBackground {
    bool visible = true;
    bool foreground = false;
    int32_t sprite = -1;
    bool tileHorizontal = false, tileVertical = false;
    float xScale = 1.0f, yScale = 1.0f;
    bool stretch = false;
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;  // 1: frames per game frame, otherwise frames per second
};

struct CLayerBackgroundElement : CLayerElement {
    LayerBackground* background = nullptr;  // owned; memory manager
};

struct CLayerInstanceElement : CLayerElement {
    int32_t instanceId = -1;
    CInstance* instance = nullptr;  // bound while built
};


struct OldTileSlot {
    float x, y;
    int32_t sprite, left, top, width, height;
    float depth;
    int32_t id;
    float xScale, yScale;
    uint32_t blend;
    float alpha;
    bool visible;
};

constexpr int kOldTileChunkSlots = 32;
struct OldTileChunk {
    OldTileSlot slots[kOldTileChunkSlots];
    int32_t used = 0;
    OldTileChunk* next = nullptr;
    OldTileChunk* previous = nullptr;
};

// Where the record pointers start in an old tile map's tile table.
constexpr size_t kOldTileTablePointers = 8;

struct CLayerOldTilemapElement : CLayerElement {
    // A memory-manager block: s32 count, from kOldTileTablePointers on count pointers to 48-byte
    // tile records (RoomTile), then the records.
    uint8_t* tileTable = nullptr;
    int32_t tileCount = 0;
    OldTileChunk* firstChunk = nullptr;
    OldTileChunk* lastChunk = nullptr;
    int32_t chunkCount = 0;
};

struct CLayerSpriteElement : CLayerElement {
    int32_t sprite = -1;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;
    float xScale = 1.0f, yScale = 1.0f;
    float angle = 0.0f;
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1.0f;
    float x = 0.0f, y = 0.0f;
};

struct CLayerTilemapElement : CLayerElement {
    int32_t tileSet = -1;  // background index
    float x = 0.0f, y = 0.0f;
    int32_t width = 0, height = 0;  // cells
    float frame = 0.0f;
    uint32_t* cells = nullptr;  // width x height, row by row
    uint32_t mask = kTileDefaultMask;
    // Cells read from the game data are used in place and never freed.
    bool ownsCells = false;
};

struct CLayerParticleSystemElement : CLayerElement {
    int32_t system = -1;
};

struct CLayerTileElement : CLayerElement {
    bool visible = true;
    int32_t sprite = -1;
    float x = 0.0f, y = 0.0f;
    int32_t width = 0, height = 0;
    float xScale = 1.0f, yScale = 1.0f;
    float spare = 0.0f;  // stored and saved, never drawn
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1.0f;
    int32_t left = 0, top = 0;
};

class CLayer {
public:
    int32_t id = -1;
    int32_t depth = 0;
    float xOffset = 0.0f, yOffset = 0.0f;
    float speedX = 0.0f, speedY = 0.0f;
    bool visible = true;
    bool beingDestroyed = false;
    bool dynamic = false;
    char* name = nullptr;
    // Names of layers read from the game data point into it and are never freed.
    bool ownsName = false;
    int32_t beginScript = -1, endScript = -1;
    int32_t shader = -1;
    CLayerElement* first = nullptr;
    CLayerElement* last = nullptr;
    int32_t count = 0;
    CLayer* next = nullptr;
    CLayer* previous = nullptr;
};

// A room's layers, ascending depth, and its three id maps.
struct RoomLayers {
    RoomLayers();
    CLayer* first = nullptr;
    CLayer* last = nullptr;
    int32_t count = 0;
    OpenHashMap_Int<CLayer*> layerMap;
    OpenHashMap_Int<CLayerElement*> elementMap;
    CLayerElement* cachedElement = nullptr;
    OpenHashMap_Int<CLayerInstanceElement*> instanceMap;
};

// Every element id comes from here by post-increment; never reset.
extern int32_t NextElementId;
// Every tile word is ANDed with it before drawing.
extern uint32_t GlobalTileMask;
// The room whose template the layer built-ins act on; -1 the current room.
extern int32_t LayerTargetRoom;
// Self and other of layer scripts; made when a layer with a script is built, gone at room end.
extern CInstance* LayerScriptInstance;
// The highest layer id read from the game data and the highest given at run time.
extern int32_t LayerIdFromData;
extern int32_t LayerIdAtRunTime;

// Pools. Creates them once; deletes the layer script instance and resets the global tile mask.
void Layers_InitPools();
CLayer* Layer_Take();
void Layer_GiveBack(CLayer* layer);
// A pooled element of that type with its defaults, or null for an unknown type.
CLayerElement* LayerElement_Take(int32_t type);
void LayerElement_GiveBack(CLayerElement* element);
OldTileChunk* OldTileChunk_Take();
void OldTileChunk_GiveBack(OldTileChunk* chunk);
CLayerParticleSystemElement* Layer_AllocParticleSystemElement();
// The layer script instance when missing.
void Layers_EnsureScriptInstance();

// The layer list.
void Layer_InsertIntoRoom(CRoom* room, CLayer* layer);
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth);
CLayer* Layer_FindById(CRoom* room, int32_t id);
CLayer* Layer_FindByName(CRoom* room, const char* name);
CLayer* Layer_FindByDepth(CRoom* room, int32_t depth, bool dynamicOnly);
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth);
void Layer_Destroy(CRoom* room, int32_t layerId);
// Every element and layer back to the pools; instances stay alive.
void Layers_Clear(CRoom* room);

// Elements.
void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atEnd);
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool build);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool build, bool dynamic);
CLayerElement* Layer_GetElement(CRoom* room, int32_t elementId, CLayer** outLayer);
CLayerElement* Layer_FindElementByName(CLayer* layer, const char* name);
CLayerElement* Layer_FindElementById(CLayer* layer, int32_t elementId);
void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance);
void Layer_DeleteElement(CRoom* room, int32_t elementId, bool destroyEmptyLayer, bool destroyInstance);
void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* target);
void Layer_BuildElementState(CRoom* room, CLayer* layer, CLayerElement* element);
void Layer_ClearElementState(CLayerElement* element);
void Layer_BindInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element);
void Layer_BuildOldTilemap(CRoom* room, CLayer* layer, CLayerOldTilemapElement* element);
void Layer_UpdateInstanceActivation(CRoom* room, CInstance* instance);
void Layer_MoveDeactivatedToEnd(CLayer* layer);
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId);
// Sizes whose cell count leaves int32 are refused: the map keeps its cells.
void Tilemap_Resize(CLayerTilemapElement* tilemap, int32_t width, int32_t height);
bool Tilemap_SizeFits(int32_t width, int32_t height);

// Room start and end.
void Layers_StartRoom(CRoom* room);
void Layers_EndRoom(CRoom* room);

// Instances on layers.
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_PlaceInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveInstanceById(CRoom* room, CLayer* layer, int32_t instanceId);
void Layer_TakeInstanceOff(CRoom* room, CInstance* instance);
void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance);
CRoom* Layer_GetTargetRoom();

// The world layer's instance hooks (depth, activation and "layer" changes) go to the layers.
void Layers_InstallHooks();
