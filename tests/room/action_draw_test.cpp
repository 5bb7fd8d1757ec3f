// tests/room/action_draw_test.cpp: the texts the actions form, the health bar's colour tables, and its corners relative to self.
#include <string>
#include <vector>

#include "core/runner_globals.h"
#include "graphics/draw_primitives.h"
#include "graphics/vertex_batch.h"
#include "resources/fonts/text.h"
#include "room/action_builtins.h"
#include "tests/graphics/graphics_fixture.h"
#include "world/event.h"
#include "world/instance.h"

namespace {

// The lines the text drawing makes of a text, joined with "|".
std::string DrawnLines(std::string text) {
    TStringList lines;
    // The text is a parameter by value because the splitter takes a writable buffer, and this copy
    // can be handed over freely.
    GR_Text_SplitLines(text.data(), -1, &lines);
    std::string joined;
    for (TStringList::Node* line = lines.head; line; line = line->next) {
        // The separator depends on the position and not only on the text so far, so an empty first
        // line still shows: the lines "" and "b" give "|b".
        if (!joined.empty() || line != lines.head) joined += '|';
        for (const uint16_t* c = line->text; *c; ++c) joined += char(*c);
    }
    return joined;
}

// Messages turn "#" into a carriage return themselves, while drawn texts and captions leave that
// to the drawing. These two are therefore compared after splitting: if a text were unescaped
// twice, "a\#b" would come out as "a|b" instead of "a#b".
TEST(ActionText, MessagesCaptionsAndDrawnTextsBreakAtUnescapedHashesOnce) {
    enum Use { kMessage, kDrawn, kCaption };
    struct Case {
        Use use;
        const char* text;  // null: the real below is the value
        // The number is used by captions only, which append it to their text.
        double real, number;
        std::string expected;
    };
    // Whole reals are written without decimals and others with two, so 3 gives "3" and 2.5 gives
    // "2.50". In captions a negative zero is written as "0", so 7 followed by -0.0 reads "70", and
    // 3e9, too large for 32 signed bits, is still written in full.
    const Case kCases[] = {
        {kMessage, nullptr, 3, 0, "3"},
        {kMessage, nullptr, 2.5, 0, "2.50"},
        {kMessage, "a#b", 0, 0, "a\rb"},
        {kMessage, "a\\#b", 0, 0, "a#b"},
        {kMessage, "\\#b", 0, 0, "\\\rb"},  // a backslash that opens the text escapes nothing
        // Drawn texts are broken by the drawing alone, so an escaped "#" stays a "#".
        {kDrawn, "a#b", 0, 0, "a|b"},
        {kDrawn, "a\\#b", 0, 0, "a#b"},
        {kDrawn, nullptr, 1.5, 0, "1.50"},
        {kCaption, "Score:#", 0, 12, "Score:|12"},
        {kCaption, "Lives \\# ", 0, -3, "Lives # -3"},
        {kCaption, nullptr, 7, -0.0, "70"},
        {kCaption, "", 0, 3e9, "3000000000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        RValue value;
        if (c.text) RValue_InitString(&value, c.text);
        else RValue_SetReal(&value, c.real);
        switch (c.use) {
            case kMessage: EXPECT_EQ(Action_FormatText(&value), c.expected); break;
            case kDrawn: EXPECT_EQ(DrawnLines(Action_DrawnText(&value)), c.expected); break;
            case kCaption: EXPECT_EQ(DrawnLines(Action_CaptionText(&value, c.number)), c.expected); break;
        }
        RValue_FreeIfNeeded(&value);
    }
}

class ActionDrawTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // In memory mode the vertices can be read back from the batch's store, which DrawHealth
        // relies on.
        GR_Batch_SetMode(kBatchModeMemory);
        DrawColour = DrawColourData{};
        savedHealth_ = RunnerGlobals.health;
    }
    void TearDown() override {
        // Pending vertices are flushed while the memory mode is still on, before the batch goes
        // back to the ring mode for other tests.
        GraphicsFlush();
        GR_Batch_SetMode(kBatchModeRing);
        ActionRelativeFlag = 0;
        RunnerGlobals.health = savedHealth_;
        GraphicsTest::TearDown();
    }

