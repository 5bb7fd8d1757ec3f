// room/room_load.cpp: a template room read from its ROOM record, and the edits of a template's source lists.
#include <cstdint>
#include <cstring>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/value_convert.h"
#include "graphics/gr_d3d_pending.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/chunk_view.h"
#include "room/camera_manager.h"
#include "room/layers/layers_build.h"
#include "room/room.h"
#include "room/room_table.h"
#include "world/physics_hooks.h"

namespace {

// Record words, offsets from the record's first byte; "list" words are container offsets of a
// signed count followed by that many container offsets of records.
constexpr uint32_t kRecordName = 0;
constexpr uint32_t kRecordCaption = 4;
constexpr uint32_t kRecordWidth = 8;
constexpr uint32_t kRecordHeight = 12;
constexpr uint32_t kRecordSpeed = 16;
constexpr uint32_t kRecordPersistent = 20;
constexpr uint32_t kRecordColour = 24;
constexpr uint32_t kRecordShowColour = 28;
constexpr uint32_t kRecordCreationCode = 32;
constexpr uint32_t kRecordFlags = 36;
constexpr uint32_t kRecordBackgrounds = 40;
constexpr uint32_t kRecordViews = 44;
constexpr uint32_t kRecordInstances = 48;
constexpr uint32_t kRecordTiles = 52;
constexpr uint32_t kRecordPhysics = 56;  // 60..75: four words the runner does not read
constexpr uint32_t kRecordGravityX = 76;
constexpr uint32_t kRecordGravityY = 80;
constexpr uint32_t kRecordPixelsToMetres = 84;
constexpr uint32_t kRecordLayers = 88;  // format 2 and above
constexpr uint32_t kRecordBytes = 56;         // what every data version stores
constexpr uint32_t kRecordPhysicsBytes = 88;  // with the physics words

// Compared with GameHeader.formatVersion, not with the room's own format number, which is tested
// against kLayersFromFormat.
constexpr uint8_t kPhysicsFromDataVersion = 6;
constexpr uint32_t kFlagViews = 0x1;
constexpr uint32_t kFlagClearWithWindowColour = 0x2;
// Inverted on loading: a set bit makes clearDisplayBuffer false, so a record with no flags at all
// does clear the buffer.
constexpr uint32_t kFlagKeepDisplayBuffer = 0x4;
constexpr int32_t kLayersFromFormat = 2;

// OpenList checks records against these sizes, and they cover the last word the loader reads from
// each: 36 + 4 = 40 for a background, 52 + 4 = 56 for a view.
constexpr uint32_t kBackgroundRecordBytes = 40;
constexpr uint32_t kViewRecordBytes = 56;

// A list of records inside the container: `count` offsets from `slots` on, each naming a record
// of the list's record size that lies inside the container too.
struct RecordList {
    // Borrowed from OpenList's caller, so the list must not outlive the view it was opened on.
    const ChunkView* view = nullptr;
    uint32_t count = 0;
    uint64_t slots = 0;

    // Does no checking of its own: it relies on a successful OpenList having tested every slot and
    // record, and on i being below count.
    const uint8_t* Record(uint32_t i) const {
        uint32_t offset = 0;
        view->ReadU32(slots + 4 * uint64_t(i), &offset);
        return view->base + offset;
    }
};

// Offset 0 stands for an empty list. False when the count is negative or above `maxCount`, or a
// slot or a record lies outside the container.
bool OpenList(const ChunkView& view, uint32_t at, uint32_t recordBytes, uint32_t maxCount, RecordList* out) {
    out->view = &view;
    // The count stays 0 until every slot has passed, so a refused list never looks partly filled.
    out->count = 0;
    if (at == 0) return true;
    uint32_t count = 0;
    // Read as unsigned, a stored -1 becomes 4294967295 and fails the maxCount test, since callers
    // pass INT32_MAX at most. The slot range is computed in 64 bits, so four times a large count
    // cannot wrap round to a small size.
    if (!view.ReadU32(at, &count) || count > maxCount || !view.Contains(uint64_t(at) + 4, 4 * uint64_t(count))) {
        return false;
    }
    out->slots = uint64_t(at) + 4;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        view.ReadU32(out->slots + 4 * uint64_t(i), &offset);
        // Zero means "empty" only for the list word itself; a zero slot inside a list refuses the
        // whole list.
        if (offset == 0 || !view.At(offset, recordBytes)) return false;
    }
    out->count = count;
    return true;
}

// Copies a list of fixed-size records into a room's own storage.
template <typename T>
bool ReadRecords(const ChunkView& view, uint32_t at, cARRAY_STRUCTURE<T>* out) {
    RecordList list;
    // The size of T serves as the record size, so T must match the stored record byte for byte;
    // adding or reordering a field in it breaks both the check and the copy below.
    if (!OpenList(view, at, sizeof(T), INT32_MAX, &list)) return false;
    out->SetLength(int32_t(list.count));
    for (uint32_t i = 0; i < list.count; ++i) std::memcpy(&out->Get(int32_t(i)), list.Record(i), sizeof(T));
    return true;
}

