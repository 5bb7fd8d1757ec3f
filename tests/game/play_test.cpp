// tests/game/play_test.cpp: the whole game played through its window: the menu to the first level, every
// level solved, a wrong dish for every rule, every text box inside the room, the level select, the cheat
// sheet and quitting.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>

#include "game/unit_support.h"
#include "runner/main_loop.h"
#include "tests/game/play_harness.h"
#include "tests/game/screen_golden.h"
#include "world/instance.h"

namespace play_test {
namespace {

using namespace mincery;

// ---- The oracle: the rules as the player reads them -------------------------------------------------

// Counts of each food, in the order obj_beef .. obj_carrot.
using Dish = std::array<int, 6>;
enum Food { kBeef, kChicken, kTomato, kLemon, kPotato, kCarrot };

struct Rule {
    const char* message;
    std::function<bool(const Dish&)> broken;
};

// In the order the game checks them; the chicken rule comes twice, without carrots and with too few.
const Rule kRules[] = {
    {"Each dish must have exactly 1 meat.", [](const Dish& d) { return d[kBeef] + d[kChicken] != 1; }},
    {"A dish must not have exactly 3 vegetables.", [](const Dish& d) { return d[kPotato] + d[kCarrot] == 3; }},
    // A dish without fruit or without vegetables has nothing to compare.
    {"A dish must always have more vegetables than fruits.",
     [](const Dish& d) {
         const int fruit = d[kTomato] + d[kLemon], veg = d[kPotato] + d[kCarrot];
         return fruit > 0 && veg > 0 && veg <= fruit;
     }},
    {"A dish must not have more than 5 carrots.", [](const Dish& d) { return d[kCarrot] > 5; }},
    {"If a dish contains potatoes, there must be an equal number of carrots.",
     [](const Dish& d) { return d[kPotato] > 0 && d[kPotato] != d[kCarrot]; }},
    {"There must always be an odd number of tomatoes.",
     [](const Dish& d) { return d[kTomato] > 0 && d[kTomato] % 2 == 0; }},
    {"Lemon cannot be paired with potato.", [](const Dish& d) { return d[kLemon] > 0 && d[kPotato] > 0; }},
    {"In a dish with chicken, there must be at least 2 carrots for each tomato.",
     [](const Dish& d) { return d[kChicken] > 0 && d[kTomato] > 0 && d[kCarrot] == 0; }},
    {"In a dish with chicken, there must be at least 2 carrots for each tomato.",
     [](const Dish& d) { return d[kChicken] > 0 && d[kTomato] > 0 && d[kCarrot] > 0 && d[kCarrot] < 2 * d[kTomato]; }},
    {"A dish with beef may have either tomato or lemon, not both.",
     [](const Dish& d) { return d[kBeef] > 0 && d[kTomato] > 0 && d[kLemon] > 0; }},
};
constexpr int kRuleCount = int(std::size(kRules));

// The first rule the dish breaks; -1 when it breaks none.
int FirstBrokenRule(const Dish& dish) {
    for (int r = 0; r < kRuleCount; ++r)
        if (kRules[r].broken(dish)) return r;
    return -1;
}

struct Level {
    const char* text;
    int chops;
    Dish food;
};

const Level kLevels[15] = {
    {"Level 1   Each dish must have exactly 1 meat.", 1, {1, 1, 0, 0, 0, 0}},
    {"Level 2   A dish must not have exactly 3 vegetables.", 2, {1, 0, 0, 0, 0, 3}},
    {"Level 3   A dish must always have more vegetables than fruits.", 2, {1, 1, 0, 3, 0, 4}},
    {"Level 4   If a dish contains potatoes, there must be an equal number of carrots.", 3, {1, 0, 0, 0, 4, 3}},
    {"Level 5   Lemon cannot be paired with potato.", 2, {0, 1, 0, 2, 2, 2}},
    {"Level 6   A dish with beef may have either tomato or lemon, not both.", 3, {1, 0, 3, 3, 0, 0}},
    {"Level 7   A dish must not have more than 5 carrots.", 3, {1, 0, 1, 2, 5, 6}},
    {"Level 8   In a dish with chicken, there must be at least 2 carrots for each tomato.", 2, {0, 1, 2, 0, 0, 3}},
    {"Level 9   There must always be an odd number of tomatoes.", 3, {1, 0, 4, 1, 0, 6}},
    {"Level 10", 3, {0, 1, 2, 1, 1, 2}},
    {"Level 11", 4, {1, 0, 2, 2, 1, 2}},
    {"Level 12", 6, {1, 1, 4, 1, 5, 6}},
    {"Level 13", 6, {1, 1, 0, 3, 2, 3}},
    {"Level 14", 6, {1, 1, 2, 1, 6, 7}},
    {"Level 15", 7, {1, 1, 2, 2, 2, 3}},
};

// Every way of chopping the level's number of items, as chops per food; stops when `take` says so.
void ForEachChop(const Level& level, const std::function<bool(const Dish& chops)>& take) {
    Dish c{};
    std::function<bool(int, int)> walk = [&](int food, int left) {
        if (food == 6) return left == 0 && take(c);
        for (c[food] = 0; c[food] <= std::min(left, level.food[food]); ++c[food])
            if (walk(food + 1, left - c[food])) return true;
        return false;
    };
    walk(0, level.chops);
}

Dish Remaining(const Level& level, const Dish& chops) {
    Dish d;
    for (int f = 0; f < 6; ++f) d[f] = level.food[f] - chops[f];
    return d;
}

// The chops of the first dish that breaks no rule.
bool Solve(const Level& level, Dish* chops) {
    bool found = false;
    ForEachChop(level, [&](const Dish& c) {
        if (FirstBrokenRule(Remaining(level, c)) != -1) return false;
        *chops = c;
        found = true;
        return true;
    });
    return found;
}

// ---- Playing ----------------------------------------------------------------------------------------

const char* const kWelcome =
    "Welcome to Mincery! The point of this game is to create a dish that follows certain rules established in "
    "each level. You must \"chop\" the ingredients that don't fit with the rules. The ingredients and their "
    "categories are shown below. You have a certain number of chops, all of which must be used, and not every "
    "level has just one solution. Let's get chopping!";

class Play : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Start()) << "the game did not start";
        game.Settle();
        ASSERT_EQ(game.Room(), rm_menu);
    }
    void TearDown() override { game.Stop(); }

    // Clicks the button and lets the next room settle.
    void Press(int32_t button) {
        ASSERT_TRUE(game.ClickObject(button)) << "no clickable instance of object " << button;
        game.Settle();
    }

    void StartFirstLevel() {
        Press(btn_start);
        ASSERT_EQ(game.Room(), rm_explain);
        Press(btn_ok);
        ASSERT_EQ(game.Room(), rm_lev1);
    }

    Dish FoodInRoom() const {
        Dish d;
        for (int f = 0; f < 6; ++f) d[f] = int(game.Instances(obj_beef + f).size());
        return d;
    }

    // Chops the given number of items of each food, one click each.
    void Chop(const Dish& chops) {
        for (int f = 0; f < 6; ++f) {
            for (int n = 0; n < chops[f]; ++n) {
                ASSERT_TRUE(game.ClickObject(obj_beef + f)) << "no item of food " << f << " to chop";
            }
        }
        game.Step(2);
    }

    // Every text box with its frame (10 pixels around the box) lies inside the 1920 x 1080 room.
    void ExpectBoxesInsideTheRoom() const {
        for (CInstance* box : game.Instances(obj_text)) {
            const double w = ToNumber(game.Local(box, v_boxwidth));
            const double h = ToNumber(game.Local(box, v_boxheight));
            const std::string text = TextOf(game.Local(box, v_text));
            EXPECT_GE(box->x - 10, 0.0) << text;
            EXPECT_GE(box->y - 10, 0.0) << text;
            EXPECT_LT(box->x + 10 + w, 1920.0) << text << ": " << w << " wide at " << box->x;
            EXPECT_LT(box->y + 10 + h, 1080.0) << text << ": " << h << " high at " << box->y;
        }
    }

    // The level as the room shows it before any chop.
    void ExpectFreshLevel(int number) {
        const Level& level = kLevels[number - 1];
        ASSERT_EQ(game.Room(), rm_lev1 + number - 1);
        EXPECT_EQ(FoodInRoom(), level.food) << "level " << number;
        EXPECT_EQ(game.Texts(), std::vector<std::string>{level.text});
        ExpectBoxesInsideTheRoom();
        EXPECT_EQ(game.Global(g_to_be_chopped), level.chops);
        EXPECT_EQ(game.Global(g_chopped), 0.0);
        EXPECT_EQ(game.Global(g_meat), level.food[kBeef] + level.food[kChicken]);
        EXPECT_EQ(game.Global(g_carrot), level.food[kCarrot]);
    }

    // Plays the level with the oracle's dish, up to its closing text.
    void Solve(int number) {
        SCOPED_TRACE("level " + std::to_string(number));
        ExpectFreshLevel(number);
        Dish chops{};
        ASSERT_TRUE(play_test::Solve(kLevels[number - 1], &chops)) << "the oracle finds no dish";
        Chop(chops);
        const bool last = number == 15;
        EXPECT_EQ(game.Texts(), std::vector<std::string>{last ? "You Win!" : "Congrats!"});
        ExpectBoxesInsideTheRoom();
        EXPECT_EQ(game.Instances(last ? btn_menu : btn_nextlevel).size(), last ? 2u : 1u);
        EXPECT_EQ(FoodInRoom(), Dish{}) << "food left after the check";
        EXPECT_EQ(game.Instances(btn_restart).size(), 0u);
        EXPECT_EQ(game.Global(g_level_completed), number);
    }

    PlayHarness game;
};

