// tests/game/rules_test.cpp: the rule check over a table of dishes, and the progress a completed level records.
#include "tests/game/game_fixture.h"

#include <cmath>

#include "game/unit_support.h"

namespace game_test {
namespace {

// Sets the counters the rule script reads by hand, calls the script directly and reads the outcome
// back from the instances and globals it leaves. A test starts a room first, because the progress
// recorded depends on the level being played, then creates an instance for the script to run on,
// and only then fills in the dish and the chop counters. Food counts itself into the same globals
// when it is created, so a dish written earlier would be changed by it. The last tests reach the
// rules through a chopping event and call the progress script on its own.
class Rules : public GameFixture {
protected:
    struct Dish {
        int beef, chicken, tomato, lemon, potato, carrot;
    };

    // The group totals are globals of their own, so they are written together with the foods;
    // otherwise a case would run with the totals of the one before. Beef 1, lemon 2, carrot 1
    // gives meat 1, fruit 2, veg 1.
    void SetDish(const Dish& d) {
        SetGlobal(g_beef, d.beef);
        SetGlobal(g_chicken, d.chicken);
        SetGlobal(g_tomato, d.tomato);
        SetGlobal(g_lemon, d.lemon);
        SetGlobal(g_potato, d.potato);
        SetGlobal(g_carrot, d.carrot);
        SetGlobal(g_meat, d.beef + d.chicken);
        SetGlobal(g_fruit, d.tomato + d.lemon);
        SetGlobal(g_veg, d.potato + d.carrot);
    }

    // The same instance serves as self and other, and the script gets no arguments. Its result is
    // dropped, since the tests look only at what it changed.
    static void RunRules(CInstance* self) {
        RValue result;
        RValue_SetUndefined(&result);
        quill_Script_scr_rules(self, self, &result, 0, nullptr);
    }

