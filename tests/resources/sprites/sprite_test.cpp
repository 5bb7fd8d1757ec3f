// tests/resources/sprites/sprite_test.cpp: the SPRT reader against the container writer, table look-ups, frame textures.
#include "resources/sprites/sprite_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "resources/game_data.h"
#include "resources/sprites/sprite.h"
#include "tests/resources/sprites/sprite_fixtures.h"
#include "tools/packer/formwriter.h"
#include "tools/packer/vector_block.h"

namespace {

// Mask bytes for the writer from rows of '.' and 'X'.
std::vector<uint8_t> MaskBytes(const SpriteRows& rows) {
    // Flattens the rows one after another into one byte per pixel, so a 10 x 3 mask gives 30
    // bytes. Any character other than 'X' counts as empty.
    std::vector<uint8_t> bytes;
    for (const std::string& row : rows) {
        for (char c : row) bytes.push_back(c == 'X' ? 1 : 0);
    }
    return bytes;
}

// Each value in frames is an index into the game's page entries, and -1 stands for a frame without
// one. Fields not set here keep the defaults of FormSprite, so a test states only what it is
// about.
FormSprite MakeFormSprite(const std::string& name, int32_t w, int32_t h, std::vector<int32_t> frames) {
    FormSprite s;
    s.name = name;
    s.width = w;
    s.height = h;
    s.frames = std::move(frames);
    return s;
}

// A built container and where its chunks landed; sprites point into `bytes`, so it outlives them.
struct Container {
    std::vector<uint8_t> bytes;
    FormLayout layout;

    // Build runs in the body rather than in the initialiser list because it fills layout through a
    // pointer, and layout is constructed after bytes.
    explicit Container(const FormWriter& game) { bytes = game.Build(&layout); }
    // The tag must be in the layout, as the result is dereferenced at once. Offsets count from the
    // start of the container, so they stay valid for a copy of it.
    uint32_t Chunk(const char* tag) const { return FormLayout_Find(layout, tag)->dataOffset; }
    // The chunk starts with a 4-byte count, followed by one 4-byte offset per entry. Entry 1 is
    // therefore found through the word at chunk + 8, which is the word the refusal cases
    // overwrite.
    uint32_t Entry(uint32_t i) const { return Form_Read32(bytes, Chunk("SPRT") + 4 + 4 * i); }
    // Points into this container's own bytes, so comparing it with a sprite's entry shows that the
    // reader used the entry in place instead of copying it.
    const TexturePageEntry* PageEntry(uint32_t i) const {
        return reinterpret_cast<const TexturePageEntry*>(bytes.data() + Form_Read32(bytes, Chunk("TPAG") + 4 + 4 * i));
    }
    bool Load() {
        // Sprite_Load receives the chunk's size but not the container's. The block has to be set
        // first, as it is the only way the total size reaches the reader.
        GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
        const FormChunkSpan* span = FormLayout_Find(layout, "SPRT");
        return Sprite_Load(bytes.data() + span->dataOffset, span->size, bytes.data());
    }
};

FormWriter GameWithPageEntries(int count) {
    FormWriter game;
    for (int i = 0; i < count; ++i) {
        FormPageEntry e;
        // Gives the entries x = 10, 20, 30 and so on, so that a test can tell them apart by their
        // contents.
        e.x = uint16_t(10 * (i + 1));
        e.width = e.height = 8;
        game.pageEntries.push_back(e);
    }
    return game;
}

// The sprite table, the game data block, LayerMode and the texture slots are all global, so each
// test has to hand them back empty for the next one.
class SpriteTableTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has left the test early. By then the test's Container is destroyed,
    // so neither the table nor the block pointer may carry on into the next test.
    void TearDown() override {
        Sprite_ResetTable();
        GameData_SetBlock(nullptr, 0);
        LayerMode = false;
        GR_Texture_FreeAll();
    }
};