// Rooms made from game data that has code get a creation-code text (empty) and code objects.
bool GameHasCode() { return CodeChunk.seen || CompiledCodeMode; }

}  // namespace

// Bounds, texts and the four record lists are checked before the plain fields are filled; the
// layer list is judged last, by the layer builder. Each refusal clears the room again and returns
// false, with the reason in why if the caller passed one. On success why is left untouched.
bool CRoom::LoadFromChunk(const ChunkView& view, uint32_t record, const char** why) {
    Clear();
    auto refuse = [this, why](const char* reason) {
        Clear();
        if (why) *why = reason;
        return false;
    };
    const bool physicsWords = GameHeader.formatVersion >= kPhysicsFromDataVersion;
    // Checks 56 or 88 bytes according to the data version, so words from kRecordPhysics on may be
    // read through r only when physicsWords is true.
    const uint8_t* r = view.At(record, physicsWords ? kRecordPhysicsBytes : kRecordBytes);
    if (!r) return refuse("the record lies outside the game data");

    // The upper half of the flags word is a signed format number and the low bits are the flags:
    // 0x00020001 gives format 2 with views enabled, while 0xFFFF0000 gives -1, which counts as
    // having no layers.
    const int32_t format = int32_t(int16_t(Record_U32(r, kRecordFlags) >> 16));
    uint32_t layerList = 0;
    if (format >= kLayersFromFormat) {
        // The layer word starts at byte 88, just past the range checked for r, so it needs a
        // bounded read of its own. Below format 2 layerList stays 0.
        if (!physicsWords || !view.ReadU32(uint64_t(record) + kRecordLayers, &layerList)) {
            return refuse("the layer list lies outside the game data");
        }
    }

    const uint32_t nameOffset = Record_U32(r, kRecordName);
    const uint32_t captionOffset = Record_U32(r, kRecordCaption);
    const char* nameText = view.TextAt(nameOffset);
    const char* captionText = view.TextAt(captionOffset);
    // Offset 0 means the text is absent, which is allowed; only a non-zero offset that yields no
    // text is refused.
    if ((nameOffset && !nameText) || (captionOffset && !captionText)) {
        return refuse("a text lies outside the game data");
    }

    RecordList backgroundList, viewList;
    // The cap is the number of backgrounds a room holds, which keeps backgrounds[i] in range in
    // the loop further down. The view list is capped the same way for views[i].
    if (!OpenList(view, Record_U32(r, kRecordBackgrounds), kBackgroundRecordBytes, kRoomBackgroundCount, &backgroundList)) {
        return refuse("the background list breaks the format");
    }
    if (!OpenList(view, Record_U32(r, kRecordViews), kViewRecordBytes, kRoomViewCount, &viewList)) {
        return refuse("the view list breaks the format");
    }
    // Instances and tiles are copied straight into the room, unlike backgrounds and views, which
    // are only opened here and converted later.
    if (!ReadRecords(view, Record_U32(r, kRecordInstances), &sourceInstances)) {
        return refuse("the instance list breaks the format");
    }
    if (!ReadRecords(view, Record_U32(r, kRecordTiles), &sourceTiles)) return refuse("the tile list breaks the format");
    hasSource = true;

    SetName(nameText);
    if (captionText) {
        // One extra byte for the terminator, which the copy below includes.
        const size_t size = std::strlen(captionText) + 1;
        caption = static_cast<char*>(MemoryManager_Alloc(size, "Room_Class", __LINE__, false));
        std::memcpy(caption, captionText, size);
    }
    width = Record_S32(r, kRecordWidth);
    height = Record_S32(r, kRecordHeight);
    speed = Record_S32(r, kRecordSpeed);
    persistent = Record_U32(r, kRecordPersistent) != 0;
    colour = Record_U32(r, kRecordColour);
    showColour = Record_U32(r, kRecordShowColour) != 0;
    if (GameHasCode()) {
        creationCodeText = static_cast<char*>(MemoryManager_Alloc(1, "Room_Class", __LINE__, true));
        const int32_t codeIndex = Record_S32(r, kRecordCreationCode);
        // An index of -1 means the room has no creation code, so no code object is made.
        if (codeIndex != -1) creationCode = Room_MakeCode(codeIndex);
    }
    const uint32_t flags = Record_U32(r, kRecordFlags);
    viewsEnabled = (flags & kFlagViews) != 0;
    clearWithWindowColour = (flags & kFlagClearWithWindowColour) != 0;
    clearDisplayBuffer = (flags & kFlagKeepDisplayBuffer) == 0;
    formatNumber = format;

    if (physicsWords) {
        physicsWorld = Record_U32(r, kRecordPhysics) != 0;
        // Gravity passes through a 32-bit integer, so a fractional part in the record is not kept;
        // pixelsToMetres stays a float.
        gravityX = Real_TruncToInt32(Record_F32(r, kRecordGravityX));
        gravityY = Real_TruncToInt32(Record_F32(r, kRecordGravityY));
        pixelsToMetres = Record_F32(r, kRecordPixelsToMetres);
        // The hook receives the room itself, so it is called after gravity and the scale have been
        // set.
        if (physicsWorld) Physics_Hooks.createRoomWorld(this);
    }

    for (uint32_t i = 0; i < backgroundList.count; ++i) {
        const uint8_t* b = backgroundList.Record(i);
        RoomBackground& background = backgrounds[i];
        background.visible = Record_U32(b, 0) != 0;
        background.foreground = Record_U32(b, 4) != 0;
        background.index = Record_S32(b, 8);
        background.x = float(Record_S32(b, 12));
        background.y = float(Record_S32(b, 16));
        background.tileHorizontal = Record_U32(b, 20) != 0;
        background.tileVertical = Record_U32(b, 24) != 0;
        background.speedX = float(Record_S32(b, 28));
        background.speedY = float(Record_S32(b, 32));
        background.blend = 0xFFFFFF;
        background.alpha = 1.0f;
        // A stretched background fills the room; one that does not exist keeps the scales 1.
        const CBackground* resource = Record_U32(b, 36) != 0 ? Background_Get(background.index) : nullptr;
        // Dividing as double keeps the fraction: a room 1000 wide over a background 400 wide gives
        // 2.5, not 2. The room size must already be loaded, and the size test prevents a division
        // by zero.
        if (resource && resource->GetWidth() > 0) background.xScale = float(double(width) / resource->GetWidth());
        if (resource && resource->GetHeight() > 0) background.yScale = float(double(height) / resource->GetHeight());
    }

    for (uint32_t i = 0; i < viewList.count; ++i) {
        const uint8_t* v = viewList.Record(i);
        RoomView& target = views[i];
        target.visible = Record_U32(v, 0) != 0;
        target.x = float(Record_S32(v, 4));
        target.y = float(Record_S32(v, 8));
        target.width = float(Record_S32(v, 12));
        target.height = float(Record_S32(v, 16));
        target.portX = Record_S32(v, 20);
        target.portY = Record_S32(v, 24);
        target.portWidth = Record_S32(v, 28);
        target.portHeight = Record_S32(v, 32);
        target.borderH = Record_S32(v, 36);
        target.borderV = Record_S32(v, 40);
        target.speedH = Record_S32(v, 44);
        target.speedV = Record_S32(v, 48);
        target.followObject = Record_S32(v, 52);
        // The camera is built from the view, so this comes after all the view's fields are filled.
        if (LayerMode) target.cameraId = CameraManager.CreateFromRoomView(&target)->GetId();
    }

    // The records keep code-table slots in place of the code indices; the game data stays as read.
    for (int32_t i = 0; i < sourceInstances.length; ++i) {
        RoomInstanceRecord& placed = sourceInstances.Get(i);
        // Overwrites the index in the room's own copy, so this must run once per loaded record; a
        // second pass would take slots for code indices.
        placed.creationCode = Room_AddCode(placed.creationCode);
        placed.preCreationCode = Room_AddCode(placed.preCreationCode);
    }
    // Runs last because it is handed the room with its fields, backgrounds, views and instances
    // already in place. A negative result refuses the room even at this late stage.
    if (Layers_BuildFromRoomData(this, view, layerList) < 0) return refuse("the layer list breaks the format");
    return true;
}

