// tests/room/game_save_test.cpp: saved games: the whole state written, changed and read back byte for byte (a persistent room, a layered room), and damaged states refused with the game unchanged.
#include "room/game_save.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/object_base.h"
#include "core/runner_globals.h"
#include "core/variable_names.h"
#include "library/buffers/buffer_standard.h"
#include "library/buffers/buffer_table.h"
#include "world/variable_access.h"
#include "room/camera_manager.h"
#include "room/layers/layers.h"
#include "tests/room/room_fixture.h"

namespace room_test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Snapshot() {
    Buffer_Standard buffer(1024, buffer_grow, 1);
    Game_WriteState(&buffer);
    return Bytes(buffer.data, buffer.data + buffer.position);
}

bool LoadBytes(Bytes bytes, bool whole = true, const char** why = nullptr) {
    Buffer_Standard buffer(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size()), buffer_fixed, 1, false);
    return Game_ReadState(&buffer, whole, why);
}

void PutInt(Bytes* bytes, size_t at, int32_t value) { std::memcpy(bytes->data() + at, &value, 4); }

// The offset of the first run of these s32 values, or npos.
size_t Find(const Bytes& bytes, std::vector<int32_t> words) {
    Bytes pattern(words.size() * 4);
    std::memcpy(pattern.data(), words.data(), pattern.size());
    for (size_t at = 0; at + pattern.size() <= bytes.size(); ++at) {
        if (std::memcmp(bytes.data() + at, pattern.data(), pattern.size()) == 0) return at;
    }
    return std::string::npos;
}

class GameSave : public RoomFixture {
protected:
    void SetUp() override {
        RoomFixture::SetUp();
        Layers_InstallHooks();
        LayerIdFromData = LayerIdAtRunTime = 0;
        Variable_InitNameTables(2, 2);
        GlobalScriptObject = VxObjectBase_Alloc(2, kKindUnset, false);
        RunnerGlobals = RunnerGlobalsData{};
    }
    void TearDown() override {
        Game_ClearQueuedLoad();
        RoomFixture::TearDown();
        CameraManager.Reset();
        GameData_SetBlock(nullptr, 0);
        LayerMode = false;
        VxObjectBase_Free(GlobalScriptObject);
        GlobalScriptObject = nullptr;
        Variable_FreeNameArrays();
        Variable_CreateNameArrays();
        Variable_InitNameTables(0, 0);
        RunnerGlobals = RunnerGlobalsData{};
    }

    // As RoomFixture::Load, with the block kept: layered rooms use their names in place.
    void LoadKept(const FormWriter& game) {
        FormLayout layout;
        bytes_ = game.Build(&layout);
        GameData_SetBlock(bytes_.data(), uint32_t(bytes_.size()));
        Room_Init();
        for (const char* tag : {"GEN8", "OBJT", "ROOM"}) {
            const FormChunkSpan* span = FormLayout_Find(layout, tag);
            ASSERT_NE(span, nullptr) << tag;
            const uint8_t* data = bytes_.data() + span->dataOffset;
            const bool ok = tag[0] == 'G'   ? GEN8_Load(data, span->size, bytes_.data())
                            : tag[0] == 'O' ? Object_Load(data, span->size, bytes_.data())
                                            : Room_Load(data, span->size, bytes_.data());
            ASSERT_TRUE(ok) << tag;
            if (tag[0] == 'G') Room_TakeHeader();
        }
        Object_RebuildEventLists();
    }

    static void SetVariable(CInstance* instance, int32_t slot, double value) {
        RValue* cell = instance->GetSlot(slot);
        RValue_FreeIfNeeded(cell);
        RValue_SetReal(cell, value);
    }

