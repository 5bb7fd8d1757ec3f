// tests/resources/gamedata_header_test.cpp: the header's fields per format version, and texture pages turned into slots.
#include <cstring>

#include "core/frame_timer.h"
#include "core/platform_paths.h"
#include "core/runner_settings.h"
#include "tests/resources/gamedata_fixture.h"

namespace {

// Builds small containers with FormWriter, loads them through both passes and checks what the
// loader leaves behind: header globals, save directory, texture slots and the texture numbers in
// page entries. The header test walks a table whose rows pair the fields written with the values
// that must be read back, including the defaults for fields a version does not store. The texture
// tests also ask Build for a layout, because the loader writes slot numbers into the loaded bytes
// and the tests find them there by offset. The byte vector therefore has to stay alive through the
// load, the checks and any second pass over it.
struct HeaderCase {
    const char* what;
    FormHeaderTag tag;
    uint8_t version;
    int32_t major;
    uint32_t flags;
    bool inAWindow;
    // expected
    int32_t width, height;
    // Differs from flags in two rows: version 7 stores none, so 0x8000 written still reads as 2,
    // and inAWindow drops the lowest bit, so 0x8e9 reads as 0x8e8.
    uint32_t flagsRead;
    uint64_t features;
    int32_t steam;
    float speed;
    // In these rows 800 goes with the GEN8 tag and 700 with GEN7 and GENL, whatever the version
    // number.
    int format;
    // newerBytecode is expected from version 15 on, whatever the major version; the version 14 row
    // pins the other side of that border. The last two are expected for 0x9000 only.
    bool version2, newerBytecode, scriptObjects, externalCallsOff;
};

// Every bit set: what featureBits must hold when the version stores none, as in the rows for 7 and
// 11.
constexpr uint64_t kAll = ~uint64_t(0);
// Written for every case: window 1024 x 768, feature bits 0x4, Steam id 77, game speed 45, three rooms.
const HeaderCase kHeaderCases[] = {
    {"version 16 in version-2 mode", FormHeaderTag::GEN8, 16, 2, 0x8e8, false,
     1024, 768, 0x8e8, 0x4, 77, 45, 800, true, true, false, false},
    {"version 7 stores no window, flags or major version", FormHeaderTag::GEN7, 7, 2, 0x8000, false,
     800, 480, 2, kAll, 0, 0, 700, false, false, false, false},
    {"version 11 stores no feature bits or Steam id", FormHeaderTag::GENL, 11, 1, 2, false,
     1024, 768, 2, kAll, 0, 0, 700, false, false, false, false},
    {"version 14 without version-2 mode has no game speed", FormHeaderTag::GEN8, 14, 1, 2, false,
     1024, 768, 2, 0x4, 77, 0, 800, false, false, false, false},
    {"-inawindow clears the full-screen flag", FormHeaderTag::GEN8, 16, 1, 0x8e9, true,
     1024, 768, 0x8e8, 0x4, 77, 0, 800, false, true, false, false},
    {"script objects and external calls off", FormHeaderTag::GEN8, 15, 1, 0x9000, false,
     1024, 768, 0x9000, 0x4, 77, 0, 800, false, true, true, true},
};

using GameDataHeader = GameDataTest;

TEST_F(GameDataHeader, EachFormatVersionReadsTheFieldsItStores) {
    for (const HeaderCase& c : kHeaderCases) {
        SCOPED_TRACE(c.what);
        // TearDown runs once, after the whole loop, so each row first drops what the row before it
        // left. Otherwise the 1024 x 768 of the first row could pass for something version 7 had
        // read.
        GameHeader_Reset();
        ExternalCallsOff = false;
        RunnerSettings.inAWindow = c.inAWindow;
        FormWriter game;
        FormHeader& h = game.header;
        h.tag = c.tag;
        h.formatVersion = c.version;
        h.majorVersion = c.major;
        h.infoFlags = c.flags;
        h.configName = "Cfg";
        h.projectName = "Proj";
        h.gameId = 4711;
        h.windowWidth = 1024;
        h.windowHeight = 768;
        h.featureBits = 0x4;
        h.steamAppId = 77;
        h.gameSpeed = 45;
        h.roomOrder = {3, 1, 2};
        const std::vector<uint8_t> bytes = game.Build();
        ASSERT_TRUE(Load(bytes));

        EXPECT_EQ(GameHeader.formatVersion, c.version);
        EXPECT_EQ(GameHeader.gameId, 4711);
        EXPECT_STREQ(GameHeader_ConfigName(), "Cfg");
        // A version below 8 must give an empty string and not null, since EXPECT_STREQ tells the
        // two apart.
        EXPECT_STREQ(GameHeader_ProjectName(), c.version >= 8 ? "Proj" : "");
        EXPECT_EQ(GameHeader.windowWidth, c.width);
        EXPECT_EQ(GameHeader.windowHeight, c.height);
        EXPECT_EQ(GameHeader.infoFlags, c.flagsRead);
        EXPECT_EQ(GameHeader.featureBits, c.features);
        EXPECT_EQ(SteamAppId, c.steam);
        EXPECT_EQ(GameHeader.gameSpeed, c.speed);
        // The frames are paced by it: version-2 data makes it the clock's fixed rate.
        EXPECT_EQ(GameClock.fixedRate, c.version2 ? double(c.speed) : 0.0);
        EXPECT_EQ(GameFormatNumber, c.format);
        EXPECT_EQ(LayerMode, c.version2);
        EXPECT_EQ(NewerBytecodeFormat, c.newerBytecode);
        EXPECT_EQ(ScriptObjectsEnabled, c.scriptObjects);
        EXPECT_EQ(ExternalCallsOff, c.externalCallsOff);
        // ASSERT, because the copy below reads three entries and must not run on a shorter list.
        ASSERT_EQ(GameHeader.roomOrderCount, 3u);
        int32_t rooms[3];
        // memcpy takes the twelve bytes without requiring them to be aligned for int32_t.
        std::memcpy(rooms, GameHeader.roomOrder, sizeof rooms);
        EXPECT_EQ(rooms[0], 3);
        EXPECT_EQ(rooms[2], 2);
        EXPECT_TRUE(GameData_ContainsPointer(GameHeader.chunk));
    }
}

TEST_F(GameDataHeader, TheSaveAreaIsNamedAfterTheProjectUnlessTheNameLeadsOutOfIt) {
    FormWriter game;
    game.header.projectName = "Kitchen";
    ASSERT_TRUE(Load(game.Build()));
    const std::string saveArea = Platform_GetSaveDirectory();
    // "/Kitchen/" is nine characters long, hence the 9.
    EXPECT_EQ(saveArea.substr(saveArea.size() - 9), "/Kitchen/");
    // Each name could lead out of the save area: by a bare parent step, by a path that climbs, or
    // by a backslash. A refused name keeps the directory of the last accepted one, so the result
    // still ends in Kitchen.
    for (const char* name : {"..", "a/../../b", "a\\b"}) {
        game.header.projectName = name;
        ASSERT_TRUE(Load(game.Build()));
        EXPECT_EQ(Platform_GetSaveDirectory(), saveArea) << name;
    }
}

TEST_F(GameDataHeader, TheDisplaySetUpStartsGraphicsAndMakesTheTextures) {
    ASSERT_TRUE(Load(FormWriter{}.Build()));
    ClearLog();
    EXPECT_TRUE(SetupDisplayAndTextures());
    // The whole log is compared, so an extra line, a missing one or another order fails. The lines
    // appear although this game has no resources.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"GR_D3D_Init()", "Background_InitTextures()",
                                                     "Sprite_InitTextures()", "Font_InitTextures()"}));
}

