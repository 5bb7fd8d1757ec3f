// tests/resources/path_table_test.cpp: the PATH reader against the container writer and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "resources/game_data.h"
#include "resources/path.h"
#include "resources/path_table.h"
#include "tests/resources/gamedata_fixture.h"

namespace {

using PathChunk = GameDataTest;

// Builds a small game with the container writer and reads its path table back, first whole and
// then with single words of the built bytes overwritten. The four slots serve different checks: a
// closed straight path, an absent entry, a smooth path and one with no points. The refusal test
// hands the chunk to Path_Load itself, so it must register the container block first and take it
// away afterwards; the other tests go through the fixture's Load.
FormWriter GameWithPaths() {
    FormWriter game;
    FormPath corner;
    corner.name = "pth_corner";
    corner.closed = true;
    corner.points = {{0, 0, 100}, {100, 0, 50}, {100, 100, 25}};
    FormPath curve;
    curve.name = "pth_curve";
    curve.kind = 1;
    curve.precision = 2;
    curve.points = {{0, 0}, {40, 0}, {40, 40}};
    FormPath bare;
    bare.name = "pth_bare";
    game.paths = {corner, std::nullopt, curve, bare};
    return game;
}

TEST_F(PathChunk, EntriesRoundTripThroughTheWriter) {
    ASSERT_TRUE(Load(GameWithPaths().Build()));
    ASSERT_EQ(Path_Count(), 4);
    const CPath* corner = Path_Get(0);
    // The pointer is asserted first because the checks below read through it.
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->GetKind(), 0);
    EXPECT_TRUE(corner->GetClosed());
    EXPECT_EQ(corner->GetNumber(), 3);
    EXPECT_EQ(corner->GetPoint(1).speed, 50);
    EXPECT_EQ(corner->GetPoint(2).y, 100);
    EXPECT_NEAR(corner->GetLength(), 200 + 100 * std::sqrt(2.0f), 1e-3) << "the polyline is computed on load";
    // An absent entry keeps its index, so the smooth path stays at 2 and the bare one at 3. Its
    // name still reads as a printable text and not as null.
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_GetName(1), "<undefined>");
    const CPath* curve = Path_Get(2);
    EXPECT_EQ(curve->GetKind(), 1);
    EXPECT_FALSE(curve->GetClosed());
    EXPECT_EQ(curve->GetPrecision(), 2);
    // Three control points with no refinement below the first level would give three polyline
    // points; precision 2 has to give more.
    EXPECT_GT(curve->GetPolylineCount(), 3);
    EXPECT_EQ(Path_Get(3)->GetNumber(), 0);
    EXPECT_STREQ(Path_GetName(2), "pth_curve");
    EXPECT_EQ(Path_Find("pth_bare"), 3);
    EXPECT_EQ(Path_Find("pth_none"), -1);
    EXPECT_EQ(Path_Get(4), nullptr);
    EXPECT_EQ(Path_Get(-1), nullptr);
}

TEST_F(PathChunk, MalformedChunksAreRefusedAndLeaveNoPaths) {
    struct Case {
        const char* what;
        // bytes, the chunk's data offset, the first entry's offset
        void (*change)(std::vector<uint8_t>&, uint32_t, uint32_t);
        const char* reason;
    };
    // The offsets used here show the layout: the chunk starts with the count, then the entry
    // offsets; an entry starts with its name's offset and holds its point count at byte 16. An
    // entry placed 8 bytes before the end therefore has room for two words but not for the point
    // count.
    const Case kCases[] = {
        {"count past the chunk", [](std::vector<uint8_t>& b, uint32_t c, uint32_t) { Form_Write32(b, c, 0x40000000); },
         "count past the chunk"},
        {"entry offset past the container",
         [](std::vector<uint8_t>& b, uint32_t c, uint32_t) { Form_Write32(b, c + 4, uint32_t(b.size()) - 2); },
         "entry outside"},
        {"name outside", [](std::vector<uint8_t>& b, uint32_t, uint32_t e) { Form_Write32(b, e, 0xFFFFFF00u); },
         "name outside"},
        {"point count past the container",
         [](std::vector<uint8_t>& b, uint32_t, uint32_t e) { Form_Write32(b, e + 16, 0x10000000); }, "points outside"},
        {"point count that wraps when multiplied",
         [](std::vector<uint8_t>& b, uint32_t, uint32_t e) { Form_Write32(b, e + 16, 0xFFFFFFFFu); }, "points outside"},
        {"entry whose header runs off the end",
         [](std::vector<uint8_t>& b, uint32_t c, uint32_t) { Form_Write32(b, c + 4, uint32_t(b.size()) - 8); },
         "outside"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        FormLayout layout;
        // Built afresh for each case, so one case's damage never reaches the next.
        std::vector<uint8_t> bytes = GameWithPaths().Build(&layout);
        const FormChunkSpan* span = FormLayout_Find(layout, "PATH");
        ASSERT_NE(span, nullptr);
        c.change(bytes, span->dataOffset, Form_Read32(bytes, span->dataOffset + 4));
        // Cleared first, so that a reason found below can only come from this case.
        GameData_ClearRefusal();
        GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
        EXPECT_FALSE(Path_Load(bytes.data() + span->dataOffset, span->size, bytes.data()));
        ASSERT_NE(GameData_RefusalReason(), nullptr);
        EXPECT_NE(std::strstr(GameData_RefusalReason(), "PATH: "), nullptr) << GameData_RefusalReason();
        EXPECT_NE(std::strstr(GameData_RefusalReason(), c.reason), nullptr) << GameData_RefusalReason();
        EXPECT_EQ(Path_Count(), 0);
        // The block points into this round's vector, so it is withdrawn before the vector is
        // destroyed.
        GameData_SetBlock(nullptr, 0);
    }
    GameData_ClearRefusal();
}

TEST_F(PathChunk, PrecisionFromTheContainerIsHeldToItsRange) {
    FormWriter game = GameWithPaths();
    game.paths[2]->precision = 1000;
    // Legs this long stay far above the length at which refinement stops, even after eight
    // halvings, so only the precision limit ends it.
    game.paths[2]->points = {{0, 0}, {1e30f, 0}, {1e30f, 1e30f}};
    ASSERT_TRUE(Load(game.Build()));
    EXPECT_EQ(Path_Get(2)->GetPrecision(), 8);
    // One corner refined through 8 levels adds at most 1 + 2 + 4 + ... + 128 = 255 midpoints to
    // the two end points.
    EXPECT_LE(Path_Get(2)->GetPolylineCount(), 2 + 255);
}

}  // namespace