TEST_F(SpriteTableTest, LoadsEntriesAndAnswersLookups) {
    FormWriter game = GameWithPageEntries(3);
    FormSprite player = MakeFormSprite("spr_player", 32, 32, {0, 1, -1});
    player.bboxLeft = 1, player.bboxTop = 2, player.bboxRight = 30, player.bboxBottom = 29;
    player.transparent = false, player.smooth = true, player.preload = false;
    // A collision kind of 1 reads back as precise, and the 2 given to the wall as a rotated box.
    player.bboxMode = 2, player.collisionKind = 1;
    player.xOrigin = 16, player.yOrigin = 16;
    player.masks = {std::vector<uint8_t>(32 * 32, 1)};
    FormSprite wall = MakeFormSprite("spr_wall", 10, 10, {2});
    wall.collisionKind = 2;
    // The nullopt writes an entry that holds no sprite, and spr_four names page entry 1 twice,
    // since frames may share an entry.
    game.sprites = {player, wall, MakeFormSprite("spr_four", 8, 8, {0, 1, 2, 1}), std::nullopt,
                    MakeFormSprite("spr_last", 8, 8, {})};
    Container c(game);
    ASSERT_TRUE(c.Load());

    ASSERT_EQ(Sprite_Count(), 5);
    // Slot 3 exists but is empty; the slots after it keep their indices.
    EXPECT_EQ(Sprite_Get(3), nullptr);
    EXPECT_FALSE(Sprite_Exists(3));
    EXPECT_STREQ(Sprite_GetName(3), "<undefined>");
    ASSERT_NE(Sprite_Get(4), nullptr);
    EXPECT_EQ(Sprite_Get(4)->index, 4);
    // Compares addresses, not text: the look-up returns the sprite's own name string.
    EXPECT_EQ(Sprite_Get(4)->name, Sprite_GetName(4));
    // The nearest indices on either side of the valid range 0 to 4.
    for (int32_t outside : {-1, 5}) {
        EXPECT_EQ(Sprite_Get(outside), nullptr);
        EXPECT_FALSE(Sprite_Exists(outside));
        EXPECT_STREQ(Sprite_GetName(outside), "<undefined>");
    }
    const char* names[] = {"spr_player", "spr_wall", "spr_four", nullptr, "spr_last"};
    for (int32_t i = 0; i < 5; ++i) {
        if (!names[i]) continue;
        EXPECT_STREQ(Sprite_GetName(i), names[i]);
        EXPECT_EQ(Sprite_Find(names[i]), i);
    }
    EXPECT_EQ(Sprite_Find("spr_none"), -1);
    // A name one letter short must not match spr_player: only whole names count.
    EXPECT_EQ(Sprite_Find("spr_playe"), -1);

    const CSprite& p = *Sprite_Get(0);
    EXPECT_EQ(p.width, 32);
    EXPECT_EQ(p.height, 32);
    EXPECT_EQ(p.bbox.left, 1);
    EXPECT_EQ(p.bbox.top, 2);
    EXPECT_EQ(p.bbox.right, 30);
    EXPECT_EQ(p.bbox.bottom, 29);
    EXPECT_FALSE(p.transparent);
    EXPECT_TRUE(p.smooth);
    EXPECT_FALSE(p.preload);
    EXPECT_EQ(p.bboxMode, 2);
    EXPECT_TRUE(p.precise);
    EXPECT_FALSE(p.rotatedBoxCollision);
    EXPECT_EQ(p.xOrigin, 16);
    EXPECT_EQ(p.yOrigin, 16);
    // The origin is the centre, so each corner is sqrt(16^2 + 16^2) = 22.6 pixels away, and the
    // radius held is the next whole number up.
    EXPECT_EQ(p.cullRadius, 23);
    EXPECT_EQ(p.kind, kSpriteKindBitmap);
    // The entry was given no speed, and 30 is what the reader fills in.
    EXPECT_EQ(p.playbackSpeed, 30.0f);
    // Three frames, one stored mask: the mask is shared, and stays packed until first used.
    EXPECT_EQ(p.frameCount, 3);
    EXPECT_EQ(p.storedMaskCount, 1);
    EXPECT_FALSE(p.separateMasks);
    EXPECT_FALSE(p.masksReady);
    // Frames are the container's own page entries, used in place.
    EXPECT_EQ(p.entries[0], c.PageEntry(0));
    EXPECT_EQ(p.entries[1], c.PageEntry(1));
    EXPECT_EQ(p.entries[2], nullptr);
    EXPECT_EQ(p.entries[1]->x, 20);

    const CSprite& w = *Sprite_Get(1);
    EXPECT_FALSE(w.precise);
    EXPECT_TRUE(w.rotatedBoxCollision);
    // The diagonal of a 10 x 10 sprite is 14.1 pixels, again held as the next whole number.
    EXPECT_EQ(w.cullRadius, 15);
    EXPECT_EQ(w.storedMaskCount, 0);
    EXPECT_EQ(w.storedMasks, nullptr);
    EXPECT_EQ(Sprite_Get(4)->frameCount, 0);
}