// ---- Texture pages --------------------------------------------------------------------------------

int16_t TextureOf(const std::vector<uint8_t>& bytes, const FormLayout& layout, uint32_t entry) {
    // The chunk data starts with a count, followed by one 32-bit block offset per entry; entry 1
    // is thus read at dataOffset + 8. The texture number is the eleventh 16-bit field of the page
    // entry, at byte 20, and is read as signed so that 0xFFFF gives -1.
    const uint32_t at = Form_Read32(bytes, FormLayout_Find(layout, "TPAG")->dataOffset + 4 + 4 * entry);
    return int16_t(Form_Read16(bytes, at + 20));
}

TEST_F(GameDataHeader, TexturePagesBecomeSlotsAndPageEntriesNameThem) {
    // Slots made before the game data: the pages' slots are not their indices.
    const uint32_t pixel = 0xFF00FF00;
    // Slots 0 to 2 are now taken, so page 0 gets slot 3 and page 1 gets slot 4.
    for (int i = 0; i < 3; ++i) GR_Texture_CreateFromPixels(1, 1, &pixel, 4);

    FormWriter game;
    game.header.majorVersion = 2;  // three-word texture entries carrying page values
    game.texturePages.push_back({0, 0, GameDataTest_Png(2, 1)});
    game.texturePages.push_back({1, 9, GameDataTest_Png(1, 3)});
    // 1 and 0 name the two pages in swapped order; -1 and 2 lie just outside the valid range 0 to
    // 1.
    for (int16_t t : {1, 0, -1, 2}) game.pageEntries.push_back({0, 0, 1, 1, 0, 0, 1, 1, 1, 1, t});
    FormLayout layout;
    std::vector<uint8_t> bytes = game.Build(&layout);
    ASSERT_TRUE(Load(bytes));

    ASSERT_EQ(TextureSlots.length, 5);
    EXPECT_EQ(TextureOf(bytes, layout, 0), 4);
    EXPECT_EQ(TextureOf(bytes, layout, 1), 3);
    // Numbers that name no page stay as they are, each said once.
    EXPECT_EQ(TextureOf(bytes, layout, 2), -1);
    // Slot 2 does exist, but the number is judged against the two pages of the file and not
    // against the slots.
    EXPECT_EQ(TextureOf(bytes, layout, 3), 2);
    EXPECT_EQ(LogLinesStartingWith("what!!!!").size(), 2u);

    const TextureSlot& first = TextureSlots.slots[3];
    ASSERT_NE(first.page, nullptr);
    EXPECT_EQ(first.width, 2);
    EXPECT_EQ(first.height, 1);
    // The second pixel has red 1 and alpha 255, which makes 0xFF010000 with alpha in the top byte.
    EXPECT_EQ(first.page->texels[1], 0xFF010000u);
    EXPECT_EQ(first.page->flags & kTexturePageFlagPageValue, 0u);
    const TextureSlot& second = TextureSlots.slots[4];
    ASSERT_NE(second.page, nullptr);
    EXPECT_EQ(second.height, 3);
    EXPECT_EQ(second.page->pageValue, 9u);
    EXPECT_NE(second.page->flags & kTexturePageFlagPageValue, 0u);

    // Reading the same block again (a restart) names the new slots, not the old ones read as indices.
    ClearLog();
    ASSERT_TRUE(ProcessChunks(bytes.data(), uint32_t(bytes.size())));
    ASSERT_EQ(TextureSlots.length, 7);
    // Entry 0 held 4 after the first load and page 1 now sits in slot 6, so 4 has to be traced
    // back to its page first.
    EXPECT_EQ(TextureOf(bytes, layout, 0), 6);
    EXPECT_EQ(TextureOf(bytes, layout, 1), 5);
    EXPECT_EQ(TextureOf(bytes, layout, 3), 2);
    EXPECT_EQ(LogLinesStartingWith("what!!!!").size(), 2u);
}