    // The health bar action with corners (x1, y1) - (x1 + 10, y1 + 10); the vertices of its last
    // batch (the bar's border).
    std::vector<Vertex24> DrawHealth(CInstance* self, float x1, float y1, double back, double bar) {
        RValue args[6];
        // Two corners come first, then the index of the back colour and that of the bar colour.
        const double values[6] = {x1, y1, x1 + 10, y1 + 10, back, bar};
        for (int i = 0; i < 6; ++i) RValue_SetReal(&args[i], values[i]);
        F_ActionDrawHealth(nullptr, self, self, 6, args);
        const auto* batch = reinterpret_cast<const Vertex24*>(VertexBatch.store);
        // Copied before the flush, so the result does not depend on what becomes of the store. The
        // flush then keeps this bar's vertices out of the next call's batch.
        std::vector<Vertex24> vertices(batch, batch + VertexBatch.storeCount);
        GraphicsFlush();
        return vertices;
    }

private:
    double savedHealth_ = 0;
};

TEST(ActionHealthBar, ColoursComeFromTheFixedTables) {
    // Red in the low byte: bar colour 0 goes from red through yellow to green.
    const uint32_t kBacks[] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                               0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                               0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
    // Runs one step past both ends of the table: -1 and 17 have no entry and must give 0.
    for (int32_t back = -1; back <= 17; ++back) {
        SCOPED_TRACE(back);
        EXPECT_EQ(Action_HealthBarColours(back, 2).back, back >= 0 && back < 17 ? kBacks[back] : 0u);
    }
    struct Bar {
        int32_t bar;
        uint32_t low, middle, high;
    };
    // Only bars 0 and 1 change colour with the health. Bars 2 to 17 repeat a single colour three
    // times, the one that back index bar - 1 has: bar 3 and back 2 are both 0x808080. Indices
    // outside the table, 18 and -1, give black.
    const Bar kBars[] = {{0, 0x0000FF, 0x00FFFF, 0x00FF00},  {1, 0x000000, 0x808080, 0xFFFFFF},
                         {2, 0x000000, 0x000000, 0x000000},  {3, 0x808080, 0x808080, 0x808080},
                         {4, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0},  {5, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                         {6, 0x000080, 0x000080, 0x000080},  {7, 0x008000, 0x008000, 0x008000},
                         {8, 0x008080, 0x008080, 0x008080},  {9, 0x800000, 0x800000, 0x800000},
                         {10, 0x800080, 0x800080, 0x800080}, {11, 0x808000, 0x808000, 0x808000},
                         {12, 0x0000FF, 0x0000FF, 0x0000FF}, {13, 0x00FF00, 0x00FF00, 0x00FF00},
                         {14, 0x00FFFF, 0x00FFFF, 0x00FFFF}, {15, 0xFF0000, 0xFF0000, 0xFF0000},
                         {16, 0xFF00FF, 0xFF00FF, 0xFF00FF}, {17, 0xFFFF00, 0xFFFF00, 0xFFFF00},
                         {18, 0x000000, 0x000000, 0x000000}, {-1, 0x000000, 0x000000, 0x000000}};
    for (const Bar& c : kBars) {
        SCOPED_TRACE(c.bar);
        const HealthBarColours colours = Action_HealthBarColours(0, c.bar);
        EXPECT_EQ(colours.low, c.low);
        EXPECT_EQ(colours.middle, c.middle);
        EXPECT_EQ(colours.high, c.high);
    }
}

TEST_F(ActionDrawTest, RelativeCornersMoveWithSelf) {
    RunnerGlobals.health = 60;
    // Self stands at (10, 20), so the relative corner (1, 2) lands on (11, 22), the corner given
    // to the absolute call. Health and colours are the same for both, which leaves the flag as the
    // only difference.
    CInstance self(10, 20, 100001, 0);
    const std::vector<Vertex24> absolute = DrawHealth(&self, 11, 22, 3, 0);
    ActionRelativeFlag = 1;
    const std::vector<Vertex24> relative = DrawHealth(&self, 1, 2, 3, 0);
    // The sizes must match before the loop indexes both lists, and an empty list would let the
    // loop pass without comparing anything.
    ASSERT_EQ(relative.size(), absolute.size());
    ASSERT_FALSE(absolute.empty());
    for (size_t i = 0; i < absolute.size(); ++i) {
        EXPECT_FLOAT_EQ(relative[i].x, absolute[i].x);
        EXPECT_FLOAT_EQ(relative[i].y, absolute[i].y);
    }
}

}  // namespace