TEST_F(SpriteTableTest, FrameTexturesWrapAroundTheFrameCount) {
    FormWriter game = GameWithPageEntries(3);
    game.sprites = {MakeFormSprite("spr_four", 8, 8, {0, 1, 2, -1})};
    Container c(game);
    ASSERT_TRUE(c.Load());
    const CSprite& s = *Sprite_Get(0);
    // With four frames, -2 becomes 2, 5 becomes 1 and -1 becomes 3. Frame 3 was stored without a
    // page entry, so the two null cases come from the data and not from an index out of range.
    const struct {
        int32_t frame;
        const TexturePageEntry* entry;
    } cases[] = {{0, c.PageEntry(0)}, {-2, c.PageEntry(2)}, {5, c.PageEntry(1)}, {-1, nullptr}, {3, nullptr}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.frame);
        const TextureRef t = s.GetTexture(k.frame);
        EXPECT_EQ(t.entry, k.entry);
        // A frame without a page entry has no texture at all, not slot 0.
        EXPECT_EQ(t.IsNone(), k.entry == nullptr);
    }
}

TEST_F(SpriteTableTest, ExtendedEntriesInVersion2Data) {
    FormWriter game = GameWithPageEntries(2);
    game.header.majorVersion = 2;
    // The frames run in reverse, so a reader that mistook the frame's position for the page
    // entry's index would be caught.
    FormSprite extended = MakeFormSprite("spr_ext", 8, 8, {1, 0});
    extended.extendedHeader = true;
    extended.playbackSpeed = 12.5f;
    extended.playbackSpeedType = 1;
    // A classic entry of no frames: version-2 data then takes the count from the kind data.
    FormSprite classicEmpty = MakeFormSprite("spr_none", 8, 8, {});
    game.sprites = {extended, classicEmpty};
    Container c(game);
    // Container::Load hands over the sprite chunk without a step that reads the game header, so
    // the test switches the mode on itself, and before loading.
    LayerMode = true;
    ASSERT_TRUE(c.Load());
    const CSprite& e = *Sprite_Get(0);
    EXPECT_EQ(e.kind, kSpriteKindBitmap);
    EXPECT_EQ(e.playbackSpeed, 12.5f);
    EXPECT_EQ(e.playbackSpeedType, 1);
    ASSERT_EQ(e.frameCount, 2);
    EXPECT_EQ(e.entries[0], c.PageEntry(1));
    EXPECT_EQ(e.entries[1], c.PageEntry(0));
    EXPECT_EQ(Sprite_Get(1)->frameCount, 0);
}

TEST_F(SpriteTableTest, ExtendedEntryOutsideVersion2HasNoSpeedAndNoFrames) {
    FormWriter game;
    FormSprite extended = MakeFormSprite("spr_ext", 8, 8, {});
    extended.extendedHeader = true;
    extended.playbackSpeed = 12.5f;
    FormSprite next = MakeFormSprite("spr_next", 4, 4, {});
    // The second sprite differs in size, so its width of 4 below shows that the extended entry
    // before it did not upset the reading of the next.
    game.sprites = {extended, next};
    Container c(game);
    ASSERT_TRUE(c.Load());
    EXPECT_EQ(Sprite_Get(0)->frameCount, 0);
    // The 12.5 set above is not taken up outside version 2; the sprite keeps the usual 30.
    EXPECT_EQ(Sprite_Get(0)->playbackSpeed, 30.0f);
    EXPECT_EQ(Sprite_Get(1)->width, 4);
}

