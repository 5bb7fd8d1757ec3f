// tests/room/room_record_test.cpp: a room record as read and copied: settings, flags, physics words, backgrounds, views, tiles; the live tile operations.
#include "resources/background.h"
#include "resources/background_table.h"
#include "tests/room/room_fixture.h"

namespace room_test {
namespace {

using RoomRecord = RoomFixture;

// The two rooms set opposite flags, so a flag read from the wrong place shows up in one of them.
// The records are checked through Room_Get, without starting a room.
TEST_F(RoomRecord, SettingsAndFlagsAsStored) {
    FormRoom r = Room("rm_a");
    r.caption = "Level 1";
    r.width = 1920, r.height = 1080, r.speed = 60;
    r.colour = 0x00FF00;
    r.showColour = false;
    r.keepDisplayBuffer = true;
    FormRoom v = Room("rm_b");
    v.viewsEnabled = true;
    v.clearWithWindowColour = true;
    v.persistent = true;
    Load(Game({}, {r, v}, {0}));

    const CRoom* a = Room_Get(0);
    EXPECT_STREQ(a->caption, "Level 1");
    EXPECT_EQ(a->width, 1920);
    EXPECT_EQ(a->height, 1080);
    EXPECT_EQ(a->speed, 60);
    EXPECT_EQ(a->colour, 0x00FF00u);
    EXPECT_FALSE(a->showColour);
    EXPECT_FALSE(a->viewsEnabled);
    // The stored flag is turned round on reading: the first room keeps the display buffer, so it
    // does not clear it. The second leaves the flag at its default and does clear.
    EXPECT_FALSE(a->clearDisplayBuffer);
    EXPECT_FALSE(a->persistent);
    const CRoom* b = Room_Get(1);
    // A room without a caption has a null pointer here, not an empty string, unlike the
    // creation-code text below.
    EXPECT_EQ(b->caption, nullptr);
    EXPECT_TRUE(b->viewsEnabled);
    EXPECT_TRUE(b->clearWithWindowColour);
    EXPECT_TRUE(b->clearDisplayBuffer);
    EXPECT_TRUE(b->persistent);
    // The game has compiled code: an empty creation-code text, no code object for index -1.
    ASSERT_NE(b->creationCodeText, nullptr);
    EXPECT_STREQ(b->creationCodeText, "");
    EXPECT_EQ(b->creationCode, nullptr);
}

TEST_F(RoomRecord, PhysicsWordsOnlyFromDataVersionSix) {
    // Versions 5 and 6 lie on either side of the boundary. The same room is written each time, and
    // only the header's version differs.
    for (uint8_t version : {uint8_t(5), uint8_t(6)}) {
        SCOPED_TRACE(int(version));
        FormRoom r = Room("rm_a");
        r.physicsWorld = true;
        r.gravityX = -9.8f;
        r.gravityY = 20.7f;
        r.pixelsToMetres = 0.25f;
        FormWriter game = Game({}, {r}, {0});
        // Load reads the header before the rooms, so this version is already in place when the
        // room records are read.
        game.header.formatVersion = version;
        Load(game);
        const CRoom* room = Room_Get(0);
        EXPECT_EQ(room->physicsWorld, version >= 6);
        // Gravity is kept as a whole number, cut toward zero: -9.8 becomes -9, not -10, and 20.7
        // becomes 20. Below version 6 the physics fields stay zero even though the test set them.
        EXPECT_EQ(room->gravityX, version >= 6 ? -9 : 0);
        EXPECT_EQ(room->gravityY, version >= 6 ? 20 : 0);
        EXPECT_EQ(room->pixelsToMetres, version >= 6 ? 0.25f : 0.0f);
    }
}

TEST_F(RoomRecord, BackgroundsAndViewsAreReadAndCopiedIntoTheLiveRoom) {
    FormRoom r = Room("rm_a");
    FormRoomBackground b;
    b.visible = true, b.foreground = true, b.index = 4, b.x = 10, b.y = -20;
    b.tileHorizontal = false, b.speedX = 2, b.speedY = -1;
    // The default entry in front puts the filled one at index 1, so a reader that mixed up the
    // entries would fail.
    r.backgrounds = {FormRoomBackground{}, b};
    FormRoomView v;
    v.visible = true, v.x = 5, v.width = 320, v.portX = 7, v.portHeight = 240, v.borderH = 64, v.speedV = 8;
    v.followObject = 3;
    r.views = {v};
    Load(Game({}, {r}, {0}));

    const RoomBackground& bg = Room_Get(0)->backgrounds[1];
    EXPECT_TRUE(bg.visible);
    EXPECT_TRUE(bg.foreground);
    EXPECT_EQ(bg.index, 4);
    EXPECT_EQ(bg.x, 10.0f);
    EXPECT_EQ(bg.y, -20.0f);
    EXPECT_FALSE(bg.tileHorizontal);
    // Fields the test left unset, such as this one, the blend and the scale, must arrive with
    // their defaults.
    EXPECT_TRUE(bg.tileVertical);
    EXPECT_EQ(bg.speedX, 2.0f);
    EXPECT_EQ(bg.blend, 0xFFFFFFu);
    EXPECT_EQ(bg.xScale, 1.0f);
    EXPECT_EQ(Room_Get(0)->backgrounds[2].index, -1);  // past the list: the defaults

    // Until here the stored record was checked; the restart builds the live room, whose copies of
    // the views and backgrounds are checked next.
    Game_Restart();
    const RoomView& view = CurrentRoom->views[0];
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.x, 5.0f);
    EXPECT_EQ(view.width, 320.0f);
    EXPECT_EQ(view.height, 480.0f);
    EXPECT_EQ(view.portX, 7);
    EXPECT_EQ(view.portHeight, 240);
    EXPECT_EQ(view.borderH, 64);
    EXPECT_EQ(view.speedV, 8);
    EXPECT_EQ(view.followObject, 3);
    EXPECT_EQ(view.angle, 0.0f);
    EXPECT_EQ(CurrentRoom->backgrounds[1].index, 4);

