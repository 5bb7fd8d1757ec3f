// tests/room/room_table_test.cpp: the room table read from ROOM, names and look-ups, the room order, run-time additions, refused entries.
#include <cstring>

#include "room/views.h"
#include "runner/game_loader.h"
#include "tests/room/room_fixture.h"

namespace room_test {
namespace {

using RoomTables = RoomFixture;

// Slot 3 is empty, slots 0 and 2 share the name "rm_a", and slot 4 is spelled with a capital. One
// game thus serves the tests of empty slots, duplicate names and exact spelling.
FormWriter FiveSlots() {
    return Game({}, {Room("rm_a"), Room("rm_b"), Room("rm_a"), std::nullopt, Room("Rm_C")}, {4, 2, 0});
}

TEST_F(RoomTables, EmptySlotsCountButHoldNoRoom) {
    Load(FiveSlots());
    EXPECT_EQ(Room_Count(), 5);
    EXPECT_FALSE(Room_Exists(3));
    EXPECT_EQ(Room_Get(3), nullptr);
    // An empty slot and an index outside the table answer with the same placeholder. With five
    // slots, 5 is the first index past the end.
    EXPECT_STREQ(Room_GetName(3), "<undefined>");
    EXPECT_STREQ(Room_GetName(5), "<undefined>");
    EXPECT_STREQ(Room_GetName(-1), "<undefined>");
    EXPECT_STREQ(Room_GetName(4), "Rm_C");
    // The name of a loaded room can be read in two places, from the table and from the room
    // itself, and both must agree.
    EXPECT_STREQ(Room_Get(4)->name, "Rm_C");
}

// A game loaded after another starts with the port scale factors and the GUI settings at their defaults.
TEST_F(RoomTables, LoadingResetsThePortScaleAndTheGuiSettings) {
    // The values set here all differ from the defaults checked below, so a setting that the load
    // fails to reset shows up.
    ViewPortScale = {2.0f, 3.0f};
    GuiSettings.width = 320;
    GuiSettings.maximise = true;
    GuiSettings.maximiseOffsetX = 4.0f;
    GuiSettings.inGui = true;
    Load(FiveSlots());
    EXPECT_EQ(ViewPortScale.x, 1.0f);
    EXPECT_EQ(ViewPortScale.y, 1.0f);
    EXPECT_EQ(GuiSettings.width, -1);
    EXPECT_EQ(GuiSettings.height, -1);
    EXPECT_FALSE(GuiSettings.maximise);
    // The value is 2 to the power 31, which a float holds exactly, so comparing for equality is
    // sound.
    EXPECT_EQ(GuiSettings.maximiseOffsetX, 2147483648.0f);
    EXPECT_EQ(GuiSettings.maximiseScaleY, 1.0f);
    EXPECT_FALSE(GuiSettings.inGui);
}

TEST_F(RoomTables, FindTakesTheLowestIndexOfAnExactName) {
    Load(FiveSlots());
    struct Case {
        const char* name;
        int expected;
    };
    // "rm_a" is in slots 0 and 2 and gives 0. "rm_c" misses because "Rm_C" differs in case, and
    // the placeholder that Room_GetName returns for slot 3 is not a name that can be found.
    const Case kCases[] = {{"rm_a", 0}, {"rm_b", 1}, {"Rm_C", 4}, {"rm_c", -1}, {"<undefined>", -1}, {"", -1}};
    for (const Case& c : kCases) EXPECT_EQ(Room_Find(c.name), c.expected) << c.name;
    EXPECT_EQ(Room_Find(nullptr), -1);
}

TEST_F(RoomTables, OrderGivesFirstLastNextAndPrevious) {
    // The table holds only room 0 while the order names 4, 2 and 7, so these look-ups must work
    // from the order alone, without asking whether the rooms exist.
    Load(Game({}, {Room("r")}, {4, 2, 7}));
    EXPECT_EQ(Room_First(), 4);
    EXPECT_EQ(Room_Last(), 7);
    struct Case {
        int32_t room, next, previous;
    };
    // Room 2 stands between 4 and 7. The ends have -1 on their open side, and room 9, which is not
    // in the order, has -1 on both.
    const Case kCases[] = {{4, 2, -1}, {2, 7, 4}, {7, -1, 2}, {9, -1, -1}};
    for (const Case& c : kCases) {
        EXPECT_EQ(Room_Next(c.room), c.next) << c.room;
        EXPECT_EQ(Room_Previous(c.room), c.previous) << c.room;
    }

    // With a single entry the first and last room are the same and it has no neighbours.
    Load(Game({}, {Room("r")}, {5}));
    EXPECT_EQ(Room_First(), 5);
    EXPECT_EQ(Room_Last(), 5);
    EXPECT_EQ(Room_Next(5), -1);
    EXPECT_EQ(Room_Previous(5), -1);

    Load(Game({}, {Room("r")}, {}));
    EXPECT_EQ(Room_First(), -1);
    EXPECT_EQ(Room_Last(), -1);
}

TEST_F(RoomTables, OrderIsReadWhereTheDataVersionPutsIt) {
    // The header writer places the order by the same version byte; the reader must find it there.
    for (uint8_t version : {uint8_t(7), uint8_t(9), uint8_t(10), uint8_t(11), uint8_t(12), uint8_t(13), uint8_t(16)}) {
        // The cast makes the trace print a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(int(version));
        // The order is not sorted and differs from the positions, so an entry read from the wrong
        // place is noticed.
        FormWriter game = Game({}, {Room("r")}, {3, 1, 2});
        game.header.formatVersion = version;
        game.header.lastInstanceId = 100050;
        game.header.lastTileId = 10000070;
        Load(game);
        // The length is asserted first because the entries below are only worth reading when the
        // whole order was found.
        ASSERT_EQ(RoomOrder.length, 3);
        EXPECT_EQ(RoomOrder.Get(0), 3);
        EXPECT_EQ(RoomOrder.Get(2), 2);
        EXPECT_EQ(LastInstanceId, 100050);
        EXPECT_EQ(LastTileId, 10000070);
    }
}

TEST_F(RoomTables, AddAppendsNamedRoomsOutsideTheOrder) {
    // Twenty loaded rooms make the first added index 20, and the generated name carries that same
    // index.
    std::vector<std::optional<FormRoom>> rooms(20, Room("r"));
    Load(Game({}, rooms, {0}));
    EXPECT_EQ(Room_Add(), 20);
    EXPECT_STREQ(Room_GetName(20), "__newroom20");
    EXPECT_EQ(Room_Add(), 21);
    EXPECT_STREQ(Room_GetName(21), "__newroom21");
    EXPECT_EQ(Room_Count(), 22);
    // Only loaded room 0 is in the order; rooms added at run time have an index and a name but no
    // place in it.
    EXPECT_EQ(RoomOrder.length, 1);
    EXPECT_EQ(Room_Get(21)->speed, 30);
    EXPECT_EQ(Room_Get(21)->sourceInstances.length, 0);
}

TEST_F(RoomTables, DuplicateGetsPrivateSourceLists) {
    // One placed instance gives the copy a list that it could wrongly share with its source.
    FormRoom source = Room("rm_a", {Placed(100001, 0)});
    source.width = 1000;
    Load(Game({}, {source, std::nullopt}, {0}));
    EXPECT_EQ(Room_Duplicate(-1), -1);
    EXPECT_EQ(Room_Duplicate(1), -1);
    // Neither the bad index nor the empty slot 1 may leave anything behind, so the rooms and the
    // names are counted separately; the two tables must stay the same length.
    EXPECT_EQ(Room_Count(), 2);
    EXPECT_EQ(RoomNames.GetLength(), 2);

    // The copy is appended at 2 although slot 1 is empty: empty slots are not filled again.
    const int32_t copy = Room_Duplicate(0);
    EXPECT_EQ(copy, 2);
    EXPECT_STREQ(Room_GetName(2), "__newroom2");
    EXPECT_EQ(Room_Get(2)->width, 1000);
    ASSERT_EQ(Room_Get(2)->sourceInstances.length, 1);
    // Only the copy gets another instance. A shared list would then show two entries in room 0 as
    // well.
    Room_Get(2)->AddInstance(1, 1, 0);
    EXPECT_EQ(Room_Get(2)->sourceInstances.length, 2);
    EXPECT_EQ(Room_Get(0)->sourceInstances.length, 1);
    EXPECT_EQ(Room_Get(2)->name, nullptr);  // only the table names it
}

TEST_F(RoomTables, AssignCopiesTheSourceIntoTheSlotKeepingItsName) {
    FormRoom source = Room("rm_src", {Placed(100001, 0)});
    source.height = 77;
    Load(Game({LoggingObject("obj_a")}, {Room("rm_dst"), source}, {0, 1}));
    // The first argument is the slot written to and the second the source. A missing source and a
    // missing target are both refused, and slot 0 keeps its height of 480.
    EXPECT_FALSE(Room_Assign(0, 5));
    EXPECT_FALSE(Room_Assign(-1, 1));
    EXPECT_EQ(Room_Get(0)->height, 480);

    EXPECT_TRUE(Room_Assign(0, 1));
    EXPECT_STREQ(Room_GetName(0), "rm_dst");
    EXPECT_EQ(Room_Get(0)->height, 77);
    // The template holds no instance; starting it makes the placed one with its events.
    EXPECT_EQ(Room_Get(0)->active.count, 0);
    Game_Restart();
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{100001});
    EXPECT_EQ(Log.front(), "precreate:100001");
}

TEST_F(RoomTables, BrokenEntriesRefuseTheWholeChunk) {
    // A row damages entry 1 in one or both of two ways: `prepare` edits the form before it is
    // built, `change` patches the finished bytes at the offset `record`. Either may be null.
    struct Case {
        const char* what;
        std::function<void(FormWriter&)> prepare;
        std::function<void(std::vector<uint8_t>&, uint32_t record)> change;
        const char* reason;
        const char* entry = "ROOM: entry 1";
    };
    const Case kCases[] = {
        {"layer list outside",
         [](FormWriter& g) { g.rooms[1]->formatNumber = 2; },
         [](std::vector<uint8_t>& b, uint32_t r) { Form_Write32(b, r + 88, uint32_t(b.size())); },
         "layer list"},
        {"layer record outside",
         [](FormWriter& g) {
             // Major version 2 makes the loop below switch LayerMode on, and the one added layer
             // gives the list a record offset that can be patched.
             g.header.majorVersion = 2;
             g.rooms[1]->formatNumber = 2;
             g.rooms[1]->layers.resize(1);
         },
         [](std::vector<uint8_t>& b, uint32_t r) { Form_Write32(b, Form_Read32(b, r + 88) + 4, uint32_t(b.size()) - 8); },
         "layer list"},
        {"nine backgrounds", [](FormWriter& g) { g.rooms[1]->backgrounds.resize(9); }, nullptr, "background list"},
        {"view list outside",
         nullptr,
         [](std::vector<uint8_t>& b, uint32_t r) { Form_Write32(b, r + 44, uint32_t(b.size())); },
         "view list"},
        {"negative instance count",
         nullptr,
         [](std::vector<uint8_t>& b, uint32_t r) { Form_Write32(b, Form_Read32(b, r + 48), 0xFFFFFFFFu); },
         "instance list"},
        {"tile record past the end",
         [](FormWriter& g) { g.rooms[1]->tiles.resize(1); },
         [](std::vector<uint8_t>& b, uint32_t r) {
             // The list starts with its count, so +4 is the first record's offset. It is moved to
             // 20 bytes before the end of the file: the record starts inside but does not fit.
             Form_Write32(b, Form_Read32(b, r + 52) + 4, uint32_t(b.size()) - 20);
         },
         "tile list"},
        {"name outside", nullptr, [](std::vector<uint8_t>& b, uint32_t r) { Form_Write32(b, r, 0xFFFFFF00u); }, "text"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Entry 0 is sound, so the final count of 0 shows that one bad entry discards the good one
        // too.
        FormWriter game = Game({}, {Room("rm_ok"), Room("rm_bad")}, {0});
        if (c.prepare) c.prepare(game);
        FormLayout layout;
        std::vector<uint8_t> bytes = game.Build(&layout);
        const FormChunkSpan* span = FormLayout_Find(layout, "ROOM");
        // The chunk data is a count followed by one offset per room: +4 belongs to entry 0 and +8
        // to entry 1.
        const uint32_t record = Form_Read32(bytes, span->dataOffset + 8);
        if (c.change) c.change(bytes, record);

        LoadGameHeader(nullptr, 0);  // a new pass: no reason yet
        GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
        Room_Init();
        // Room_Load is called directly here, so the version and layer mode that it depends on are
        // set by hand from the form's header.
        GameHeader.formatVersion = game.header.formatVersion;
        LayerMode = game.header.majorVersion >= 2;
        EXPECT_FALSE(Room_Load(bytes.data() + span->dataOffset, span->size, bytes.data()));
        ASSERT_NE(GameData_RefusalReason(), nullptr);
        EXPECT_NE(std::strstr(GameData_RefusalReason(), c.entry), nullptr) << GameData_RefusalReason();
        EXPECT_NE(std::strstr(GameData_RefusalReason(), c.reason), nullptr) << GameData_RefusalReason();
        EXPECT_EQ(Room_Count(), 0);
        // The block points into `bytes`, which ends with this pass, so it is released first.
        // LayerMode is global and goes back for the next row.
        GameData_SetBlock(nullptr, 0);
        LayerMode = false;
    }
}

}  // namespace
}  // namespace room_test