TEST_F(Play, StartLeadsThroughTheExplanationToTheFirstLevel) {
    Press(btn_start);
    ASSERT_EQ(game.Room(), rm_explain);
    EXPECT_EQ(game.Texts(), std::vector<std::string>{kWelcome});
    ExpectBoxesInsideTheRoom();
    EXPECT_NE(game.First(obj_guide), nullptr);
    Press(btn_ok);
    ExpectFreshLevel(1);
    EXPECT_EQ(game.Global(g_level_completed), 0.0);
}

TEST_F(Play, EveryLevelIsSolvedToCongratsAndTheLastToYouWin) {
    StartFirstLevel();
    for (int level = 1; level <= 15; ++level) {
        Solve(level);
        if (HasFatalFailure()) return;
        if (level < 15) Press(btn_nextlevel);
    }
    // The level's own menu button and the one the win put up both lead to the menu.
    Press(btn_menu);
    EXPECT_EQ(game.Room(), rm_menu);
    EXPECT_EQ(game.Global(g_level_completed), 15.0);
}

TEST_F(Play, AWrongDishShowsItsRuleAndRestartPlaysTheLevelAgain) {
    // All levels open, as after a finished game, so that any level can be reached from the select.
    RValue_AssignReal(mincery::Global(g_level_completed), 15);
    for (int rule = 0; rule < kRuleCount; ++rule) {
        SCOPED_TRACE(kRules[rule].message);
        // The first level and chops whose dish breaks this rule first.
        int number = 0;
        Dish chops{};
        for (int l = 1; l <= 15 && number == 0; ++l) {
            ForEachChop(kLevels[l - 1], [&](const Dish& c) {
                if (FirstBrokenRule(Remaining(kLevels[l - 1], c)) != rule) return false;
                number = l;
                chops = c;
                return true;
            });
        }
        ASSERT_NE(number, 0) << "no level can break this rule";

        Press(btn_levelselect);
        ASSERT_EQ(game.Room(), rm_levelselect);
        Press(obj_levelicon1 + number - 1);
        ExpectFreshLevel(number);
        Chop(chops);
        EXPECT_EQ(game.Texts(), std::vector<std::string>{kRules[rule].message}) << "level " << number;
        ExpectBoxesInsideTheRoom();
        ASSERT_EQ(game.Instances(btn_restart).size(), 1u);
        EXPECT_TRUE(game.Instances(btn_nextlevel).empty());
        EXPECT_EQ(FoodInRoom(), Dish{}) << "food left after the check";

        Press(btn_restart);
        ExpectFreshLevel(number);
        Press(btn_menu);
        ASSERT_EQ(game.Room(), rm_menu);
    }
    EXPECT_EQ(game.Global(g_level_completed), 15.0);
}