    // Each call adds the speed once: x goes 10, 12, 14 and y goes -20, -21, -22.
    CurrentRoom->ScrollBackgrounds();
    CurrentRoom->ScrollBackgrounds();
    EXPECT_EQ(CurrentRoom->backgrounds[1].x, 14.0f);
    EXPECT_EQ(CurrentRoom->backgrounds[1].y, -22.0f);
}

TEST_F(RoomRecord, AStretchedBackgroundIsScaledToTheRoom) {
    const int32_t index = Background_AddEmpty();
    // The background needs its size before Load, because the scales are checked on the stored room
    // without starting it.
    Background_Get(index)->CreateColour(256, 120, 0, false);
    FormRoomBackground plain;
    plain.index = index;
    FormRoomBackground stretched = plain;
    stretched.stretch = true;
    FormRoomBackground missing = stretched;
    // No background was added at this index, so there is no size to divide by and the scale must
    // stay 1 despite the stretch flag.
    missing.index = index + 1;
    FormRoom r = Room("rm_a");  // 640 x 480
    r.backgrounds = {plain, stretched, missing};
    Load(Game({}, {r}, {0}));
    // The stretched entry gets the room's size over the background's: 640 / 256 = 2.5 and 480 /
    // 120 = 4.
    const struct {
        float x, y;
    } kScales[] = {{1.0f, 1.0f}, {2.5f, 4.0f}, {1.0f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Room_Get(0)->backgrounds[i].xScale, kScales[i].x);
        EXPECT_EQ(Room_Get(0)->backgrounds[i].yScale, kScales[i].y);
    }
    // The fixture's TearDown does not call this, so the test empties the background table itself.
    Background_Free();
}

// A stored tile colour splits in two: the top byte over 255 becomes alpha and the low three bytes
// become the blend. 0xFF gives 1, and 0x80 gives 128 / 255, about 0.5.
TEST_F(RoomRecord, SourceTilesBecomeLiveTilesWithBlendAndAlpha) {
    FormRoomTile t;
    t.x = 3, t.y = 4, t.background = 2, t.left = 16, t.top = 32, t.width = 8, t.height = 9, t.depth = 1000;
    t.id = 10000005, t.xScale = 2.0f, t.colour = 0xFF123456;
    FormRoomTile half = t;
    half.id = 10000006;
    half.colour = 0x80ABCDEF;
    FormRoom r = Room("rm_a");
    r.tiles = {t, half};
    Load(Game({}, {r}, {0}));
    Game_Restart();

    ASSERT_EQ(CurrentRoom->tiles.count, 2);
    const LiveTile& live = CurrentRoom->tiles.items[0];
    EXPECT_EQ(live.x, 3.0f);
    EXPECT_EQ(live.depth, 1000.0f);
    EXPECT_EQ(live.background, 2);
    EXPECT_EQ(live.left, 16);
    EXPECT_EQ(live.height, 9);
    EXPECT_EQ(live.id, 10000005);
    EXPECT_EQ(live.xScale, 2.0f);
    EXPECT_EQ(live.blend, 0x123456u);  // as stored, no byte exchange
    EXPECT_EQ(live.alpha, 1.0f);
    EXPECT_TRUE(live.visible);
    EXPECT_FLOAT_EQ(CurrentRoom->tiles.items[1].alpha, 128.0f / 255.0f);
    // The result is a position in the live list, not an id: the second tile is at 1.
    EXPECT_EQ(CurrentRoom->FindTile(10000006), 1);
}

TEST_F(RoomRecord, SourceEditsTruncateAndNumber) {
    Load(Game({}, {Room("rm_a")}, {0}));
    CRoom* room = Room_Get(0);
    LastInstanceId = 100010;
    // The new id is the last one plus one, 100010 + 1. Positions are cut toward zero, so 10.9
    // becomes 10 and -3.7 becomes -3, where rounding down would give -4.
    EXPECT_EQ(room->AddInstance(10.9, -3.7, 4), 100011);
    const RoomInstanceRecord& r = room->sourceInstances.Get(0);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, -3);
    EXPECT_EQ(r.objectIndex, 4);
    EXPECT_EQ(r.colour, 0xFFFFFFFFu);
    EXPECT_EQ(r.creationCode, -1);

