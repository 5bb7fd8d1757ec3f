// tests/room/layers/tile_builtins_test.cpp: the legacy tile built-ins on a running room's tiles: adding,
// reading and deleting by id, the id arrays, and the operations by depth.
#include <gtest/gtest.h>

#include <vector>

#include "core/rvalue.h"
#include "core/shared_array.h"
#include "resources/background_table.h"
#include "room/room.h"
#include "room/layers/tile_builtins.h"
#include "tests/core/builtin_call.h"
#include "tests/core/fatal_capture.h"

namespace {

// Hands the raw result back, so a caller can test its kind, as the checks for undefined do. A
// result that holds an array has to be freed by the caller; Ids does that.
RValue Call(BuiltinRoutine routine, std::vector<double> numbers) { return builtin_test::CallWithNumbers(routine, numbers); }

// Reads the number without looking at the kind, so it suits only built-ins that answer with a
// real. Where undefined is expected, the tests use Call and Kind() instead.
double Real(BuiltinRoutine routine, std::vector<double> numbers) { return Call(routine, std::move(numbers)).real; }

// Consumes the result: the array is freed before returning, so the caller must not use its RValue
// again. The length is not asked for; the loop runs until the first index that RValue_ArrayGet
// refuses.
std::vector<double> Ids(RValue result) {
    std::vector<double> out;
    for (int i = 0;; ++i) {
        RValue element;
        // Gives the element a defined state before RValue_ArrayGet writes to it, since a local
        // RValue starts without one here.
        RValue_SetUndefined(&element);
        if (!RValue_ArrayGet(&element, &result, i)) break;
        out.push_back(element.real);
    }
    RValue_FreeIfNeeded(&result);
    return out;
}

// Gives each test an empty room as the current one, a single background and a known tile counter.
// The globals it changes are put back in TearDown, so ids do not depend on the tests run before.
class TileBuiltins : public FatalCapture {
protected:
    void SetUp() override {
        FatalCapture::SetUp();
        Background_ResetTable();
        background = Background_AddEmpty();
        savedLastTileId = LastTileId;
        // Tile ids count up from here: the first tile a test adds gets 1001, the next 1002.
        LastTileId = 1000;
        CurrentRoom = &room;
    }
    void TearDown() override {
        // The room is a member of the fixture and dies with it, so the global pointer must be
        // cleared first.
        CurrentRoom = nullptr;
        LastTileId = savedLastTileId;
        Background_DeleteAll();
        FatalCapture::TearDown();
    }
    // A 10 x 10 tile at (x, y).
    double Add(double x, double y, double depth) {
        // Argument order is background, left, top, width, height, x, y, depth; the source region
        // starts at (0, 0).
        return Real(F_TileAdd, {double(background), 0, 0, 10, 10, x, y, depth});
    }

    CRoom room;
    int32_t background = -1;
    int32_t savedLastTileId = 0;
};

TEST_F(TileBuiltins, AddReadChangeAndDeleteByIdAndTheRefusals) {
    const double id = Real(F_TileAdd, {double(background), 1, 2, 16, 8, 10.5, 20, 100});
    EXPECT_EQ(id, 1001);
    EXPECT_EQ(Real(F_TileExists, {id}), 1);
    struct Case {
        const char* name;
        BuiltinRoutine getter;
        double expected;
    };
    // Position, region and depth are given different values, so a getter that reads the wrong
    // field shows up. Visible, the scales, blend and alpha were not passed to tile_add, so these
    // rows check its defaults.
    const Case fields[] = {
        {"x", F_TileGetX, 10.5},        {"y", F_TileGetY, 20},          {"left", F_TileGetLeft, 1},
        {"top", F_TileGetTop, 2},       {"width", F_TileGetWidth, 16},  {"height", F_TileGetHeight, 8},
        {"depth", F_TileGetDepth, 100}, {"visible", F_TileGetVisible, 1}, {"xscale", F_TileGetXscale, 1},
        {"yscale", F_TileGetYscale, 1}, {"blend", F_TileGetBlend, 0xFFFFFF}, {"alpha", F_TileGetAlpha, 1},
        {"background", F_TileGetBackground, double(background)},
    };
    for (const Case& c : fields) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Real(c.getter, {id}), c.expected);
    }
    // The blend is stored as given, without exchanging red and blue.
    Call(F_TileSetBlend, {id, 255});
    EXPECT_EQ(Real(F_TileGetBlend, {id}), 255);
    // The region is left, top, width, height, so the height becomes the last number, 6.
    Call(F_TileSetRegion, {id, 3, 4, 5, 6});
    EXPECT_EQ(Real(F_TileGetHeight, {id}), 6);

    // The id stays in use below as one that no longer names a tile.
    Call(F_TileDelete, {id});
    EXPECT_EQ(Real(F_TileExists, {id}), 0);
    struct Refusal {
        const char* name;
        BuiltinRoutine routine;
        std::vector<double> args;
        const char* message;
        // Getters refuse with 0 and tile_add with -1, so -2 is free to stand for an undefined
        // result.
        double result;  // -2: undefined
    };
    const Refusal refusals[] = {
        {"tile_delete", F_TileDelete, {id}, "Tile does not exist.", -2},
        {"tile_get_x", F_TileGetX, {id}, "Tile does not exist.", 0},
        {"tile_set_alpha", F_TileSetAlpha, {id, 0.5}, "Tile does not exist.", -2},
        {"tile_add", F_TileAdd, {double(background + 1), 0, 0, 1, 1, 0, 0, 0}, "Background does not exist.", -1},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        RValue result = Call(r.routine, r.args);
        // Takes the message of this row, so that the next row is compared with its own.
        EXPECT_EQ(TakeFatal(), r.message);
        if (r.result == -2) EXPECT_EQ(result.Kind(), kKindUndefined);
        else EXPECT_EQ(result.real, r.result);
    }
    EXPECT_EQ(room.tiles.count, 0);
}

