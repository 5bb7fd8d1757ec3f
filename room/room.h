// room/room.h: CRoom, one room: settings, legacy backgrounds and views, the designer's source lists, live instances and live tiles.
#pragma once

#include <cstdint>
#include <vector>

#include "core/c_array.h"
#include "room/layers/layers.h"
#include "world/room_instances.h"

class CCode;
class CInstance;
class CPhysicsWorld;
class CRoom;
class IBuffer;
struct ChunkView;

constexpr int kRoomBackgroundCount = 8;
constexpr int kRoomViewCount = 8;

// One of the eight legacy backgrounds; the initialisers are the defaults a reset gives.
struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;  // background resource
    float x = 0.0f, y = 0.0f;
    bool tileHorizontal = true;
    bool tileVertical = true;
    float speedX = 0.0f, speedY = 0.0f;  // added to x and y every step
    float xScale = 1.0f, yScale = 1.0f;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
};

// One of the eight legacy views; the initialisers are the defaults a reset gives.
struct RoomView {
    bool visible = false;
    float x = 0.0f, y = 0.0f, width = 640.0f, height = 480.0f;  // in the room
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;  // on the screen
    float angle = 0.0f;
    int32_t borderH = 32, borderV = 32;
    int32_t speedH = -1, speedV = -1;  // -1: no limit
    int32_t followObject = -1;
    int32_t surfaceId = -1;
    int32_t cameraId = -1;  // layer mode only
};

// A placed instance of the room's source list, in the 40-byte form of the game data. In a room the
// two code words hold code-table slots (Code_GetByIndex), -1 for none, not code indices.
struct RoomInstanceRecord {
    int32_t x, y;
    int32_t objectIndex;
    int32_t id;
    int32_t creationCode;
    float xScale, yScale;
    uint32_t colour;  // alpha in the top byte, then red, green, blue down to the low byte
    float angle;
    int32_t preCreationCode;
};
static_assert(sizeof(RoomInstanceRecord) == 40, "the game data's placed-instance record");

// A legacy tile of the room's source list, in the 48-byte form of the game data.
struct RoomTile {
    int32_t x, y;
    int32_t background;
    int32_t left, top, width, height;  // source rectangle
    int32_t depth;
    int32_t id;
    float xScale, yScale;
    uint32_t colour;  // alpha in the top byte; the low 24 bits are the blend as stored
};
static_assert(sizeof(RoomTile) == 48, "the game data's tile record");

// A legacy tile of a running room.
struct LiveTile {
    float x, y;
    int32_t background;
    int32_t left, top, width, height;
    float depth;  // compared exactly with the depths the tile operations are given
    int32_t id;
    float xScale, yScale;
    uint32_t blend;  // 24-bit colour
    float alpha;     // 0..1
    bool visible;
};

// Memory-manager storage; the capacity grows by ten tiles at a time.
struct LiveTileArray {
    LiveTile* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// A template room (the room table) is filled from the game data or made at run time and never run;
// a live room (LiveRooms) is a copy of its template made when the room is entered, and owns the
// running instances. Every room owns its source lists; only a template has any.
class CRoom : public RoomInstances {
public:
    CRoom();
    // Clean Up on its instances in layer mode, then everything the room owns, instances included.
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Back to the defaults: every instance deleted, created ids, live tiles and source lists freed.
    // The caption and the creation code text are freed too.
    void Clear();
    void SetName(const char* text);
    // Fills a template from a ROOM record at a container offset, its layers included. False, with the
    // room cleared and `why` (may be null) saying what was wrong, when the record or its layer list
    // does not fit the container or breaks its format.
    bool LoadFromChunk(const ChunkView& view, uint32_t record, const char** why);
    // A private, empty source for a room made at run time: no placed instances, no tiles.
    void InitEmptySource();
    // Fills this freshly constructed room from a source room. Creating the placed instances (room
    // start) makes them without events and lists their ids in `createdIds`; it also turns the
    // source's tiles into live tiles. A room that owns its source gets private copies of the
    // source's lists instead.
    void CopyFrom(const CRoom& source, bool createPlacedInstances);