    LastTileId = 7;
    // Tile ids count on from their own counter, 7 to 8. The position comes after the source
    // rectangle, so 2.9 is x and is stored as 2.
    EXPECT_EQ(room->AddTile(1, 0, 0, 16, 16, 2.9, 3.1, 50, 1.0, 1.0, 0xFF00FF00u), 8);
    EXPECT_EQ(room->sourceTiles.Get(0).x, 2);
    room->ClearTiles();
    EXPECT_EQ(room->sourceTiles.length, 0);
}

// The id stays 0 here; AppendTile numbers the tile from LastTileId.
LiveTile Tile(float x, float y, int32_t w, int32_t h, float depth, float xScale = 1.0f) {
    LiveTile t{};
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    t.depth = depth;
    t.xScale = xScale;
    t.yScale = 1.0f;
    t.visible = true;
    return t;
}

TEST(RoomTiles, SortByDepthIsStableAndDescending) {
    CRoom room;
    // Starting the counter at 0 makes the ids 1 to 4 in the order of appending, which lets the
    // check below tell equal depths apart.
    LastTileId = 0;
    for (float depth : {100.0f, 1000.0f, 1000.0f, 10.0f}) room.AppendTile(Tile(0, 0, 1, 1, depth));
    room.SortTilesByDepth();
    const float depths[] = {1000.0f, 1000.0f, 100.0f, 10.0f};
    // The two tiles at depth 1000 were appended second and third and must keep that order, so 2
    // comes before 3.
    const int32_t ids[] = {2, 3, 1, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(room.tiles.items[i].depth, depths[i]);
        EXPECT_EQ(room.tiles.items[i].id, ids[i]);
    }
}

TEST(RoomTiles, FindAtHonoursNegativeScaleAndPrefersTheEarlierOnATie) {
    CRoom room;
    room.AppendTile(Tile(0, 0, 32, 32, 5, -1.0f));  // spans x from -32 to 0
    EXPECT_EQ(room.FindTileAt(5, -1, 1), 0);
    // The right edge is not part of the tile: x = 0 misses although the span ends there.
    EXPECT_EQ(room.FindTileAt(5, 0, 1), -1);
    EXPECT_EQ(room.FindTileAt(6, -1, 1), -1);

    CRoom nearest;
    nearest.AppendTile(Tile(0, 0, 20, 10, 1));  // centre (10, 5)
    nearest.AppendTile(Tile(4, 0, 4, 10, 1));   // centre (6, 5)
    // Both tiles cover (5, 5). Its distance is 5 to the first centre and 1 to the second, so the
    // later tile wins.
    EXPECT_EQ(nearest.FindTileAt(1, 5, 5), 1);

    CRoom tie;
    tie.AppendTile(Tile(0, 0, 10, 10, 1));  // both centred on (5, 5)
    tie.AppendTile(Tile(2, 0, 6, 10, 1));
    // The point is 1 away from the shared centre for both tiles, so the one appended first is
    // kept.
    EXPECT_EQ(tie.FindTileAt(1, 6, 5), 0);
}

TEST(RoomTiles, DepthOperationsAndDeletion) {
    CRoom room;
    room.AppendTile(Tile(0, 0, 10, 10, 1));
    room.AppendTile(Tile(0, 0, 10, 10, 2));
    room.AppendTile(Tile(20, 0, 10, 10, 1));
    room.HideTilesAtDepth(1);
    EXPECT_FALSE(room.tiles.items[0].visible);
    EXPECT_TRUE(room.tiles.items[1].visible);
    room.ShowTilesAtDepth(1);
    EXPECT_TRUE(room.tiles.items[2].visible);
    // Both tiles at depth 1 move, and the one at depth 2 stays. The third now covers x 25 to 35
    // and y -5 to 5, the first x 5 to 15, so the point (26, -4) below hits only the third.
    room.ShiftTilesAtDepth(1, 5, -5);
    EXPECT_EQ(room.tiles.items[2].x, 25.0f);
    EXPECT_EQ(room.tiles.items[1].x, 0.0f);
    room.DeleteTilesAt(1, 26, -4);
    ASSERT_EQ(room.tiles.count, 2);
    // This moves the tile at depth 2 to depth 1, so the next call removes both remaining tiles.
    room.SetTilesDepth(2, 1);
    room.DeleteTilesAtDepth(1);
    EXPECT_EQ(room.tiles.count, 0);
    // An emptied list holds no array, and the delete and find calls after this must cope with the
    // null pointer.
    EXPECT_EQ(room.tiles.items, nullptr);
    room.DeleteTile(0);  // nothing to delete
    EXPECT_EQ(room.FindTile(1), -1);
}

}  // namespace
}  // namespace room_test
