// tests/resources/fonts/font_test.cpp: the font table: the FONT chunk read back from the container writer, sprite
// fonts, TrueType fonts added at run time with their glyph cache, and deletion.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "resources/fonts/font.h"
#include "resources/fonts/font_table.h"
#include "tests/resources/gamedata_fixture.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "tests/library/temp_root.h"
#include "tools/packer/formwriter.h"

namespace {

// Checks fonts from three sources: records read in place from a container, frames of a sprite, and
// TrueType files opened while the game runs. Container tests compare the loaded glyphs with those
// the writer produced, or damage one field and expect the whole chunk to be refused. The run-time
// tests share the global font, sprite and texture tables, which FontTableTest resets around each
// test. Fonts opened from a file draw their glyphs into a cache of cells on first use, and a
// glyph's x tells whether it has a cell. Tests that need the installed DejaVu file skip themselves
// when it is absent.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool HaveDejaVu() { return std::filesystem::exists(kDejaVu); }

std::vector<uint16_t> Wide(const char* text) {
    std::vector<uint16_t> w;
    // The cast keeps bytes above 127 from being sign-extended into large 16-bit codes. The zero
    // pushed after the loop ends the text for TextWidth.
    for (const char* c = text; *c; ++c) w.push_back(uint8_t(*c));
    w.push_back(0);
    return w;
}

using FontChunk = GameDataTest;

// A game with one DejaVu font in slot 0 and an empty slot 1.
FormWriter DejaVuGame(FormFont* written) {
    FormWriter game;
    std::string why;
    // Rasterising receives the game as well as the font, and it has to come before the names are
    // set, because it fills in written.
    EXPECT_TRUE(FormFont_Rasterise(game, kDejaVu, 12, 32, 127, written, &why)) << why;
    written->name = "fnt_text";
    written->faceName = "DejaVu Sans";
    written->charset = 1;
    written->antialias = 2;
    written->scaleX = 2.0f;
    // The font is copied in after its fields are set, so the caller's written and the packed font
    // hold the same values to compare.
    game.fonts = {*written, std::nullopt};
    return game;
}

TEST_F(FontChunk, ReadsBackWhatTheWriterRasterised) {
    if (!HaveDejaVu()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    FormFont written;
    const std::vector<uint8_t> bytes = DejaVuGame(&written).Build();
    ASSERT_TRUE(Load(bytes)) << Log();

    ASSERT_EQ(Font_Count(), 2);
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    EXPECT_EQ(Font_Find("fnt_text"), 0);
    // A name that is merely the beginning of another does not match.
    EXPECT_EQ(Font_Find("fnt_tex"), -1);
    const CFontLR* font = Font_Get(0);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetFontName(), "DejaVu Sans");
    EXPECT_EQ(font->GetSize(), 12);
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->GetLast(), 127);
    EXPECT_EQ(font->charset, 1);
    EXPECT_EQ(font->antialias, 2);
    EXPECT_FLOAT_EQ(font->scaleX, 2.0f);
    ASSERT_NE(font->GetTexturePageEntry(), nullptr);
    EXPECT_EQ(font->textureWidth, font->GetTexturePageEntry()->width);

