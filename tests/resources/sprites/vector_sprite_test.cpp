// tests/resources/sprites/vector_sprite_test.cpp: vector blocks read from the game data and ".vxs" files, their masks,
// gradient colours, shape hit tests and the refusal of malformed blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/game_header.h"
#include "graphics/texture_slots.h"
#include "resources/game_data.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "resources/sprites/vector_data.h"
#include "tests/library/temp_root.h"
#include "tests/resources/sprites/sprite_container.h"
#include "tests/resources/sprites/vector_fixtures.h"
#include "tools/packer/formwriter.h"

namespace {

// A 20 x 20 pixel red square in a 20 x 20 pixel frame.
FormVectorBlock SquareBlock() { return VectorFixture_Block({VectorFixture_Square(7, 0, 0, 400, 400, kVectorRed)}, 400); }

// Many callers pass a temporary and look at the sprite afterwards, so LoadVectorData has to copy
// whatever it keeps out of bytes. The kind is set first because the sprite is not created as a
// vector one here.
bool Load(CSprite& sprite, const std::vector<uint8_t>& bytes, int32_t xo = 0, int32_t yo = 0) {
    sprite.kind = kSpriteKindVector;
    return sprite.LoadVectorData(bytes.data(), bytes.size(), xo, yo);
}

class VectorSprite : public ::testing::Test {
protected:
    void TearDown() override {
        Sprite_ResetTable();
        GameData_SetBlock(nullptr, 0);
        GR_Texture_FreeAll();
    }
};

TEST_F(VectorSprite, ABlockBecomesItemsMeshesAndATimelineInPixels) {
    FormVectorBlock block = SquareBlock();
    block.items.push_back(FormVectorItem{});
    block.items.back().type = 5;  // an item of another type keeps no payload
    block.items.back().id = 9;
    // Red comes first in the block but third in the loaded object, as the check on add[2] below
    // shows.
    block.frames[0].objects[0].add[0] = 16;
    CSprite s;
    ASSERT_TRUE(Load(s, VectorBlock_Write(block), 3, 4));
    ASSERT_EQ(s.vectorItemCount, 2);
    const VectorItem& item = *s.vectorItems[0];
    EXPECT_EQ(item.type, kVectorItemShape);
    EXPECT_EQ(item.id, 7);
    ASSERT_EQ(item.subshapeCount, 1);
    const VectorMesh& mesh = item.subshapes[0].meshes[0];
    EXPECT_EQ(mesh.fillTriangleCount, 2);
    EXPECT_EQ(mesh.fillFringeEdgeCount, 4);
    // The last index of the second triangle, 0 2 3, so the whole list arrived in order.
    EXPECT_EQ(mesh.fillTriangles[5], 3);
    // The fixture's red is 0xFF0000FF with red in the lowest byte; loading swaps red and blue.
    EXPECT_EQ(item.subshapes[0].fillStyles[0]->colour, 0xFFFF0000u);  // held as ARGB
    // The item of unknown type still takes its place in the list, so the indices by which frames
    // refer to items stay right.
    EXPECT_EQ(s.vectorItems[1]->type, kVectorItemNone);
    // The search goes by id, not by position: this item has id 7 at index 0.
    EXPECT_EQ(s.FindVectorItem(7), &item);
    EXPECT_EQ(s.FindVectorItem(8), nullptr);

    ASSERT_NE(s.vectorTimeline, nullptr);
    // 400 twips at 20 to the pixel make 20 pixels.
    EXPECT_EQ(s.vectorTimeline->right, 20.0f);
    EXPECT_EQ(s.frameCount, 1);
    const VectorDisplayObject& o = s.vectorTimeline->frames[0].objects[0];
    EXPECT_EQ(o.add[2], 16);  // red is held third: blue, green, red, alpha
    EXPECT_EQ(o.fringeAdd[2], 16);
    EXPECT_EQ(o.multiply[3], 255);
    // Without masks the size is the timeline's right and bottom bound.
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.height, 20);
    EXPECT_TRUE(s.transparent);
}