TEST_F(SpriteTableTest, VectorAndSkeletonEntriesKeepWhatTheyCan) {
    FormWriter game = GameWithPageEntries(2);
    FormSprite vector = MakeFormSprite("spr_vector", 8, 8, {1, -1, 0});
    vector.extendedHeader = true;
    vector.kind = kSpriteKindVector;
    vector.kindBlock = VectorBlock_Write(FormVectorBlock{});
    // The copy differs only in name and version, so the lost page entries checked below come from
    // the version alone.
    FormSprite oldVector = vector;
    oldVector.name = "spr_old_vector";
    oldVector.vectorVersion = 7;
    FormSprite skeleton = MakeFormSprite("spr_skeleton", 8, 8, {});
    skeleton.extendedHeader = true;
    skeleton.kind = kSpriteKindSkeleton;
    skeleton.kindBlock = std::vector<uint8_t>(24, 0);
    game.sprites = {vector, oldVector, skeleton};
    Container c(game);
    ASSERT_TRUE(c.Load());

    const CSprite& v = *Sprite_Get(0);
    EXPECT_EQ(v.kind, kSpriteKindVector);
    EXPECT_TRUE(v.vectorFromChunk);
    // A vector sprite counts its page entries in entryCount, apart from frameCount. The list keeps
    // its gap: entry 1, none, entry 0.
    ASSERT_EQ(v.entryCount, 3);
    EXPECT_EQ(v.entries[0], c.PageEntry(1));
    EXPECT_EQ(v.entries[1], nullptr);
    // There is a page entry at index 0, yet a vector sprite offers no frame texture.
    EXPECT_TRUE(v.GetTexture(0).IsNone());
    EXPECT_EQ(Sprite_Get(1)->entries, nullptr);

    const CSprite& k = *Sprite_Get(2);
    EXPECT_EQ(k.kind, kSpriteKindSkeleton);
    // The largest int32_t value.
    EXPECT_EQ(k.frameCount, 2147483647);
    EXPECT_EQ(k.entries, nullptr);
    // With no entries to index, even a negative frame against that huge count must end in no
    // texture and not in a read through a null pointer.
    EXPECT_TRUE(k.GetTexture(-1).IsNone());
}

TEST_F(SpriteTableTest, StoredMasksUnpackOnFirstUseAndAgainAfterSetPrecise) {
    // Ten columns take two bytes a row: the last two pixels sit in the second byte.
    const std::vector<SpriteRows> masks = {{"X........X", ".X......X.", "XXXXXXXXXX"},
                                           {"..........", "........XX", "X........."}};
    FormWriter game = GameWithPageEntries(1);
    // Two frames with two masks, so each frame has its own. Both frames use the same page entry,
    // which has no bearing on the masks.
    FormSprite s = MakeFormSprite("spr_masks", 10, 3, {0, 0});
    s.collisionKind = 1;
    for (const SpriteRows& m : masks) s.masks.push_back(MaskBytes(m));
    game.sprites = {s};
    Container c(game);
    ASSERT_TRUE(c.Load());
    CSprite& sprite = *Sprite_Get(0);

    sprite.UnpackMasks();
    ASSERT_TRUE(sprite.masksReady);
    ASSERT_EQ(sprite.maskCount, 2);
    EXPECT_TRUE(sprite.separateMasks);
    for (int32_t m = 0; m < 2; ++m) EXPECT_EQ(SpriteFixture_MaskRows(sprite, m), masks[size_t(m)]) << m;

    // A game-data sprite only drops its unpacked masks; the packed ones bring them back.
    sprite.SetPrecise(false);
    EXPECT_FALSE(sprite.masksReady);
    // Turning precise back on does not unpack by itself; the masks are missing until UnpackMasks
    // runs again.
    sprite.SetPrecise(true);
    EXPECT_FALSE(sprite.masksReady);
    sprite.UnpackMasks();
    ASSERT_TRUE(sprite.masksReady);
    // The second mask is the telling one: it starts 3 rows x 2 bytes = 6 bytes into the packed
    // data, so a wrong row size would shift it.
    EXPECT_EQ(SpriteFixture_MaskRows(sprite, 1), masks[1]);
}