    ASSERT_EQ(font->glyphCount, int32_t(written.glyphs.size()));
    int32_t tallest = 0, pairs = 0;
    for (int32_t i = 0; i < font->glyphCount; ++i) {
        const GlyphRecord& g = *font->glyphs[i];
        const FormGlyph& w = written.glyphs[size_t(i)];  // written in code order
        SCOPED_TRACE(w.code);
        EXPECT_EQ(g.code, w.code);
        // Six fields are compared as one vector, so a failure prints the complete glyph and not a
        // single number.
        EXPECT_EQ(std::vector<int16_t>({g.x, g.y, g.width, g.height, g.advance, g.offset}),
                  std::vector<int16_t>({w.x, w.y, w.width, w.height, w.advance, w.offset}));
        // The count has to agree before the loop, since the pairs are read from memory on the
        // strength of it.
        ASSERT_EQ(g.kerningCount, w.kerning.size());
        // Kerning pairs lie directly behind their record in memory. This works because g is a
        // reference to the stored record; behind a copy there would be no pairs.
        const auto* kern = reinterpret_cast<const KerningPair*>(&g + 1);
        for (size_t k = 0; k < w.kerning.size(); ++k) {
            EXPECT_EQ(kern[k].preceding, w.kerning[k].preceding);
            EXPECT_EQ(kern[k].amount, w.kerning[k].amount);
        }
        pairs += g.kerningCount;
        tallest = std::max<int32_t>(tallest, g.height);
    }
    // The font's height equals that of its tallest glyph, found here by going through them all.
    EXPECT_EQ(font->GetHeight(), tallest);
    EXPECT_GT(pairs, 0) << "DejaVu Sans kerns pairs such as A and V";
    EXPECT_GT(Font_Get(0)->GetAdvance('W'), Font_Get(0)->GetAdvance('i'));
}

TEST_F(FontChunk, EntryBytesGiveCharsetAndAntialias) {
    FormWriter game;
    FormFont f;
    f.name = "f";
    f.glyphs = {{'B', 0, 0, 3, 9, 4, 0, {}}, {'A', 0, 0, 3, 7, 4, 0, {}}};  // out of order on purpose
    game.fonts = {f};
    FormLayout layout;
    std::vector<uint8_t> bytes = game.Build(&layout);
    const FormChunkSpan* chunk = FormLayout_Find(layout, "FONT");
    ASSERT_NE(chunk, nullptr);
    const uint32_t entry = Form_Read32(bytes, chunk->dataOffset + 4);
    // The four bytes at entry + 20 are overwritten together: 32 and 0 give the first character as
    // a 16-bit value, 1 is the charset, and the stored 3 reads back as an antialias of 2.
    for (uint32_t i = 0; i < 4; ++i) Form_Write8(bytes, entry + 20 + i, std::vector<uint8_t>{32, 0, 1, 3}[i]);
    ASSERT_TRUE(Load(bytes)) << Log();
    const CFontLR* font = Font_Get(0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->charset, 1);
    EXPECT_EQ(font->antialias, 2);
    // The font was written without a face name, which reads back as a null pointer and not as
    // empty text.
    EXPECT_EQ(font->GetFontName(), nullptr);
    EXPECT_EQ(font->GetHeight(), 9);
    // Sorted for the halving search.
    EXPECT_EQ(font->glyphs[0]->code, 'A');
    // The look-up halves the sorted range, so it could miss 'B' if the records had stayed in the
    // order they were written.
    EXPECT_EQ(Font_Get(0)->GetAdvance('B'), 4);
}

TEST_F(FontChunk, RefusesRecordsOutsideTheGameData) {
    FormWriter game;
    FormFont f;
    f.name = "f";
    f.glyphs = {{'A', 0, 0, 3, 7, 4, 0, {{'A', -1}}}};
    game.fonts = {f};
    FormLayout layout;
    const std::vector<uint8_t> good = game.Build(&layout);
    const FormChunkSpan* chunk = FormLayout_Find(layout, "FONT");
    const uint32_t entry = Form_Read32(good, chunk->dataOffset + 4);
    // The glyph count stands at entry + 40 and the list of glyph offsets follows it, so entry + 44
    // leads to the first record.
    const uint32_t glyph = Form_Read32(good, entry + 44);
    struct Case { const char* what; uint32_t at; bool sixteen; uint32_t value; };
    // Each case aims at a different bound. A glyph count of 0x40000000 times 4 bytes is exactly
    // 2^32 and would wrap to 0 in 32-bit arithmetic, while a page entry 4 bytes before the end
    // starts inside the container and runs out of it.
    for (const Case c : {Case{"glyph offset", entry + 44, false, 0xFFFFFF00u},
                         Case{"kerning count", glyph + 14, true, 0xFFFF},
                         Case{"glyph count", entry + 40, false, 0x40000000u},
                         Case{"page entry", entry + 28, false, uint32_t(good.size()) - 4}}) {
        SCOPED_TRACE(c.what);
        // Each case works on its own copy, so one damaged field cannot hide behind another.
        std::vector<uint8_t> bytes = good;
        if (c.sixteen) Form_Write16(bytes, c.at, uint16_t(c.value));
        else Form_Write32(bytes, c.at, c.value);
        EXPECT_FALSE(Load(bytes));
        EXPECT_EQ(Font_Count(), 0);
        EXPECT_NE(Log().find("FONT: "), std::string::npos);
        // The game data is released before bytes, which it was loaded from, goes out of scope at
        // the end of the round.
        Test_ReleaseGameData();
    }
}