TEST_F(Play, AfterARestartTheLevelCanStillBeSolved) {
    StartFirstLevel();
    Solve(1);
    Press(btn_nextlevel);
    ExpectFreshLevel(2);
    // Beef and a carrot chopped leave two carrots and no meat.
    Chop({1, 0, 0, 0, 0, 1});
    EXPECT_EQ(game.Texts(), std::vector<std::string>{kRules[0].message});
    Press(btn_restart);
    Solve(2);
}

TEST_F(Play, ALevelLeftAloneHoldsOneDigit) {
    StartFirstLevel();
    game.Step(600);
    EXPECT_EQ(game.Instances(obj_chop1).size(), 1u);
    for (int32_t digit = obj_chop2; digit <= obj_chop7; ++digit) EXPECT_TRUE(game.Instances(digit).empty()) << digit;
}

TEST_F(Play, AnItemIsChoppedByTheReleaseOverIt) {
    StartFirstLevel();
    CInstance* beef = game.First(obj_beef);
    ASSERT_NE(beef, nullptr);
    const int x = int(beef->x), y = int(beef->y);
    // Pressed on the beef and released beside it: no chop.
    game.MoveTo(x, y);
    game.Press();
    game.MoveTo(x, y - 150);
    game.Release();
    EXPECT_EQ(game.Global(g_chopped), 0.0);
    EXPECT_EQ(game.Instances(obj_beef).size(), 1u);
    // Pressed beside it and released on it: the chop.
    game.Press();
    game.MoveTo(x, y);
    game.Release();
    game.Step();
    EXPECT_EQ(game.Global(g_chopped), 1.0);
    EXPECT_TRUE(game.Instances(obj_beef).empty());
    EXPECT_EQ(game.Texts(), std::vector<std::string>{"Congrats!"});
}