    // Room 0 is persistent; the game runs in room 1 with a change to room 2 pending, a deactivated
    // instance, one on a path, variables, captions and tiles in both rooms.
    void PlayIntoSecondRoom() {
        FormRoom first = Room("rm_a", {Placed(100001, 0, 10, 20), Placed(100002, 0)});
        first.persistent = true;
        LoadKept(Game({LoggingObject("obj_a"), LoggingObject("obj_b")},
                      {first, Room("rm_b", {Placed(100003, 0), Placed(100004, 1), Placed(100005, 1)}), Room("rm_c")},
                      {0, 1, 2}));
        Game_Restart();
        SetVariable(Instance_FindById(100001), 0, 7);
        RValue_InitString(Instance_FindById(100001)->GetSlot(1), "pie");
        CurrentRoom->views[0].x = 10.75f;
        CurrentRoom->AppendTile(LiveTile{1, 2, 0, 0, 0, 16, 16, 5, 0, 1, 1, 0xFFFFFF, 1, true});
        Room_Goto(1);
        ActOnPending();

        RunnerGlobals.score = 42;
        RunnerGlobals.captionScore = "Points: ";
        RValue_SetReal(GlobalScriptObject->GetSlot(0), 5);
        CInstance* walker = Instance_FindById(100003);
        walker->SetPosition(33, 44);
        walker->EditSchedule().path_index = 0;
        walker->EditSchedule().path_position = 0.25f;
        walker->EditSchedule().pathOriginX = 3;
        walker->EditSchedule().alarm[4] = 9;
        Instance_FindById(100005)->SetDeactivated(true);
        CurrentRoom->ApplyActivation();
        CurrentRoom->AppendTile(LiveTile{4, 5, 0, 0, 0, 8, 8, 1, 0, 1, 1, 0xFF, 0.5f, false});
        PendingRoom = 2;
    }

    // Moves the game somewhere else: the room, the instances and the run state all differ.
    static void PlayOn() {
        PendingRoom = kPendingNone;
        Room_Goto(0);
        ActOnPending();
        RunnerGlobals.score = 1;
        RunnerGlobals.captionScore.clear();
        RValue_SetReal(GlobalScriptObject->GetSlot(0), 6);
        CurrentRoom->CreateInstance(5, 5, 1);
        Instance_FindById(100001)->SetPosition(300, 300);
    }

    Bytes bytes_;
};

TEST_F(GameSave, TheWholeStateComesBackAcrossAPersistentRoom) {
    PlayIntoSecondRoom();
    const Bytes saved = Snapshot();
    const int32_t savedTileId = LastTileId;
    PlayOn();
    ASSERT_NE(Snapshot(), saved);

    const char* why = nullptr;
    ASSERT_TRUE(LoadBytes(saved, true, &why)) << why;
    EXPECT_EQ(Snapshot(), saved);
    EXPECT_EQ(CurrentRoomIndex, 1);
    EXPECT_EQ(PendingRoom, 2);
    EXPECT_EQ(LastTileId, savedTileId);
    EXPECT_EQ(RunnerGlobals.score, 42);
    EXPECT_EQ(RunnerGlobals.captionScore, "Points: ");
    EXPECT_EQ(GlobalScriptObject->GetSlot(0)->real, 5);
    // The current room's instances are in the id map and their objects' lists, the deactivated one
    // in the map only; the persistent room's wait for their room.
    CInstance* walker = Instance_FindById(100003);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->x, 33.0f);
    EXPECT_EQ(walker->Schedule().pathOriginX, 3.0f);
    EXPECT_EQ(walker->Schedule().alarm[4], 9);
    ASSERT_NE(Instance_FindById(100005), nullptr);
    EXPECT_TRUE(Instance_FindById(100005)->deactivated);
    EXPECT_EQ(Object_FindByIndex(0)->instances.count, 1);
    EXPECT_EQ(Object_FindByIndex(1)->instances.count, 1);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    // A view saved at 10.75 comes back at 10; tiles keep their ids.
    CRoom* persistent = LiveRooms.Get(0);
    ASSERT_NE(persistent, nullptr);
    EXPECT_EQ(persistent->views[0].x, 10.0f);
    ASSERT_EQ(persistent->tiles.count, 1);
    EXPECT_EQ(CurrentRoom->tiles.items[0].id, savedTileId);

    // Going back to the persistent room brings its instances with their variables.
    PendingRoom = kPendingNone;
    Room_Goto(0);
    ActOnPending();
    CInstance* first = Instance_FindById(100001);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, 10.0f);
    EXPECT_EQ(first->GetSlot(0)->real, 7);
    EXPECT_STREQ(RValue_StringText(first->GetSlot(1)), "pie");
}

