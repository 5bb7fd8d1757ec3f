// tests/tools/chunk_room_test.cpp: the ROOM writer's bytes, read back by hand: the fixed record, its lists and the layer records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/packer/formwriter.h"

namespace {

// Writes rooms into a game container and reads the result back by raw byte offset, so that a field
// which moves or changes size shows up as a wrong word. The tests fill a FormWriter and pass it to
// Built, which keeps the bytes beside the layout reported by the same build. From there the path
// runs from the ROOM chunk to a room record, from a slot in that record to a list, and from the
// list to one of its records. Stored offsets count from the start of the container, so they index
// `bytes` directly.
struct Built {
    std::vector<uint8_t> bytes;
    FormLayout layout;

    explicit Built(const FormWriter& game) { bytes = game.Build(&layout); }
    uint32_t U32(uint32_t at) const { return Form_Read32(bytes, at); }
    int32_t S32(uint32_t at) const { return int32_t(U32(at)); }
    // Copies the bit pattern instead of converting the number, so a float that was stored
    // unchanged compares exactly equal to the literal it came from.
    float F32(uint32_t at) const {
        const uint32_t bits = U32(at);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // The chunk starts with a count word, hence the 4 before the offsets. A result of 0 marks an
    // empty slot and must not be followed as a record.
    uint32_t Entry(uint32_t i) const { return U32(FormLayout_Find(layout, "ROOM")->dataOffset + 4 + 4 * i); }
    // Record i of the list whose offset sits at `slot`.
    uint32_t ListRecord(uint32_t slot, uint32_t i) const { return U32(U32(slot) + 4 + 4 * i); }
};

TEST(ChunkRoom, RecordListsAndFlags) {
    FormWriter game;
    FormRoom room;
    room.name = "rm_a";
    room.caption = "Caption";
    room.width = 1920, room.height = 1080, room.speed = 60;
    room.persistent = true;
    room.colour = 0x00FF00;
    room.showColour = false;
    room.creationCode = 7;
    room.viewsEnabled = true;
    room.keepDisplayBuffer = true;
    room.formatNumber = 1;
    room.physicsWorld = true;
    room.gravityX = -9.8f;
    room.pixelsToMetres = 0.5f;
    FormRoomBackground b;
    b.visible = true, b.index = 3, b.x = -4, b.speedY = 2, b.stretch = true;
    room.backgrounds = {b};
    FormRoomView v;
    v.visible = true, v.portWidth = 320, v.followObject = 5;
    // Two equal views let the test read the second through its own list offset and measure the
    // distance between the two records.
    room.views = {v, v};
    FormRoomInstance inst;
    inst.x = 10, inst.y = 20, inst.object = 2, inst.id = 100007, inst.creationCode = 3, inst.colour = 0x80FF0000;
    inst.angle = 45.0f, inst.preCreationCode = 4;
    room.instances = {inst};
    FormRoomTile t;
    t.x = 1, t.y = 2, t.background = 6, t.depth = 1000, t.id = 10000001, t.xScale = -1.0f;
    room.tiles = {t};
    // The empty second slot must still take a place in the offset list, so that later rooms would
    // keep their indices.
    game.rooms = {room, std::nullopt};
    const Built c(game);

    const uint32_t r = c.Entry(0);
    EXPECT_EQ(c.Entry(1), 0u);
    EXPECT_EQ(Form_TextAt(c.bytes, c.U32(r)), "rm_a");
    EXPECT_EQ(Form_TextAt(c.bytes, c.U32(r + 4)), "Caption");
    const int32_t fields[] = {1920, 1080, 60, 1, 0x00FF00, 0, 7};
    for (uint32_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(c.S32(r + 8 + 4 * i), fields[i]) << "word " << i + 2;
    // The flag word packs three things: views in bit 0, the kept display buffer in bit 2 and the
    // format number in the upper 16 bits, so 1 | 4 | (1 << 16) gives 0x00010005.
    EXPECT_EQ(c.U32(r + 36), 0x00010005u);  // views on, display buffer kept, format number 1
    EXPECT_EQ(c.U32(r + 56), 1u);
    for (uint32_t w = 60; w < 76; w += 4) EXPECT_EQ(c.U32(r + w), 0u);
    EXPECT_EQ(c.F32(r + 76), -9.8f);
    EXPECT_EQ(c.F32(r + 84), 0.5f);

    EXPECT_EQ(c.U32(c.U32(r + 40)), 1u);
    const uint32_t bg = c.ListRecord(r + 40, 0);
    // Values the test set stand among the defaults of the untouched fields: 3 is the index, -4 is
    // x, 2 is the vertical speed and the last 1 is the stretch flag.
    const int32_t bgWords[] = {1, 0, 3, -4, 0, 1, 1, 0, 2, 1};
    for (uint32_t i = 0; i < std::size(bgWords); ++i) EXPECT_EQ(c.S32(bg + 4 * i), bgWords[i]) << "word " << i;
    EXPECT_EQ(c.U32(c.U32(r + 44)), 2u);
    const uint32_t view = c.ListRecord(r + 44, 1);
    // Only the visible flag, the port width 320 and the followed object 5 were set. The rest pins
    // the defaults, such as 640 by 480 and the -1 pairs.
    const int32_t viewWords[] = {1, 0, 0, 640, 480, 0, 0, 320, 480, 32, 32, -1, -1, 5};
    for (uint32_t i = 0; i < std::size(viewWords); ++i) EXPECT_EQ(c.S32(view + 4 * i), viewWords[i]) << "word " << i;
    const uint32_t placed = c.ListRecord(r + 48, 0);
    EXPECT_EQ(c.S32(placed + 12), 100007);
    EXPECT_EQ(c.S32(placed + 16), 3);
    EXPECT_EQ(c.U32(placed + 28), 0x80FF0000u);
    EXPECT_EQ(c.F32(placed + 32), 45.0f);
    EXPECT_EQ(c.S32(placed + 36), 4);
    const uint32_t tile = c.ListRecord(r + 52, 0);
    EXPECT_EQ(c.S32(tile + 28), 1000);
    EXPECT_EQ(c.S32(tile + 32), 10000001);
    EXPECT_EQ(c.F32(tile + 36), -1.0f);
    // The test gives this word no value, so it pins the default with all bits set.
    EXPECT_EQ(c.U32(tile + 44), 0xFFFFFFFFu);
    // Records of a list follow each other without gaps: 40-byte backgrounds, 56-byte views.
    EXPECT_EQ(c.ListRecord(r + 44, 1) - c.ListRecord(r + 44, 0), 56u);
}

// Layers add one more list to the room record, and what follows the common part of a layer depends
// on its type. One layer of each of three types is read here, then a plain room shows the shorter
// record.
TEST(ChunkRoom, LayerListFromFormatNumberTwo) {
    FormWriter game;
    FormRoom room;
    room.name = "rm_layers";
    room.formatNumber = 2;
    FormLayer instances;
    instances.name = "Instances";
    instances.id = 11;
    instances.depth = 100;
    instances.instanceIds = {100001, 100002};
    FormLayer assets;
    assets.type = kFormLayerAssets;
    assets.id = 12;
    FormLayerSprite sprite;
    sprite.name = "graphic";
    sprite.sprite = 4;
    sprite.angle = 90.0f;
    assets.sprites = std::vector<FormLayerSprite>{sprite};
    FormLayer tiles;
    tiles.type = kFormLayerTiles;
    // Two cells wide and one high makes two cells, which matches the length of `cells`.
    tiles.tileSet = 2, tiles.cellsWide = 2, tiles.cellsHigh = 1, tiles.cells = {0x10000001u, 5};
    room.layers = {instances, assets, tiles};
    FormRoom plain;
    plain.name = "rm_plain";
    game.rooms = {room, plain};
    const Built c(game);

    const uint32_t r = c.Entry(0);
    // The format number sits in the upper half of the flag word, and it decides whether the word
    // at 88 is a layer list offset.
    EXPECT_EQ(c.U32(r + 36) >> 16, 2u);
    EXPECT_EQ(c.U32(c.U32(r + 88)), 3u);
    const uint32_t l0 = c.ListRecord(r + 88, 0);
    EXPECT_EQ(Form_TextAt(c.bytes, c.U32(l0)), "Instances");
    EXPECT_EQ(c.S32(l0 + 4), 11);
    EXPECT_EQ(c.S32(l0 + 8), kFormLayerInstances);
    EXPECT_EQ(c.S32(l0 + 12), 100);
    EXPECT_EQ(c.U32(l0 + 32), 1u);
    // Data that depends on the type starts at 36. An instance layer has its count there and the
    // ids directly behind it, so id 0 is at 40 and id 1 at 44.
    EXPECT_EQ(c.U32(l0 + 36), 2u);
    EXPECT_EQ(c.S32(l0 + 44), 100002);
    const uint32_t l1 = c.ListRecord(r + 88, 1);
    EXPECT_EQ(c.U32(l1 + 36), 0u);  // no tile list
    const uint32_t s = c.ListRecord(l1 + 40, 0);
    EXPECT_EQ(Form_TextAt(c.bytes, c.U32(s)), "graphic");
    EXPECT_EQ(c.S32(s + 4), 4);
    EXPECT_EQ(c.F32(s + 40), 90.0f);
    const uint32_t l2 = c.ListRecord(r + 88, 2);
    // A tile layer stores the tile set at 36, its width at 40 and its height at 44, so the cells
    // start at 48 without a list offset between.
    EXPECT_EQ(c.S32(l2 + 36), 2);
    EXPECT_EQ(c.S32(l2 + 40), 2);
    EXPECT_EQ(c.U32(l2 + 48), 0x10000001u);
    EXPECT_EQ(c.U32(l2 + 52), 5u);

    // Below format number 2 the record ends with the pixels-to-metres word: its lists follow.
    const uint32_t p = c.Entry(1);
    // The list named at 40 starts at the very position where a newer record keeps its layer slot,
    // so reading 88 without checking the format number would take a list's count for an offset.
    EXPECT_EQ(c.U32(p + 40), p + 88);
}

}  // namespace