// One field of a valid container changed: the reader refuses the whole chunk and leaves the table
// empty, rather than reading past the block.
TEST_F(SpriteTableTest, RefusesChunksThatPointOutsideTheGameData) {
    FormWriter game = GameWithPageEntries(2);
    FormSprite s = MakeFormSprite("spr_a", 9, 2, {0, 1});
    s.masks = {std::vector<uint8_t>(18, 1)};
    // The entry to be damaged comes second. The reader has then met a good sprite before it fails,
    // and that one must not stay in the table either.
    game.sprites = {MakeFormSprite("spr_first", 4, 4, {0}), s};
    const Container valid(game);
    const uint32_t entry = valid.Entry(1);
    // The frame count is at entry + 56 and the frame words start at entry + 60. Two of them put
    // the mask count at entry + 68.
    const uint32_t maskCountWord = entry + 60 + 4 * 2;
    const uint32_t end = uint32_t(valid.bytes.size());

    struct Case {
        const char* what;
        // Offset from the start of the container of the 32-bit word that is replaced.
        uint32_t at;
        uint32_t value;
    };
    // Several values aim at arithmetic as well as range. An entry at 0xFFFFFFF0 wraps past zero
    // once a field offset such as 56 is added in 32 bits. 0x10000000 frames need 0x40000000 bytes
    // of frame words. A mask count of 0x80000000 is negative when read as int32_t. A width of
    // 0x40000000 over two rows makes 0x80000000 pixels, one more than int32_t can hold.
    const Case cases[] = {
        {"count past the chunk", valid.Chunk("SPRT"), 1000},
        {"entry running past the end", valid.Chunk("SPRT") + 8, end - 8},
        {"entry past the end", valid.Chunk("SPRT") + 8, 0xFFFFFFF0},
        {"name past the end", entry, end + 4},
        {"negative frame count", entry + 56, uint32_t(-2)},
        {"frame count past the end", entry + 56, 0x10000000},
        {"frame entry running past the end", entry + 64, end - 10},
        {"mask count past the end", maskCountWord, 0x01000000},
        {"mask count above 31 bits", maskCountWord, 0x80000000},
        {"negative width with masks", entry + 4, uint32_t(-9)},
        {"masks too large to unpack", entry + 4, 0x40000000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from a fresh copy, so the changes never add up. Loading it undamaged
        // first fills the table, without which the count of 0 below would prove nothing.
        Container bad = valid;
        ASSERT_TRUE(bad.Load());
        ASSERT_EQ(Sprite_Count(), 2);
        Form_Write32(bad.bytes, k.at, k.value);
        EXPECT_FALSE(bad.Load());
        EXPECT_EQ(Sprite_Count(), 0);
        EXPECT_EQ(Sprite_Find("spr_first"), -1);
    }

    // A chunk that claims to reach past its container is refused before anything is read.
    Container c = valid;
    ASSERT_TRUE(c.Load());
    const FormChunkSpan* span = FormLayout_Find(c.layout, "SPRT");
    // The size is counted from the chunk's data, so passing the whole container's size claims an
    // end that lies dataOffset bytes too far.
    EXPECT_FALSE(Sprite_Load(c.bytes.data() + span->dataOffset, end, c.bytes.data()));
    EXPECT_EQ(Sprite_Count(), 0);

    // A name offset of 0 is an empty name, not a fault.
    Form_Write32(c.bytes, entry, 0);
    ASSERT_TRUE(c.Load());
    EXPECT_STREQ(Sprite_GetName(1), "");
    EXPECT_EQ(Sprite_Find(""), 1);
}

TEST_F(SpriteTableTest, ReadingAgainReplacesTheTableAndShutdownForgetsNames) {
    FormWriter first;
    first.sprites = {MakeFormSprite("spr_old", 4, 4, {})};
    FormWriter second;
    // The empty slot comes first, so spr_new has to be found at 1, while spr_old had index 0 in
    // the table before.
    second.sprites = {std::nullopt, MakeFormSprite("spr_new", 4, 4, {})};
    Container a(first), b(second);
    ASSERT_TRUE(a.Load());
    // Loads over the filled table with no reset in between: replacing the old sprites and their
    // names is the reader's own job.
    ASSERT_TRUE(b.Load());
    EXPECT_EQ(Sprite_Count(), 2);
    EXPECT_EQ(Sprite_Find("spr_old"), -1);
    EXPECT_EQ(Sprite_Find("spr_new"), 1);

    Sprite_Free();
    EXPECT_EQ(Sprite_Count(), 0);
    EXPECT_EQ(Sprite_Find("spr_new"), -1);
}

TEST_F(SpriteTableTest, RunTimeFramesGetTextureSlotsAndOwnedEntries) {
    // Two frames of 3 x 2 pixels made at run time, with no container behind them.
    auto sprite = SpriteFixture_Make({{"XX.", "..."}, {"...", ".XX"}});
    sprite->InitTextures();
    ASSERT_EQ(sprite->textureCount, 2);
    for (int32_t i = 0; i < 2; ++i) EXPECT_TRUE(GR_Texture_Exists(sprite->textures[i]));
    // Frame 3 of two wraps to 1, and the texture is named by its slot and not by a page entry.
    EXPECT_EQ(sprite->GetTexture(3).slot, sprite->textures[1]);
    EXPECT_EQ(sprite->GetTexture(3).entry, nullptr);

    // Comes after InitTextures, because each owned entry records the slot of its frame, as the
    // check on e.texture shows.
    sprite->CreateOwnedEntries();
    ASSERT_TRUE(sprite->ownsEntries);
    ASSERT_EQ(sprite->ownedEntryCount, 2);
    const TexturePageEntry& e = *sprite->entries[1];
    // Each run-time frame fills its own texture, so size, crop and image size are all the frame's
    // 3 x 2.
    EXPECT_EQ(e.width, 3);
    EXPECT_EQ(e.height, 2);
    EXPECT_EQ(e.cropWidth, 3);
    EXPECT_EQ(e.imageHeight, 2);
    EXPECT_EQ(e.texture, sprite->textures[1]);
    // Owned entries do not hide the slots: drawing still takes the slot.
    EXPECT_EQ(sprite->GetTexture(1).slot, sprite->textures[1]);

    // Clear drops the sprite's own record of its slots, so the numbers are copied first to ask
    // about them afterwards.
    const int32_t slots[] = {sprite->textures[0], sprite->textures[1]};
    sprite->Clear();
    for (int32_t slot : slots) EXPECT_FALSE(GR_Texture_Exists(slot));
    EXPECT_EQ(sprite->entries, nullptr);
    EXPECT_EQ(sprite->frameCount, 0);
    // With a frame count of 0 there is nothing to wrap by, so this must be answered before any
    // division by the count.
    EXPECT_TRUE(sprite->GetTexture(0).IsNone());
}

TEST_F(SpriteTableTest, GameDataFramesGetNoTextureSlots) {
    FormWriter game = GameWithPageEntries(1);
    game.sprites = {MakeFormSprite("spr_a", 8, 8, {0})};
    Container c(game);
    ASSERT_TRUE(c.Load());
    // Goes over the loaded table, where InitTextures above works on one sprite. Frames that
    // already have page entries must come through unchanged.
    Sprite_InitTextures();
    const CSprite& s = *Sprite_Get(0);
    EXPECT_EQ(s.textures, nullptr);
    EXPECT_FALSE(s.ownsEntries);
    EXPECT_EQ(s.GetTexture(0).entry, c.PageEntry(0));
}

}  // namespace