// Leaves a room that has source lists, though empty ones, and marks them as its own; LoadFromChunk
// sets only hasSource.
void CRoom::InitEmptySource() {
    sourceInstances.Free();
    sourceTiles.Free();
    hasSource = true;
    ownsSource = true;
}

// Appends one record and returns its new id. The counter is raised before use, so with
// LastInstanceId at 100 the instance gets 101. The object index is stored as given, without a
// check that the object exists.
int32_t CRoom::AddInstance(double x, double y, int32_t objectIndex) {
    const int32_t n = sourceInstances.length;
    sourceInstances.SetLength(n + 1);
    RoomInstanceRecord& r = sourceInstances.Get(n);
    // The values follow the field order of RoomInstanceRecord, so reordering that struct would
    // silently shift them.
    r = RoomInstanceRecord{Real_TruncToInt32(x), Real_TruncToInt32(y), objectIndex, ++LastInstanceId, -1, 1.0f, 1.0f,
                           0xFFFFFFFFu, 0.0f, -1};
    return r.id;
}

// Works like AddInstance but draws ids from the separate LastTileId counter. Positions become
// integers and the scales are narrowed to float; the background index and source rectangle are
// stored unchecked.
int32_t CRoom::AddTile(int32_t background, int32_t left, int32_t top, int32_t tileWidth, int32_t tileHeight, double x,
                       double y, int32_t depth, double xScale, double yScale, uint32_t blend) {
    const int32_t n = sourceTiles.length;
    sourceTiles.SetLength(n + 1);
    RoomTile& t = sourceTiles.Get(n);
    t = RoomTile{Real_TruncToInt32(x), Real_TruncToInt32(y), background, left, top, tileWidth, tileHeight, depth,
                 ++LastTileId, float(xScale), float(yScale), blend};
    return t.id;
}

// LastTileId is not wound back, so tiles added afterwards get fresh ids, and hasSource keeps its
// value.
void CRoom::ClearTiles() { sourceTiles.Free(); }