TEST_F(Play, LevelSelectShowsProgressAndStartsOnlyOpenLevels) {
    StartFirstLevel();
    for (int level = 1; level <= 3; ++level) {
        Solve(level);
        Press(btn_nextlevel);
    }
    Press(btn_menu);
    ASSERT_EQ(game.Room(), rm_menu);
    EXPECT_EQ(game.Global(g_level_completed), 3.0);  // the menu's first visit alone sets it
    Press(btn_levelselect);
    ASSERT_EQ(game.Room(), rm_levelselect);
    for (int n = 1; n <= 15; ++n) {
        CInstance* icon = game.First(obj_levelicon1 + n - 1);
        ASSERT_NE(icon, nullptr) << n;
        const float frame = n <= 3 ? 3.0f : n == 4 ? 0.0f : 6.0f;
        EXPECT_EQ(icon->image_index, frame) << "icon " << n;
    }
    // A locked icon takes the press but keeps its frame, and starts nothing.
    Press(obj_levelicon6);
    EXPECT_EQ(game.Room(), rm_levelselect);
    EXPECT_EQ(game.First(obj_levelicon6)->image_index, 6.0f);
    // The next level and a completed one start.
    Press(obj_levelicon4);
    ExpectFreshLevel(4);
    Press(btn_menu);
    Press(btn_levelselect);
    Press(obj_levelicon2);
    ExpectFreshLevel(2);
}

TEST_F(Play, TheCheatSheetHoldsTheLevelUntilItIsClosed) {
    StartFirstLevel();
    Press(btn_help);
    CInstance* sheet = game.First(obj_cheatsheet);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->sprite_index, spr_cheatsheetlev1);
    ASSERT_EQ(game.Instances(btn_close).size(), 1u);
    // The food sleeps under the sheet: a click where the beef lies chops nothing.
    game.ClickAt(640, 800);
    EXPECT_EQ(game.Global(g_chopped), 0.0);
    EXPECT_EQ(game.Instances(obj_beef).size(), 1u);

    Press(btn_close);
    EXPECT_TRUE(game.Instances(obj_cheatsheet).empty());
    EXPECT_TRUE(game.Instances(btn_close).empty());
    Solve(1);
}