TEST_F(GameDataHeader, APageEntryNamedByTwoSlotsIsRewrittenOnce) {
    const uint32_t pixel = 0xFF00FF00;
    for (int i = 0; i < 3; ++i) GR_Texture_CreateFromPixels(1, 1, &pixel, 4);
    FormWriter game;
    game.texturePages.push_back({0, 0, GameDataTest_Png(1, 1)});
    game.texturePages.push_back({0, 0, GameDataTest_Png(1, 1)});
    game.pageEntries.push_back({0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1});
    game.pageEntries.push_back({0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0});
    FormLayout layout;
    std::vector<uint8_t> bytes = game.Build(&layout);
    const uint32_t list = FormLayout_Find(layout, "TPAG")->dataOffset + 4;
    // Both list words now lead to the entry that names page 1; the entry naming page 0 is no
    // longer listed.
    Form_Write32(bytes, list + 4, Form_Read32(bytes, list));  // the second slot names the first entry
    ASSERT_TRUE(Load(bytes));
    // Page 1 went to slot 4; rewritten twice, the entry would name slot 4's "index" instead.
    EXPECT_EQ(TextureOf(bytes, layout, 0), 4);
    // A second rewrite would look up 4 among two pages and log this line.
    EXPECT_EQ(LogLinesStartingWith("what!!!!").size(), 0u);
}

TEST_F(GameDataHeader, AnImageThatCannotBeDecodedStillGetsASlot) {
    FormWriter game;
    // Starts like a PNG signature but breaks off, so decoding fails while the container itself
    // stays valid.
    game.texturePages.push_back({0, 0, {0x89, 'P', 'N', 'G', 1, 2, 3}});
    game.pageEntries.push_back({0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0});
    ASSERT_TRUE(Load(game.Build()));
    ASSERT_EQ(TextureSlots.length, 1);
    EXPECT_TRUE(GR_Texture_Exists(0));
    // Having a slot does not mean having a page: whoever holds a slot number still has to test the
    // page for null.
    EXPECT_EQ(GR_Texture_GetPage(0), nullptr);
}

}  // namespace