TEST_F(VectorSprite, AVersionFourBlockHasNoFringeCounts) {
    FormVectorBlock block = SquareBlock();
    // The square still has its fringe data in memory, but a block written without the version word
    // carries none. The triangle count below shows that the reader stays in step all the same.
    block.versionWord = false;
    CSprite s;
    ASSERT_TRUE(Load(s, VectorBlock_Write(block)));
    const VectorMesh& mesh = s.vectorItems[0]->subshapes[0].meshes[0];
    EXPECT_EQ(mesh.fillTriangleCount, 2);
    EXPECT_EQ(mesh.fillFringeEdgeCount, 0);
    EXPECT_EQ(mesh.fillFringeEdges, nullptr);
}

TEST_F(VectorSprite, RunBytesFillTheMasksAndAreCutAtTheirEnd) {
    FormVectorBlock block = SquareBlock();
    block.maskWidth = 4;
    block.maskHeight = 2;
    block.masks = {{0x85, 0x00, 0x83}};  // six solid, one empty, then four more cut to one
    CSprite s;
    // Set before loading, since the load itself fills the masks: they are ready with no call to
    // UnpackMasks.
    s.precise = true;
    ASSERT_TRUE(Load(s, VectorBlock_Write(block)));
    ASSERT_TRUE(s.masksReady);
    // With masks present the size is theirs, 4 x 2, and not the 20 x 20 of the timeline.
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 2);
    // Unpacked masks hold one byte per pixel, here 4 x 2 = 8. In the run bytes the top bit is the
    // pixel and the low seven bits are the length less one: 0x85 gives 5 + 1 = 6 solid pixels. The
    // last run starts at the eighth pixel and must stop there.
    const std::vector<uint8_t> bytes(s.masks[0].bytes, s.masks[0].bytes + 8);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 0, 1}));
}

TEST_F(VectorSprite, GradientColoursBlendBetweenTheirEntries) {
    VectorGradientEntry entries[2] = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    // The style only points at the entries above, so changing an entry's ratio later in the test
    // takes effect without setting the style up again.
    VectorFillStyle style = {};
    style.gradientCount = 2;
    style.gradient = entries;
    // An even blend from 0 to 255 at position 128 would give 128; the arithmetic used ends one
    // lower, and this holds it to that.
    EXPECT_EQ(CSprite::GradientColour(style, 128) & 0xFF, 127u);
    // Positions outside 0 to 255 take the colour of the nearest end and are not extrapolated.
    EXPECT_EQ(CSprite::GradientColour(style, -5), 0xFF000000u);
    EXPECT_EQ(CSprite::GradientColour(style, 900), 0xFFFFFFFFu);
    entries[0].ratio = 100;
    EXPECT_EQ(CSprite::GradientColour(style, 50), 0xFF000000u);  // below the first entry
    style.gradientCount = 0;
    // A gradient without entries has no colour to fall back on, so the result is 0, with zero
    // alpha.
    EXPECT_EQ(CSprite::GradientColour(style, 50), 0u);
}

TEST_F(VectorSprite, ShapeHitsAreFilledTrianglesOfShapeItems) {
    FormVectorBlock block = SquareBlock();
    FormVectorItem bitmap;
    bitmap.type = kVectorItemBitmap;
    bitmap.id = 3;
    block.items.push_back(bitmap);
    FormVectorItem lineOnly = VectorFixture_Square(4, 0, 0, 400, 400, kVectorRed);
    // The triangles stay in the mesh, so the missing fill style is the only reason for the miss
    // expected below.
    lineOnly.subshapes[0].meshes[0].fillStyle = -1;
    block.items.push_back(lineOnly);
    CSprite s;
    ASSERT_TRUE(Load(s, VectorBlock_Write(block)));
    // x and y are where the sprite stands, px and py the point tested.
    struct Case {
        int32_t id;
        float x, y, angle, xs, ys, px, py;
        bool hit;
    };
    // A hit is easiest to follow by taking the point back into the 20 x 20 square: 105 - 100 = 5
    // lies inside and 95 - 100 = -5 does not, 35 at scale 2 is 17.5, and -10 at scale -1 is 10.
    // Angles turn anticlockwise with y pointing down, so at 90 degrees the square covers x from 0
    // to 20 and y from -20 to 0.
    const Case cases[] = {
        {7, 0, 0, 0, 1, 1, 10, 10, true},
        {7, 0, 0, 0, 1, 1, 25, 10, false},
        {7, 100, 50, 0, 1, 1, 105, 55, true},
        {7, 100, 50, 0, 1, 1, 95, 55, false},
        {7, 0, 0, 0, 2, 2, 35, 35, true},    // scaled to 40 x 40
        {7, 0, 0, 0, -1, 1, -10, 10, true},  // mirrored
        {7, 0, 0, 90, 1, 1, 10, -10, true},  // a quarter turn takes the square above the x axis
        {7, 0, 0, 90, 1, 1, 10, 10, false},
        {3, 0, 0, 0, 1, 1, 10, 10, false},  // a bitmap item
        {99, 0, 0, 0, 1, 1, 10, 10, false},  // no such item
        {4, 0, 0, 0, 1, 1, 10, 10, false},  // no fill style
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " at " << c.px << "," << c.py << " angle " << c.angle);
        EXPECT_EQ(s.CollisionShape(c.id, c.x, c.y, c.angle, c.xs, c.ys, c.px, c.py), c.hit);
    }
}