TEST_F(Play, TheGeneralCheatSheetShowsPastTheEighthLevel) {
    RValue_AssignReal(mincery::Global(g_level_completed), 15);
    Press(btn_levelselect);
    Press(obj_levelicon9);
    ExpectFreshLevel(9);
    Press(btn_help);
    ASSERT_NE(game.First(obj_cheatsheet), nullptr);
    EXPECT_EQ(game.First(obj_cheatsheet)->sprite_index, spr_cheatsheet);
}

// The frames as the OpenGL device draws them. With MINCERY_SHOTS naming a folder, the screens are also
// written there as PNG files for a look at the art.
class PlayPixels : public Play {
protected:
    void SetUp() override {
        if (!game.Start(true)) GTEST_SKIP() << "no OpenGL context can be made here";
        game.Settle();
        ASSERT_EQ(game.Room(), rm_menu);
    }

    // The screen now; it is written out when shots are asked for.
    std::vector<uint8_t> Shot(const char* name, int* w, int* h) {
        std::vector<uint8_t> pixels = game.Screen(w, h);
        if (const char* folder = std::getenv("MINCERY_SHOTS")) {
            EXPECT_TRUE(game.SaveScreen(std::string(folder) + "/" + name + ".png"));
        }
        return pixels;
    }

    // Share of the screen's pixels of exactly this colour (0xRRGGBB).
    static double Share(const std::vector<uint8_t>& pixels, uint32_t rgb) {
        size_t n = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            if ((uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2]) == rgb) ++n;
        return pixels.empty() ? 0.0 : double(n) / double(pixels.size() / 4);
    }
};

TEST_F(PlayPixels, ScreensShowTheRoomsBoxesAndSheets) {
    constexpr uint32_t kBoxFill = 0x00618B;  // the frames' fill as red, green, blue
    int w = 0, h = 0;
    std::vector<uint8_t> menu = Shot("menu", &w, &h);
    ASSERT_FALSE(menu.empty());
    ScreenGolden_Compare("menu", menu, w, h);
    EXPECT_LT(Share(menu, menu[0] << 16 | menu[1] << 8 | menu[2]), 0.9) << "the menu is one flat colour";

    Press(btn_start);
    game.Step(30);  // the welcome text types itself out
    const double explainFill = Share(Shot("explain", &w, &h), kBoxFill);
    EXPECT_GT(explainFill, 0.01) << "no text box or guide frame";

    Press(btn_ok);
    game.Step(30);
    const std::vector<uint8_t> level = Shot("level1", &w, &h);
    ScreenGolden_Compare("level1", level, w, h);
    const double levelFill = Share(level, kBoxFill);
    EXPECT_GT(levelFill, 0.0) << "no level text box";
    Press(btn_help);
    game.Step(2);
    EXPECT_GT(Share(Shot("cheatsheet", &w, &h), kBoxFill), levelFill) << "the sheet's frame is missing";
    Press(btn_close);
    ASSERT_TRUE(game.ClickObject(obj_beef));
    game.Step(10);
    EXPECT_GT(Share(Shot("congrats", &w, &h), kBoxFill), 0.0) << "no closing text box";
    Press(btn_menu);

    Press(btn_levelselect);
    std::vector<uint8_t> select = Shot("levelselect", &w, &h);
    ScreenGolden_Compare("levelselect", select, w, h);
    EXPECT_LT(Share(select, select[0] << 16 | select[1] << 8 | select[2]), 0.9);
}

TEST_F(Play, AButtonLightsUnderThePointerAndAPressTakenOffItStartsNothing) {
    CInstance* start = game.First(btn_start);
    ASSERT_NE(start, nullptr);
    const int x = int(start->x), y = int(start->y);
    EXPECT_EQ(start->image_index, 1.0f);
    game.MoveTo(x, y);
    EXPECT_EQ(start->image_index, 2.0f);
    game.Press();
    EXPECT_EQ(start->image_index, 0.0f);
    game.MoveTo(x, y - 200);
    EXPECT_EQ(start->image_index, 1.0f);
    game.Release();
    game.Settle();
    EXPECT_EQ(game.Room(), rm_menu);
}

TEST_F(Play, QuitFromTheMenuEndsTheGame) {
    ASSERT_TRUE(game.ClickObject(btn_quit));
    EXPECT_FALSE(MainLoop.running);
    EXPECT_FALSE(game.Step());
}

}  // namespace
}  // namespace play_test