// The tables are global, so each test starts from empty ones and from the same antialias and
// texture-size settings. A test may change a setting without putting it back, because the next
// SetUp writes it again.
class FontTableTest : public TempRoot {
protected:
    void SetUp() override {
        TempRoot::SetUp();
        Font_ResetTable();
        Sprite_ResetTable();
        FontTable.addAntialias = true;
        FontTable.dynamicTextureSize = 1024;
    }
    void TearDown() override {
        // Fonts are freed first, since a sprite font depends on its sprite, and the texture slots
        // are freed after both.
        Font_Free();
        Sprite_DeleteAll();
        GR_Texture_FreeAll();
        TempRoot::TearDown();
    }
    // A sprite of three frames, each 8 x 10.
    int32_t ThreeFrameSprite() {
        const int32_t index = Sprite_AddEmpty();
        // One strip of 24 by 10 pixels is cut into three frames of 8 columns each.
        std::vector<uint32_t> strip(24 * 10, 0xFFFFFFFFu);
        Sprite_Get(index)->LoadFromPixels(strip.data(), 24, 10, 3, false, false, false, 0, 0, true);
        return index;
    }
    int32_t AddDejaVu(int32_t size, int32_t first, int32_t last) {
        std::filesystem::create_directories(Save());
        // Font_Add is given a bare file name, which is looked up in the save area. Overwriting
        // lets one test add the font more than once.
        std::filesystem::copy_file(kDejaVu, Save() + "dejavu.ttf", std::filesystem::copy_options::overwrite_existing);
        return Font_Add("dejavu.ttf", size, false, false, first, last);
    }
};

TEST_F(FontTableTest, SpriteFontsTakeOneCharacterPerFrameAndAddASpace) {
    const int32_t sprite = ThreeFrameSprite();
    // Three frames from code 65 give 'A', 'B' and 'C'. Each advance is the frame width of 8 plus
    // the separation of 2, and the added space makes four glyphs.
    const int32_t index = Font_AddSprite(sprite, 65, true, 2);
    CFontLR* font = Font_Get(index);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(Font_GetName(index), ("__newfont" + std::to_string(index)).c_str());
    ASSERT_EQ(font->glyphCount, 4);
    EXPECT_EQ(font->GetFirst(), 32);
    // The last character is reported as 36, which is the first, 32, plus the four glyphs; it is
    // not the code of 'C', which is 67.
    EXPECT_EQ(font->GetLast(), 36);
    EXPECT_EQ(font->GetHeight(), 10);
    for (uint16_t c : {'A', 'B', 'C'}) EXPECT_EQ(font->GetAdvance(c), 10) << char(c);
    EXPECT_EQ(font->GetAdvance(' '), 10) << "the appended space takes the largest advance";
    EXPECT_EQ(font->FindGlyph('C')->width, 2) << "the frame number";

    // Longer than the frames: kept to three characters, one of them a space, so none is appended.
    const int32_t ext = Font_AddSpriteExt(sprite, "X Y Z", false, 1);
    ASSERT_EQ(Font_Get(ext)->glyphCount, 3);
    EXPECT_EQ(Font_Get(ext)->GetAdvance(' '), 9);
    EXPECT_EQ(Font_Get(ext)->GetAdvance('Z'), 0);
}