TEST_F(GameSave, DamagedStatesAreRefusedAndTheGameGoesOnAsItWas) {
    PlayIntoSecondRoom();
    const Bytes saved = Snapshot();
    const std::vector<int32_t> roomSection = {LiveRooms.GetLength(), LastInstanceId, LastTileId};
    PlayOn();
    const Bytes before = Snapshot();
    CInstance* kept = Instance_FindById(100001);

    const size_t rooms = Find(saved, roomSection);
    ASSERT_NE(rooms, std::string::npos);
    const size_t walker = Find(saved, {2, 100003});  // rm_b's active count and first instance
    ASSERT_NE(walker, std::string::npos);
    struct Case {
        std::string name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    for (size_t cut : {size_t(0), size_t(3), size_t(4), size_t(40), rooms + 4, walker + 8, saved.size() / 2,
                       saved.size() - 1}) {
        cases.push_back({"cut at " + std::to_string(cut), Bytes(saved.begin(), saved.begin() + long(cut))});
    }
    Bytes grown = saved;
    grown.push_back(0);
    cases.push_back({"one byte grown", grown});
    auto changed = [&](const char* name, size_t at, int32_t value) {
        Bytes b = saved;
        PutInt(&b, at, value);
        cases.push_back({name, b});
    };
    changed("another format", 0, 850);
    changed("current room beyond the rooms", 8, 5);
    changed("negative current room", 8, -1);
    changed("more rooms than the game", rooms, 4);
    changed("negative room count", rooms, -1);
    changed("room count past the bytes", rooms, 0x7FFFFFFF);
    changed("instance count past the bytes", walker, 0x7FFFFFFF);
    changed("negative instance count", walker, -5);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* why = nullptr;
        EXPECT_FALSE(LoadBytes(c.bytes, true, &why));
        EXPECT_NE(why, nullptr);
        EXPECT_EQ(TakeFatal(), "");
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Instance_FindById(100001), kept);
        EXPECT_EQ(CurrentRoomIndex, 0);
    }

    // Every shorter state is refused too, wherever it is cut.
    for (size_t cut = 0; cut < saved.size(); cut += 13) {
        ASSERT_FALSE(LoadBytes(Bytes(saved.begin(), saved.begin() + long(cut)))) << cut;
    }
    EXPECT_EQ(Snapshot(), before);

    // A game with another number of globals: the fatal error, and nothing changes. The globals and
    // the cameras take as many bytes now as when saved.
    Buffer_Standard sections(64, buffer_grow, 1);
    Variable_SaveGlobals(&sections);
    CameraManager.Save(&sections);
    Bytes globals = saved;
    PutInt(&globals, rooms - size_t(sections.position), 3);
    EXPECT_FALSE(LoadBytes(globals));
    EXPECT_EQ(TakeFatal(), "Save game format has changed");
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(GameSave, TheQueueAppliesAtTheNextStepAndKeepsTheFirstFile) {
    PlayIntoSecondRoom();
    const Bytes saved = Snapshot();
    PlayOn();

    // The state of room 0 in a script's buffer, read back from where it starts.
    const int32_t here = Buffer_Create(16, buffer_grow, 1);
    ASSERT_TRUE(Game_SaveToBuffer(here));
    Buffer_Get(here)->position = 0;
    EXPECT_FALSE(Game_SaveToBuffer(here + 100));
    EXPECT_FALSE(Game_LoadFromBuffer(here + 100));
    // The state of room 1.
    const int32_t there = Buffer_Create(int32_t(saved.size()), buffer_grow, 1);
    Buffer_Get(there)->CopyIn(saved.data(), int32_t(saved.size()), 0, int32_t(saved.size()), 0);

    // Of two buffers queued in one step the second is loaded, and only at the next step.
    ASSERT_TRUE(Game_LoadFromBuffer(there));
    ASSERT_TRUE(Game_LoadFromBuffer(here));
    EXPECT_EQ(CurrentRoomIndex, 0);
    EXPECT_TRUE(Game_ApplyQueuedLoad());
    EXPECT_EQ(CurrentRoomIndex, 0);
    EXPECT_EQ(PendingRoom, kPendingNone);
    EXPECT_FALSE(Game_ApplyQueuedLoad());  // the queue is empty again
    ASSERT_TRUE(Game_LoadFromBuffer(there));
    EXPECT_TRUE(Game_ApplyQueuedLoad());
    EXPECT_EQ(CurrentRoomIndex, 1);
    EXPECT_EQ(PendingRoom, 2);
    Buffer_Delete(here);
    Buffer_Delete(there);

    // A buffer freed while queued is not read.
    const int32_t gone = Buffer_Create(16, buffer_grow, 1);
    ASSERT_TRUE(Game_LoadFromBuffer(gone));
    Buffer_Delete(gone);
    EXPECT_FALSE(Game_ApplyQueuedLoad());
}

