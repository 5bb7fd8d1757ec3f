// tests/game/chop_counter_test.cpp: the digit beside the chop sign follows the chops left and goes with the last one.
#include "tests/game/game_fixture.h"

#include "game/unit_support.h"

namespace game_test {
namespace {

using ChopCounter = GameFixture;

// The digit shown is g_to_be_chopped minus g_chopped: 2 - 0 gives obj_chop2, 2 - 1 gives
// obj_chop1, and 2 - 2 removes the digit, the counter and the exclamation mark.
TEST_F(ChopCounter, ShowsTheChopsLeftAndRemovesItselfWhenNoneAreLeft) {
    StartRoom(rm_lev2);
    CInstance* counter = Create(obj_chop, 704, 96);
    CInstance* mark = Create(obj_exclamation, 1088, 96);
    SetGlobal(g_to_be_chopped, 2);
    SetGlobal(g_chopped, 0);
    RValue result;
    RValue_SetUndefined(&result);
    // Captures counter by reference, so the same lambda serves the second room once counter is
    // reassigned there.
    auto check = [&] { quill_Script_scr_chopcheck(counter, counter, &result, 0, nullptr); };

    check();
    check();  // the count stands: the digit stays the one instance
    std::vector<CInstance*> two = InstancesOf(obj_chop2);
    ASSERT_EQ(two.size(), 1u);
    // The digit stands 250 to the right of the counter, 704 + 250 = 954, at the same height.
    EXPECT_EQ(two[0]->x, 954.0f);
    EXPECT_EQ(two[0]->y, 96.0f);
    EXPECT_FLOAT_EQ(two[0]->image_xscale, 0.2f);
    EXPECT_FLOAT_EQ(two[0]->image_yscale, 0.2f);

    SetGlobal(g_chopped, 1);
    check();
    EXPECT_TRUE(two[0]->markedDestroyed);
    EXPECT_EQ(InstancesOf(obj_chop1).size(), 1u);

    SetGlobal(g_chopped, 2);
    check();
    EXPECT_TRUE(InstancesOf(obj_chop1).empty());
    EXPECT_TRUE(counter->markedDestroyed);
    EXPECT_TRUE(mark->markedDestroyed);

    // A count the counter has no digit for changes nothing.
    StartRoom(rm_lev3);
    counter = Create(obj_chop, 704, 96);
    SetGlobal(g_to_be_chopped, 9);
    SetGlobal(g_chopped, 0);
    check();
    EXPECT_FALSE(counter->markedDestroyed);
    // Walks the digits by id, which needs obj_chop1 to obj_chop7 to be numbered consecutively.
    for (int digit = obj_chop1; digit <= obj_chop7; ++digit) EXPECT_TRUE(InstancesOf(digit).empty());
}

TEST_F(ChopCounter, AHalfFadesForTenStepsAndGoesInItsEleventh) {
    StartRoom(rm_lev1);
    CInstance* half = Create(obj_tophalfbeef, 100, 100);
    EXPECT_FLOAT_EQ(half->speed, 3.0f);
    EXPECT_FLOAT_EQ(half->direction, 90.0f);
    RValue result;
    RValue_SetUndefined(&result);
    // Each call takes 0.1 off the alpha, so step 3 leaves about 0.7 and step 10 about 0. The half
    // still exists then; the next call destroys it. The tolerance absorbs the rounding of repeated
    // subtraction.
    for (int step = 1; step <= 10; ++step) {
        quill_Script_scr_halfanimtime(half, half, &result, 0, nullptr);
        EXPECT_NEAR(half->image_alpha, 1.0 - 0.1 * step, 1e-5) << step;
        EXPECT_FALSE(half->markedDestroyed);
    }
    quill_Script_scr_halfanimtime(half, half, &result, 0, nullptr);
    EXPECT_TRUE(half->markedDestroyed);
}

}  // namespace
}  // namespace game_test