TEST_F(VectorSprite, MalformedBlocksAreRefusedWhole) {
    const std::vector<uint8_t> good = VectorBlock_Write(SquareBlock());
    CSprite s;
    // Every cut short of the whole block is refused and leaves nothing behind.
    for (size_t n = 0; n < good.size(); ++n) {
        // n stops one short of the full size, so the longest cut lacks just the last byte. The
        // first is empty.
        std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(Load(s, cut)) << n;
        EXPECT_EQ(s.vectorItems, nullptr);
        EXPECT_EQ(s.vectorTimeline, nullptr);
    }
    // The same sprite takes the whole block after all those refusals, so a failed load leaves it
    // fit for use.
    ASSERT_TRUE(Load(s, good));

    FormVectorBlock badIndex = SquareBlock();
    badIndex.items[0].subshapes[0].meshes[0].fillTriangles[4] = 4;  // one past the four vertices
    EXPECT_FALSE(Load(s, VectorBlock_Write(badIndex)));
    FormVectorBlock badFringe = SquareBlock();
    badFringe.items[0].subshapes[0].meshes[0].fillFringeVectors.resize(4);  // two vectors for four corners
    EXPECT_FALSE(Load(s, VectorBlock_Write(badFringe)));

    // A count far beyond the bytes left is refused before anything is made for it.
    std::vector<uint8_t> huge = good;
    // Low byte first this makes 0x7FFFFFFF, the largest positive int32_t, so a test for negative
    // counts alone would let it through.
    huge[8] = 0xFF, huge[9] = 0xFF, huge[10] = 0xFF, huge[11] = 0x7F;  // the item count
    EXPECT_FALSE(Load(s, huge));
    FormVectorBlock bigMask = SquareBlock();
    // 2^20 x 2^20 is 2^40 pixels, which wraps to 0 in 32 bits, so the size has to be worked out in
    // something wider before it is judged.
    bigMask.maskWidth = 1 << 20;
    bigMask.maskHeight = 1 << 20;
    bigMask.masks = {{0x80}};
    EXPECT_FALSE(Load(s, VectorBlock_Write(bigMask)));
    EXPECT_FALSE(s.LoadVectorData(nullptr, 0, 0, 0));
}