TEST_F(FontTableTest, DeletionEmptiesTheSlotAndAdditionsGrowByFive) {
    const int32_t sprite = ThreeFrameSprite();
    // The indices run from 0 to 5, and the sixth font makes the table grow from 5 to 10.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Font_AddSprite(sprite, 65, false, 0), i);
    EXPECT_EQ(FontTable.capacity, 10);
    EXPECT_TRUE(Font_Delete(2));
    EXPECT_FALSE(Font_Exists(2));
    EXPECT_FALSE(Font_Delete(2));
    // The addition goes behind the last font and does not fill the emptied slot 2, so a deleted
    // index is not handed out again here.
    EXPECT_EQ(Font_AddSprite(sprite, 65, false, 0), 6);
    // An emptied slot is filled again by a replacement and stays unnamed.
    EXPECT_TRUE(Font_ReplaceSprite(2, sprite, 97, false, 0));
    EXPECT_TRUE(Font_Exists(2));
    EXPECT_STREQ(Font_GetName(2), "");
    // Indices 0 to 6 have been given out, so 7 lies past the end. Replacing fills an existing slot
    // but does not make a new one.
    EXPECT_FALSE(Font_ReplaceSprite(7, sprite, 97, false, 0));
    // A font of a missing sprite is empty and draws nothing.
    const int32_t empty = Font_AddSprite(999, 65, false, 0);
    EXPECT_EQ(Font_Get(empty)->glyphCount, 0);
    EXPECT_EQ(Font_Get(empty)->TextWidth(Wide("AB").data()), 0);
}

TEST_F(FontTableTest, TrueTypeFontsMeasureFromTheFileAndCacheOnUse) {
    if (!HaveDejaVu()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // The requested range of 0 to 1000 is cut to 0 to 255, and this sets the cache to 256 slots.
    // Records are still made for the rest of the face, hence a glyph count above 256.
    const int32_t index = AddDejaVu(12, 0, 1000);
    CFontLR* font = Font_Get(index);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFirst(), 0);
    EXPECT_EQ(font->GetLast(), 255);
    ASSERT_GT(font->glyphCount, 256);
    EXPECT_EQ(font->cache.capacity, 256) << "at most last - first + 1 slots are wanted";
    ASSERT_GE(font->GetCacheTexture(), 0);

    GlyphRecord* a = font->FindGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->advance, 0);
    // An x of -1 marks a glyph without a cell, so a value of 0 or more shows that the look-up also
    // drew it.
    EXPECT_GE(a->x, 0) << "found glyphs enter the cache";
    // A character outside the face falls back to U+25AF, which DejaVu has.
    EXPECT_EQ(font->FindGlyph(0xE000), font->FindGlyph(0x25AF));
    EXPECT_EQ(font->TextWidth(Wide("AA").data()), 2 * a->advance);
}