    static std::string BoxText(CInstance* box) { return TextOf(box->GetSlot(v_text)); }
};

TEST_F(Rules, TheFirstBrokenRuleShowsItsMessageAndARestartButton) {
    struct Case {
        const char* what;
        Dish dish;
        const char* message;  // null: the dish passes
        // The expected places of the message box and the restart button; a passing dish leaves
        // both at 0, and they are not read for it.
        float x;
        float buttonX;
    };
    const char* kChicken = "In a dish with chicken, there must be at least 2 carrots for each tomato.";
    // A failing dish must break its own rule and none checked before it, or an earlier message
    // would show. Three tomatoes with 5 carrots get past the vegetable and odd-tomato rules, then
    // fail because 3 tomatoes need 6 carrots.
    const Case cases[] = {
        {"no meat", {0, 0, 0, 0, 0, 2}, "Each dish must have exactly 1 meat.", 600, 960},
        {"two meats", {1, 1, 0, 0, 0, 0}, "Each dish must have exactly 1 meat.", 600, 960},
        {"three vegetables", {1, 0, 0, 0, 0, 3}, "A dish must not have exactly 3 vegetables.", 500, 960},
        {"fruit not below veg", {1, 0, 0, 2, 0, 1}, "A dish must always have more vegetables than fruits.", 450, 960},
        {"fruit without veg", {1, 0, 0, 2, 0, 0}, nullptr, 0, 0},
        {"six carrots", {1, 0, 0, 0, 0, 6}, "A dish must not have more than 5 carrots.", 700, 960},
        {"potatoes 2 carrots 3", {1, 0, 0, 0, 2, 3},
         "If a dish contains potatoes, there must be an equal number of carrots.", 250, 960},
        {"potatoes 2 carrots 2", {1, 0, 0, 0, 2, 2}, nullptr, 0, 0},
        {"five carrots alone", {1, 0, 0, 0, 0, 5}, nullptr, 0, 0},
        {"two tomatoes", {1, 0, 2, 0, 0, 4}, "There must always be an odd number of tomatoes.", 850, 960},
        {"lemon with potato", {1, 0, 0, 1, 2, 2}, "Lemon cannot be paired with potato.", 850, 960},
        {"chicken, tomato, no carrot (8a)", {0, 1, 1, 0, 0, 0}, kChicken, 450, 800},
        {"chicken, tomato, 2 carrots", {0, 1, 1, 0, 0, 2}, nullptr, 0, 0},
        {"chicken, 3 tomatoes, 5 carrots (8b)", {0, 1, 3, 0, 0, 5}, kChicken, 450, 800},
        {"chicken without tomato", {0, 1, 0, 0, 0, 2}, nullptr, 0, 0},
        {"beef, tomato and lemon", {1, 0, 1, 1, 0, 4}, "A dish with beef may have either tomato or lemon, not both.",
         350, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartRoom(rm_lev5);
        // The lemon and the old text box are there to be cleared away: the check has to remove
        // leftover food and the level's text before it shows its verdict.
        CInstance* leftover = Create(obj_lemon);
        CInstance* oldBox = Create(obj_text);
        CInstance* self = Create(btn_basic);
        SetDish(c.dish);
        SetGlobal(g_level_completed, 0);
        // Equal counters mean that the last chop has been made, which is what lets the check run.
        SetGlobal(g_chopped, 2);
        SetGlobal(g_to_be_chopped, 2);
        RunRules(self);

        EXPECT_TRUE(leftover->markedDestroyed);
        EXPECT_TRUE(oldBox->markedDestroyed);
        const std::vector<CInstance*> boxes = InstancesOf(obj_text);
        // The old box is an obj_text too, so a count of 1 means that the marked one is no longer
        // listed and exactly one new box was made.
        ASSERT_EQ(boxes.size(), 1u);
        const std::vector<CInstance*> restart = InstancesOf(btn_restart);
        if (!c.message) {
            EXPECT_EQ(BoxText(boxes[0]), "Congrats!");
            EXPECT_TRUE(restart.empty());
            EXPECT_EQ(InstancesOf(btn_nextlevel).size(), 1u);
            // Progress goes from 0 straight to 5, the number of the level played, not up by one.
            EXPECT_EQ(Global(g_level_completed)->real, 5.0);
            continue;
        }
        EXPECT_EQ(BoxText(boxes[0]), c.message);
        EXPECT_EQ(boxes[0]->x, c.x);
        EXPECT_EQ(boxes[0]->y, 300.0f);
        ASSERT_EQ(restart.size(), 1u);
        EXPECT_EQ(restart[0]->x, c.buttonX);
        EXPECT_EQ(restart[0]->y, 800.0f);
        EXPECT_FLOAT_EQ(restart[0]->image_xscale, 0.2f);
        EXPECT_FLOAT_EQ(restart[0]->image_yscale, 0.2f);
        EXPECT_EQ(restart[0]->depth, -1.0f);  // its own Create
        // A broken rule leaves the progress as it was.
        EXPECT_EQ(Global(g_level_completed)->real, 0.0);
    }
}

TEST_F(Rules, ACorrectDishCompletesTheLevelAndTheLastOneWinsTheGame) {
    struct Case {
        Room room;
        const char* message;
        Object button;
        double progress;
    };
    // The last level differs in its text and in offering the menu instead of a next level; the box
    // and button positions are the same for both.
    const Case cases[] = {{rm_lev1, "Congrats!", btn_nextlevel, 1}, {rm_lev15, "You Win!", btn_menu, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        StartRoom(c.room);
        SetGlobal(g_level_completed, 0);
        CInstance* self = Create(btn_basic);
        // One beef alone passes: the meat count is 1, and the other rules need vegetables, fruit
        // or chicken to be broken.
        SetDish({1, 0, 0, 0, 0, 0});
        SetGlobal(g_chopped, 1);
        SetGlobal(g_to_be_chopped, 1);
        RunRules(self);
        const std::vector<CInstance*> boxes = InstancesOf(obj_text);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(BoxText(boxes[0]), c.message);
        EXPECT_EQ(boxes[0]->x, 850.0f);
        EXPECT_EQ(boxes[0]->y, 540.0f);
        const std::vector<CInstance*> buttons = InstancesOf(c.button);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0]->x, 960.0f);
        EXPECT_EQ(buttons[0]->y, 896.0f);
        EXPECT_FLOAT_EQ(buttons[0]->image_xscale, 0.2f);
        EXPECT_FLOAT_EQ(buttons[0]->image_yscale, 0.2f);
        EXPECT_EQ(Global(g_level_completed)->real, c.progress);
    }
}

// The empty dish would break the meat rule if it were checked, so the absence of a box and button
// shows that 1 chop of 2 holds the check back.
TEST_F(Rules, NothingHappensBeforeTheLastChop) {
    StartRoom(rm_lev2);
    CInstance* food = Create(obj_carrot);
    CInstance* self = Create(btn_basic);
    SetDish({0, 0, 0, 0, 0, 0});
    SetGlobal(g_chopped, 1);
    SetGlobal(g_to_be_chopped, 2);
    RunRules(self);
    EXPECT_FALSE(food->markedDestroyed);
    EXPECT_TRUE(InstancesOf(obj_text).empty());
    EXPECT_TRUE(InstancesOf(btn_restart).empty());
}

TEST_F(Rules, ChoppingTheLastItemChecksTheDishWithoutIt) {
    // Level 1's dish: beef and chicken; chopping the chicken leaves exactly one meat.
    StartRoom(rm_lev1);
    RValue result;
    RValue_SetUndefined(&result);
    // The reset has to come before the food is created, because the beef and chicken add
    // themselves to the counts; afterwards g_meat is 2.
    quill_Script_scr_zero(nullptr, nullptr, &result, 0, nullptr);
    SetGlobal(g_to_be_chopped, 1);
    SetGlobal(g_level_completed, 0);
    Create(obj_beef, 640, 800);
    CInstance* chicken = Create(obj_chicken, 1088, 800);
    EXPECT_EQ(Global(g_meat)->real, 2.0);
    // One event does the whole chain: it counts the chop, takes the chicken out of the totals and
    // runs the check. The totals must drop first, since a check that still saw 2 meats would show
    // the meat rule's message.
    Event_Perform(chicken, chicken, kEventMouse, 7);
    EXPECT_EQ(Global(g_chopped)->real, 1.0);
    EXPECT_EQ(Global(g_meat)->real, 1.0);
    EXPECT_EQ(Global(g_chicken)->real, 0.0);
    ASSERT_EQ(InstancesOf(obj_text).size(), 1u);
    EXPECT_EQ(BoxText(InstancesOf(obj_text)[0]), "Congrats!");
    EXPECT_TRUE(InstancesOf(obj_food).empty());
    EXPECT_TRUE(InstancesOf(obj_beef).empty());
    // The halves start where the item was, scaled like it, the top one behind.
    const std::vector<CInstance*> top = InstancesOf(obj_tophalfchicken);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->x, 1088.0f);
    EXPECT_FLOAT_EQ(top[0]->image_xscale, 0.2f);
    EXPECT_EQ(top[0]->depth, 1.0f);
    EXPECT_EQ(Global(g_level_completed)->real, 1.0);
}

TEST_F(Rules, CompletingALevelRaisesTheProgressOrFallsThroughToTheNextLevel) {
    struct Case {
        Room room;
        double before, after;
    };
    // Progress below the level is raised to it (level 3: 1 to 3); at or above it, it goes up by
    // one (3 to 4, 5 to 6). It stops at 15, and a room that is no level leaves it alone.
    const Case cases[] = {
        {rm_lev3, 5, 6}, {rm_lev3, 1, 3}, {rm_lev3, 3, 4}, {rm_lev1, 0, 1},
        {rm_lev15, 14, 15}, {rm_lev15, 15, 15}, {rm_menu, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room << " progress " << c.before);
        StartRoom(c.room);
        CInstance* self = Create(btn_basic);
        SetGlobal(g_level_completed, c.before);
        RValue result;
        RValue_SetUndefined(&result);
        quill_Script_scr_levelcompletecheck(self, self, &result, 0, nullptr);
        EXPECT_EQ(Global(g_level_completed)->real, c.after);
    }
}

}  // namespace
}  // namespace game_test