TEST_F(VectorSprite, GameDataEntriesKeepTheirHeaderBoxUnlessPrecise) {
    FormWriter game;
    FormSprite plain;
    plain.name = "spr_plain";
    plain.extendedHeader = true;
    plain.kind = kSpriteKindVector;
    // A box unlike the square's own 0 to 20, so the checks below can tell which of the two was
    // kept.
    plain.bboxLeft = 2, plain.bboxTop = 3, plain.bboxRight = 11, plain.bboxBottom = 12;
    plain.xOrigin = 5;
    plain.kindBlock = VectorBlock_Write(SquareBlock());
    FormSprite precise = plain;
    precise.name = "spr_precise";
    precise.collisionKind = 1;
    FormVectorBlock masked = SquareBlock();
    masked.maskWidth = 20;
    masked.maskHeight = 20;
    // Three runs of 128 and one of 16 make 400 solid pixels, exactly 20 x 20.
    masked.masks = {{0xFF, 0xFF, 0xFF, 0x8F}};
    precise.kindBlock = VectorBlock_Write(masked);
    FormSprite broken = plain;
    broken.name = "spr_broken";
    // Cuts the end off the block but leaves the header whole, so the fault only shows while the
    // block itself is being read.
    broken.kindBlock.resize(broken.kindBlock.size() - 8);
    game.sprites = {plain, precise};
    SpriteContainer c(game);
    ASSERT_TRUE(c.Load());

    const CSprite& p = *Sprite_Get(0);
    EXPECT_TRUE(p.vectorFromChunk);
    EXPECT_EQ(p.frameCount, 1);
    EXPECT_EQ(p.bbox.left, 2);
    EXPECT_EQ(p.bbox.bottom, 12);
    EXPECT_EQ(p.xOrigin, 5);
    const CSprite& q = *Sprite_Get(1);
    EXPECT_TRUE(q.precise);
    EXPECT_TRUE(q.masksReady);
    // The precise copy had the same header box, 2 to 11 across, and holds the full width of its
    // mask instead.
    EXPECT_EQ(q.bbox.left, 0);
    EXPECT_EQ(q.bbox.right, 20);

    // A block that runs past the chunk's end refuses the chunk.
    FormWriter bad;
    bad.sprites = {broken};
    SpriteContainer d(bad);
    EXPECT_FALSE(d.Load());
}

// Sprites loaded from files belong to the table, so they are deleted here, and before the base
// class takes down the folder they came from.
class VectorFile : public TempRoot {
protected:
    void SetUp() override {
        TempRoot::SetUp();
        Sprite_ResetTable();
    }
    void TearDown() override {
        Sprite_DeleteAll();
        GR_Texture_FreeAll();
        TempRoot::TearDown();
    }
    void SaveFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::filesystem::create_directories(Save());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before Sprite_Add opens it. Binary mode keeps the bytes as they are. Nothing is
        // put between folder and name, so Save() must end in a separator.
        std::ofstream(Save() + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             std::streamsize(bytes.size()));
    }
};

TEST_F(VectorFile, VxsFilesLoadAsVectorSpritesAndBadOnesLeaveNoSlot) {
    SaveFile("shape.vxs", VectorBlock_Write(SquareBlock()));
    FormVectorBlock masked = SquareBlock();
    masked.maskWidth = 20;
    masked.maskHeight = 20;
    masked.masks = {{0xFF, 0xFF, 0xFF, 0x8F}};
    SaveFile("masked.vxs", VectorBlock_Write(masked));
    std::vector<uint8_t> cut = VectorBlock_Write(SquareBlock());
    cut.resize(cut.size() / 2);
    SaveFile("cut.vxs", cut);

    // The third argument is true here and false for masked.vxs, yet the precise flags come out the
    // other way round: for these files the presence of masks decides. The last two arguments are
    // the origin.
    const int32_t plain = Sprite_Add("shape.vxs", 1, true, true, false, false, 6, 7);
    ASSERT_GE(plain, 0);
    const CSprite& s = *Sprite_Get(plain);
    EXPECT_EQ(s.kind, kSpriteKindVector);
    EXPECT_FALSE(s.precise);  // no masks
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.bbox.right, 20);
    EXPECT_EQ(s.xOrigin, 6);
    EXPECT_EQ(s.yOrigin, 7);
    EXPECT_STREQ(Sprite_GetName(plain), s.name);
    // The farthest corner (20, 20) from the origin (6, 7): sqrt(14^2 + 13^2) = 19.1, truncated.
    EXPECT_EQ(s.cullRadius, 19);

    const int32_t m = Sprite_Add("masked.vxs", 1, false, true, false, false, 0, 0);
    ASSERT_GE(m, 0);
    EXPECT_TRUE(Sprite_Get(m)->precise);
    EXPECT_TRUE(Sprite_Get(m)->masksReady);

    // A file that opens but holds a cut block and a file that is not there give the same answer,
    // -1.
    EXPECT_EQ(Sprite_Add("cut.vxs", 1, false, true, false, false, 0, 0), -1);
    EXPECT_EQ(Sprite_Add("missing.vxs", 1, false, true, false, false, 0, 0), -1);
}

}  // namespace