TEST_F(TileBuiltins, IdArraysHoldOneZeroForAnEmptyDepthAndNothingWithoutTiles) {
    // No tiles at all: no result.
    EXPECT_EQ(Call(F_TileGetIdsAtDepth, {100}).Kind(), kKindUndefined);
    EXPECT_EQ(Call(F_TileGetIds, {}).Kind(), kKindUndefined);

    // The declarations run from left to right, so the ids rise: 1001, 1002, 1003. Tiles a and c
    // share depth 100, with b created between them.
    const double a = Add(0, 0, 100), b = Add(0, 0, 50), c = Add(0, 0, 100);
    EXPECT_EQ(Ids(Call(F_TileGetIdsAtDepth, {100})), (std::vector<double>{a, c}));
    // Tiles exist, but none at depth 7: the array then holds a single 0, unlike the undefined
    // result of a room without tiles.
    EXPECT_EQ(Ids(Call(F_TileGetIdsAtDepth, {7})), (std::vector<double>{0}));
    EXPECT_EQ(Ids(Call(F_TileGetIds, {})), (std::vector<double>{a, b, c}));
    EXPECT_EQ(Call(F_TileGetIds, {1}).Kind(), kKindUndefined);
    EXPECT_EQ(TakeFatal(), "Incorrect argument count");

    EXPECT_EQ(Real(F_TileGetCount, {}), 3);
    EXPECT_EQ(Real(F_TileGetId, {1}), b);
    // With three tiles the valid indices are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(Real(F_TileGetId, {3}), -1);
    EXPECT_EQ(Real(F_TileGetId, {-1}), -1);
}

TEST_F(TileBuiltins, LayerOperationsActOnlyOnTheirDepth) {
    const double a = Add(0, 0, 100), b = Add(6, 6, 100), other = Add(0, 0, 50);
    // Tile a moves from (0, 0) to (5, -5) and b from (6, 6) to (11, 1). They now cover 5 .. 15 by
    // -5 .. 5 and 11 .. 21 by 1 .. 11, which overlap.
    Call(F_TileLayerShift, {100, 5, -5});
    EXPECT_EQ(Real(F_TileGetX, {a}), 5);
    EXPECT_EQ(Real(F_TileGetY, {b}), 1);
    EXPECT_EQ(Real(F_TileGetX, {other}), 0);

    // (14, 4) lies on both shifted tiles of depth 100; b's centre (16, 6) is nearer than a's (10, 0).
    EXPECT_EQ(Real(F_TileLayerFind, {100, 14, 4}), b);
    EXPECT_EQ(Real(F_TileLayerFind, {100, 40, 40}), -1);

    Call(F_TileLayerHide, {100});
    EXPECT_EQ(Real(F_TileGetVisible, {a}), 0);
    EXPECT_EQ(Real(F_TileGetVisible, {other}), 1);

    // Moves the tiles of depth 50 to depth 60, out of reach of the deletion at depth 100 below.
    Call(F_TileLayerDepth, {50, 60});
    EXPECT_EQ(Real(F_TileGetDepth, {other}), 60);
    // Deletes both tiles under the point, where the find above returned only the nearest. Both
    // were hidden before, which does not protect them.
    Call(F_TileLayerDeleteAt, {100, 14, 4});
    EXPECT_EQ(Real(F_TileExists, {a}), 0);
    EXPECT_EQ(Real(F_TileExists, {b}), 0);
    EXPECT_EQ(Real(F_TileExists, {other}), 1);
}

}  // namespace