    // A new instance at (x, y) with id LastInstanceId + 1, inserted by depth into the active list
    // and into the id map. Runs no event: the callers do.
    CInstance* CreateInstance(float x, float y, int32_t objectIndex);
    // The same with the depth set right after construction, before it is linked anywhere.
    CInstance* CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex);
    // The same on that layer, at its depth; null when there is no layer.
    CInstance* CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex);

    // Edits of a template's source lists. Each new record takes the next instance or tile id; the
    // coordinates are truncated toward zero.
    int32_t AddInstance(double x, double y, int32_t objectIndex);
    int32_t AddTile(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height, double x, double y,
                    int32_t depth, double xScale, double yScale, uint32_t blend);
    void ClearTiles();

    // Out of the id map and off its list, then deleted.
    void DeleteInstance(CInstance* instance);
    // Every active instance: out of the id map, off the pending lists, deleted. The list ends empty.
    void DeleteActiveInstances();
    void DeleteDeactivatedInstances();
    // The sweep: every active instance marked destroyed leaves the re-sort list and is deleted.
    void RemoveDestroyedInstances();
    // Moves instances between the two lists by their deactivated flag: re-activated ones back into
    // the active list by depth and their object's lists, newly deactivated ones to the tail of the
    // deactivated list and off their object's lists.
    void ApplyActivation();
    // Clean Up on every active persistent instance (the game is ending).
    void CleanUpPersistent();

    // Live tiles (room_tiles.cpp). Indices are positions in `tiles`; -1 is none.
    int32_t FindTile(int32_t id);
    // Appends a copy that takes id LastTileId + 1; returns its index.
    int32_t AppendTile(const LiveTile& tile);
    void DeleteTile(int32_t index);
    void HideTilesAtDepth(float depth);
    void ShowTilesAtDepth(float depth);
    void ShiftTilesAtDepth(float depth, float dx, float dy);
    void SetTilesDepth(float depth, float newDepth);
    // Of the tiles at that depth whose box holds the point, the one whose centre is nearest; the
    // earlier one on a tie.
    int32_t FindTileAt(float depth, float x, float y) const;
    void DeleteTilesAtDepth(float depth);
    void DeleteTilesAt(float depth, float x, float y);
    // Descending depth, stable; nothing moves when the order already holds.
    void SortTilesByDepth();
    // Every background moves by its speed, visible or not.
    void ScrollBackgrounds();

    // Saved games (room_save.cpp). A room using physics is reported (the game ends) and written without its world.
    void Save(IBuffer* buffer);
    // Fills a freshly constructed room from its record. The instances join the room's lists only:
    // not the id map, their objects' lists or a layer, which the caller does for the current room.
    // False when the record is cut short or a count does not fit the bytes left; the room then holds
    // what was read, for its destructor.
    bool Load(IBuffer* buffer);

    int32_t cachedTile = -1;
    char* caption = nullptr;  // owned memory-manager text, null for none
    int32_t speed = 30;       // frames per second
    int32_t width = 640;
    int32_t height = 480;
    uint32_t colour = 0xC0C0C0;  // red in the low byte
    bool showColour = true;
    RoomBackground backgrounds[kRoomBackgroundCount];
    bool viewsEnabled = false;
    bool clearWithWindowColour = false;
    bool clearDisplayBuffer = false;
    RoomView views[kRoomViewCount];
    char* creationCodeText = nullptr;  // owned; "" when the room was read while the game has code
    CCode* creationCode = nullptr;     // not owned: the room table keeps the code objects it made
    bool physicsWorld = false;  // the physics flag of the room's definition
    CPhysicsWorld* physics = nullptr;  // owned through Physics_Hooks; null without a world
    int32_t gravityX = 0, gravityY = 0;  // truncated toward zero from the file's floats
    float pixelsToMetres = 0.0f;
    int32_t formatNumber = 0;  // of the ROOM record; 2 and above: the record has layers
    // Ids of the placed instances the last copy made, in source order; room start consumes them.
    cARRAY_STRUCTURE<int32_t> createdIds;
    int32_t createdCount = 0;
    // A source record exists: read from the game data, made empty, copied privately or shared with
    // the template this room was copied from. Only the first three come with source lists.
    bool hasSource = false;
    bool ownsSource = false;  // copies give the room private source lists
    LiveTileArray tiles;
    cARRAY_STRUCTURE<RoomInstanceRecord> sourceInstances;  // length 0: none
    cARRAY_STRUCTURE<RoomTile> sourceTiles;
    char* name = nullptr;  // owned; templates only
    RoomLayers layers;

private:
    // Puts it on that layer, or with none on the layer its depth finds.
    CInstance* Link(CInstance* instance, CLayer* layer = nullptr);
    // DeleteInstance for an instance known to be on that list.
    void DeleteFrom(InstanceList& list, CInstance* instance);
    // The sweep by the notes of destroyed instances; false, with nothing done, when the walk is the
    // cheaper way or the list's order is not its depths'.
    bool SweepNoted();
    // Deletes the destroyed instances of the active list in the order given, loading each some
    // deletions ahead: a deletion reads most of an instance, and one after another they missed.
    void DeleteSwept(const std::vector<CInstance*>& swept);
    // One destroyed instance of the active list: off the resort list and deleted.
    void DeleteSweptOne(CInstance* instance);
    // Appends a copy as it is, id included; the index.
    int32_t PushTile(const LiveTile& tile);
    void FreeTiles();
};

// The room table's globals (room_table.cpp), declared here for the many modules that need only these.
// Every new instance takes LastInstanceId + 1 as its id and every new legacy tile LastTileId + 1
// (each stored back); the header sets their starts.
extern int32_t LastInstanceId;
extern int32_t LastTileId;
// The running live room; null between rooms and before the first. Set through Runner_SetCurrentRoom.
extern CRoom* CurrentRoom;