TEST_F(FontTableTest, AFullCacheReusesTheCellAssignedLongestAgo) {
    if (!HaveDejaVu()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // The size has to be lowered before the font is added, because the number of cells follows
    // from it.
    FontTable.dynamicTextureSize = 64;
    CFontLR* font = Font_Get(AddDejaVu(12, 32, 127));
    ASSERT_NE(font, nullptr);
    ASSERT_GE(font->cache.capacity, 1);
    // Below 26 cells, 'A' plus the capacity is at most 'Z', so all the characters asked for are
    // different capital letters.
    ASSERT_LT(font->cache.capacity, 26);
    std::vector<GlyphRecord*> letters;
    // The loop asks for one letter more than there are cells. With 10 cells that would be 'A' to
    // 'K', and 'K' takes over the cell of 'A'.
    for (int c = 0; c <= font->cache.capacity; ++c) letters.push_back(font->FindGlyph(uint32_t('A' + c)));
    EXPECT_EQ(letters.front()->x, -1) << "the first letter's cell went to the last";
    // The cell assigned last stands at the head of the cache list, so its position is the one the
    // last letter must have. The other branch would apply if both look-ups had returned the same
    // record.
    EXPECT_EQ(letters.back()->x, letters.front() == letters.back() ? -1 : font->cache.first->x);
    // Found again, it is rasterised into a cell once more.
    EXPECT_GE(font->FindGlyph('A')->x, 0);
}

TEST_F(FontTableTest, AFileThatCannotBeOpenedMakesAnEmptyFont) {
    Console_SetLogFile(TConsole::kDebugLog, (Save() + "../log.txt").c_str());
    std::filesystem::create_directories(Save());
    std::ofstream(Save() + "junk.ttf") << "not a font";
    const int32_t missing = Font_Add("missing.ttf", 12, false, false, 32, 127);
    const int32_t junk = Font_Add("junk.ttf", 12, false, false, 32, 127);
    // Logging to the file is ended before the file is read back.
    Console_SetLogFile(TConsole::kDebugLog, nullptr);
    for (int32_t index : {missing, junk}) {
        // Both failures still take an index and leave a font without glyphs, so text drawn with it
        // measures 0.
        ASSERT_TRUE(Font_Exists(index));
        EXPECT_EQ(Font_Get(index)->glyphCount, 0);
        EXPECT_EQ(Font_Get(index)->TextWidth(Wide("A").data()), 0);
    }
    std::ifstream in(Save() + "../log.txt");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("FreeType :: unable to find font file missing.ttf\n"), std::string::npos) << log;
    // The two files fail at different stages: one is not found at all, the other is found but is
    // not a font, and each has its own message.
    EXPECT_NE(log.find(":: Unable to open font file junk.ttf\n"), std::string::npos) << log;
}

}  // namespace