// A version-2 game: a room with an instance layer, a tile map and a background layer.
FormWriter LayeredGame() {
    FormRoom room = Room("rm_layers", {Placed(100005, 0, 8, 8), Placed(100006, 0)});
    room.formatNumber = 2;
    FormLayer instances;
    instances.id = 10;
    instances.name = "Instances";
    instances.type = kFormLayerInstances;
    instances.instanceIds = {100005, 100006};
    FormLayer tiles;
    tiles.id = 40;
    tiles.name = "Tiles";
    tiles.type = kFormLayerTiles;
    tiles.depth = 200;
    tiles.tileSet = 0;
    tiles.cellsWide = 3;
    tiles.cellsHigh = 2;
    tiles.cells = {1, 2, 3, 4, 5, 6};
    FormLayer background;
    background.id = 30;
    background.type = kFormLayerBackground;
    background.depth = 300;
    room.layers = {instances, tiles, background};
    FormRoom plain = Room("rm_plain");
    plain.formatNumber = 2;
    FormWriter game = Game({LoggingObject("obj")}, {room, plain}, {0, 1});
    game.header.majorVersion = 2;
    return game;
}

TEST_F(GameSave, ALayeredRoomComesBackWithItsLayersCamerasAndInstancesOnThem) {
    LoadKept(LayeredGame());
    ASSERT_TRUE(LayerMode);
    Game_Restart();
    const Bytes saved = Snapshot();
    const int32_t cameras = CameraManager.Count();

    Instance_FindById(100005)->SetPosition(90, 90);
    auto* map = static_cast<CLayerTilemapElement*>(Layer_FindById(CurrentRoom, 40)->first);
    map->cells[0] = 99;
    Layer_Create(CurrentRoom, 7, "extra");
    CameraManager.CreateCamera();
    ASSERT_NE(Snapshot(), saved);

    const char* why = nullptr;
    ASSERT_TRUE(LoadBytes(saved, true, &why)) << why;
    EXPECT_EQ(Snapshot(), saved);
    EXPECT_EQ(CameraManager.Count(), cameras);
    CInstance* i = Instance_FindById(100005);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->x, 8.0f);
    EXPECT_TRUE(i->onLayer);
    EXPECT_EQ(Layer_GetInstanceLayerId(CurrentRoom, 100005), 10);
    EXPECT_EQ(Layer_FindByName(CurrentRoom, "extra"), nullptr);
    // A camera made after the load takes an id no loaded camera has.
    int32_t highest = -1;
    for (int32_t c = 0; c < CameraManager.Count(); ++c) highest = std::max(highest, CameraManager.At(c)->id);
    EXPECT_GT(CameraManager.CreateCamera()->id, highest);

    // A tile map whose area the bytes left cannot hold is refused.
    Bytes big = saved;
    const size_t area = Find(saved, {3, 2});
    ASSERT_NE(area, std::string::npos);
    PutInt(&big, area, 100000);
    PutInt(&big, area + 4, 100000);
    const Bytes before = Snapshot();
    EXPECT_FALSE(LoadBytes(big));
    EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace room_test
