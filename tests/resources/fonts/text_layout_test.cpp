// tests/resources/fonts/text_layout_test.cpp: splitting text into lines (breaks and word wrap) and measuring it, in
// the built-in default font (advance 11 for "A", 7 for the space, height 15).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/gr_d3d_pending.h"
#include "graphics/texture_slots.h"
#include "resources/fonts/font.h"
#include "resources/fonts/text.h"

namespace {

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override {
        LayerMode = false;
        GR_Text_SetFont(-1);
    }
    void TearDown() override {
        GR_Text_Shutdown();
        GR_Texture_FreeAll();
        LayerMode = false;
    }

    // The lines of a private copy of the text, as narrow strings (every test text is ASCII).
    static std::vector<std::string> Lines(const std::string& text, int32_t wrap) {
        std::string copy = text;
        TStringList list;
        GR_Text_SplitLines(copy.data(), wrap, &list);
        std::vector<std::string> lines;
        for (TStringList::Node* n = list.head; n; n = n->next) {
            std::string line;
            for (const uint16_t* c = n->text; *c; ++c) line += char(*c);
            lines.push_back(line);
        }
        EXPECT_EQ(int32_t(lines.size()), list.count);
        return lines;
    }
    static int32_t Width(std::string text, int32_t wrap) { return GR_Text_StringWidth(text.data(), wrap); }
    static int32_t Height(std::string text, int32_t separation, int32_t wrap) {
        return GR_Text_StringHeight(text.data(), separation, wrap);
    }
};

TEST_F(TextLayout, SplitsAtBreaksAndWrapsAtSpaces) {
    struct Case {
        const char* text;
        int32_t wrap;
        std::vector<std::string> lines;
        int32_t width;  // string_width_ext
    };
    const Case cases[] = {
        {"A#B", -1, {"A", "B"}, 11},
        {"A\\#B", -1, {"A#B"}, -1},
        {"A\r\nB", -1, {"A", "B"}, 11},
        {"A\n\rB", -1, {"A", "B"}, 11},
        {"A\r\rB", -1, {"A", "", "B"}, 11},
        {"AB\r", -1, {"AB"}, -1},
        {"\nA", -1, {"", "A"}, 11},
        {"A\r\n\nB", -1, {"A", "", "B"}, 11},
        {"AAA", -1, {"AAA"}, 33},
        // With a wrap width only CR breaks.
        {"A\nB", 1000, {"A\nB"}, -1},
        {"A#B", 1000, {"A", "B"}, 11},
        // The step back lands on the space; at 22 the sum equals the width and there is no step back.
        {"AA A", 25, {"AA", "A"}, 22},
        {"AA A", 22, {"AA", "A"}, 22},
        {"A B", 22, {"A", "B"}, 11},
        // A word wider than the width stands whole on its own line.
        {"AAA", 25, {"AAA"}, 33},
        {"AAAA BB", 25, {"AAAA", "BB"}, 44},
        {"BB AAAA BB", 25, {"BB", "AAAA", "BB"}, 44},
        // The break falls on the first of two spaces: the second starts the next line, unmeasured
        // while wrapping but part of its width.
        {"AA  A", 22, {"AA", " A"}, 22},
        // Trailing spaces before a break are cut from the line.
        {"AA   BB", 30, {"AA", "  BB"}, 36},
        // Wrap width 0: nothing fits, no lines.
        {"AAA", 0, {}, 0},
        {"", 100, {}, 0},
        {"", -1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " wrap " + std::to_string(c.wrap));
        EXPECT_EQ(Lines(c.text, c.wrap), c.lines);
        if (c.width >= 0) {
            EXPECT_EQ(Width(c.text, c.wrap), c.width);
        }
    }
}

TEST_F(TextLayout, HeightCountsTheFirstLineAtTheFontHeightAndTheRestAtTheSeparation) {
    EXPECT_EQ(Height("X#Y#Z", -1, -1), 45);
    EXPECT_EQ(Height("X#Y#Z", 20, -1), 55);
    EXPECT_EQ(Height("AA A", 30, 25), 45);
    EXPECT_EQ(Height("AAA", 30, 0), 0);
    EXPECT_EQ(Height("", -1, -1), 0);
    // The separation never replaces the first line's height.
    EXPECT_EQ(Height("X", 99, -1), 15);
}

TEST_F(TextLayout, MultiByteCharactersAreOneGlyphEach) {
    CFontLR* font = GR_Text_ChooseFont();
    // U+0080 (two bytes) and U+0088 (the default font's last code) each measure as their own glyph.
    EXPECT_EQ(Width("\xC2\x80", -1), font->GetAdvance(0x80));
    EXPECT_EQ(Width("A\xC2\x88" "A", -1), 22 + font->GetAdvance(0x88));
    EXPECT_EQ(Lines("\xC2\x80#A", -1).size(), 2u);
    // A character the font lacks, without the fallback glyph in it, adds nothing; a three-byte one
    // is one character.
    EXPECT_EQ(Width("A\xE2\x82\xAC" "A", -1), 22);
    // A sequence cut short by the end of the text ends it there.
    EXPECT_EQ(Width("A\xE2\x82", -1), 11);
}

TEST_F(TextLayout, LayerModeKeepsHashes) {
    LayerMode = true;
    EXPECT_EQ(Lines("A#B", -1), std::vector<std::string>{"A#B"});
}

TEST_F(TextLayout, SettersFallBackToTheDefaultFontAndLeftTop) {
    GR_Text_SetFont(12345);
    EXPECT_EQ(TextState.font, -1);
    EXPECT_NE(TextState.defaultFont, nullptr);
    for (int32_t bad : {-1, 3, 99}) {
        GR_Text_SetHAlign(bad);
        GR_Text_SetVAlign(bad);
        EXPECT_EQ(TextState.halign, 0);
        EXPECT_EQ(TextState.valign, 0);
    }
    GR_Text_SetHAlign(2);
    EXPECT_EQ(TextState.halign, 2);
}

}  // namespace