namespace {

// A BDF font of one glyph, "A", whose box has a size but whose bitmap section is missing.
constexpr const char* kGlyphWithoutBitmap =
    "STARTFONT 2.1\nFONT -test-medium-r-normal--8-60-96-96-c-80-iso10646-1\nSIZE 6 96 96\n"
    "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 5\nFONT_ASCENT 8\nFONT_DESCENT 0\nPIXEL_SIZE 8\n"
    "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 1\n"
    "STARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 0\nENDCHAR\nENDFONT\n";

// The big-endian 16-bit field at `offset` of a TrueType table, found through the table directory.
size_t TableField(const std::vector<char>& font, const char* tag, size_t offset) {
    // Bytes are made unsigned before shifting; a plain char of 0x80 or more could be negative and
    // would spoil the upper bits.
    const auto u16 = [&](size_t at) { return size_t(uint8_t(font[at])) << 8 | uint8_t(font[at + 1]); };
    const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    // The number of tables stands at byte 4 and the directory starts at byte 12 with 16 bytes per
    // table. The tag comes first and the table's offset is 8 bytes into the entry.
    for (size_t i = 0; i < u16(4); ++i) {
        const size_t entry = 12 + 16 * i;
        if (std::string(font.data() + entry, 4) == tag) return u32(entry + 8) + offset;
    }
    // 0 can stand for a missing table because offset 0 is the file header, where no table begins.
    return 0;
}

using DamagedFont = FontTableTest;

TEST_F(DamagedFont, AGlyphWithASizeButNoBitmapIsCachedAsAClearCell) {
    std::filesystem::create_directories(Save());
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Font_Add opens it.
    std::ofstream(Save() + "nobits.bdf") << kGlyphWithoutBitmap;
    const int32_t index = Font_Add("nobits.bdf", 6, false, false, 32, 127);
    ASSERT_TRUE(Font_Exists(index));
    CFontLR* font = Font_Get(index);
    ASSERT_GT(font->glyphCount, 1) << "the font did not load, so its glyph was never drawn";
    const GlyphRecord* a = font->FindGlyph('A');
    ASSERT_NE(a, nullptr);
    // The glyph gets a cell even with nothing to draw, so later look-ups find it in the cache like
    // the others.
    EXPECT_GE(a->x, 0);
}

TEST_F(DamagedFont, AFaceWhoseLargestAdvanceReadsNegativeIsRefused) {
    if (!HaveDejaVu()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    std::ifstream in(kDejaVu, std::ios::binary);
    std::vector<char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The largest advance is a 16-bit field 10 bytes into the "hhea" table. Overwriting its upper
    // byte is enough to turn it negative.
    const size_t advanceWidthMax = TableField(font, "hhea", 10);
    ASSERT_NE(advanceWidthMax, 0u);
    font[advanceWidthMax] = char(0x80);  // 0x80xx: read as a negative 16-bit width
    std::filesystem::create_directories(Save());
    std::ofstream(Save() + "wide.ttf", std::ios::binary).write(font.data(), std::streamsize(font.size()));
    Console_SetLogFile(TConsole::kDebugLog, (Save() + "../log.txt").c_str());
    const int32_t count = Font_Count();
    // Unlike a missing or unreadable file, this face is turned down with -1 and leaves no empty
    // font behind.
    EXPECT_EQ(Font_Add("wide.ttf", 12, false, false, 32, 127), -1);
    Console_SetLogFile(TConsole::kDebugLog, nullptr);
    EXPECT_EQ(Font_Count(), count) << "a refused font takes no index";
    std::ifstream logFile(Save() + "../log.txt");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("FreeType :: font file wide.ttf has no usable glyph cell size\n"), std::string::npos) << log;
}

TEST_F(DamagedFont, KerningPairsAreThoseAFullScanFinds) {
    if (!HaveDejaVu()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    CFontLR* font = Font_Get(AddDejaVu(12, 32, 127));
    ASSERT_NE(font, nullptr);
    // The font's own face is used, so the expected amounts are scaled to the same pixel size as
    // the stored ones.
    FT_Face face = font->cache.face;
    ASSERT_TRUE(FT_HAS_KERNING(face));
    // Every record's pairs against a look-up of every earlier character of the face (in map order).
    std::vector<FT_ULong> codes;
    FT_UInt index = 0;
    // FreeType reports the end of the character map through a glyph index of 0, so index is tested
    // and not the code. Codes come in rising order, and those above 0xFFFF are left out.
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index))
        if (c <= 0xFFFF) codes.push_back(c);
    size_t pairsSeen = 0;
    for (int32_t g = 0; g < font->glyphCount; ++g) {
        const GlyphRecord* record = font->glyphs[g];
        const auto* pairs = reinterpret_cast<const KerningPair*>(record + 1);
        // The position in codes decides which characters count as earlier. A position equal to the
        // size means that the record's character is not in the face's map.
        const size_t at = size_t(std::find(codes.begin(), codes.end(), record->code) - codes.begin());
        if (record->code == 32 || at == codes.size()) continue;  // the space record stands beside the face's own
        std::vector<std::pair<int, int>> expected;
        // Only characters before this one are tried, and the search stops at 128 pairs, the limit
        // the stored list has to keep as well.
        for (size_t p = 0; p < at && expected.size() < 128; ++p) {
            // FreeType gives the distance in 64ths of a pixel, and adding 63 before the shift
            // rounds it up: -64 becomes -1, while -32 becomes 0. The test for zero is made before
            // rounding, so -32 would still count as a pair with an amount of 0.
            FT_Vector delta;
            if (FT_Get_Kerning(face, FT_Get_Char_Index(face, codes[p]), FT_Get_Char_Index(face, codes[at]),
                               FT_KERNING_DEFAULT, &delta) == 0 && delta.x != 0)
                expected.emplace_back(int(codes[p]), int((delta.x + 63) >> 6));
        }
        std::vector<std::pair<int, int>> got;
        // The pairs are gathered in stored order, so the comparison covers their order as well as
        // their values.
        for (uint16_t k = 0; k < record->kerningCount; ++k) got.emplace_back(pairs[k].preceding, pairs[k].amount);
        EXPECT_EQ(got, expected) << "character " << record->code;
        pairsSeen += got.size();
        if (g > 400) break;  // the first few hundred characters hold the Latin pairs
    }
    // Without this check the test would also pass if both sides were empty for every character.
    EXPECT_GT(pairsSeen, 0u);
}

}  // namespace
