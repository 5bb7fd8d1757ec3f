// tests/game/cheat_sheet_test.cpp: the help button's cheat sheet: its picture per level, the pause it makes, its close button.
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

using CheatSheet = GameFixture;

// Calls the three handlers by hand in their order of use, with no frames run between them: the
// help button's click makes the sheet, the sheet's alarm makes the close button, and that button's
// click undoes the pause.
TEST_F(CheatSheet, OpensOverAStoppedLevelAndClosesWithItsButton) {
    struct Case {
        Room room;
        Sprite picture;
    };
    const Case cases[] = {{rm_lev3, spr_cheatsheetlev3}, {rm_lev9, spr_cheatsheet}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        StartRoom(c.room);
        // The potato stands for the level's contents: it must be deactivated along with the help
        // button while the sheet itself stays active.
        CInstance* food = Create(obj_potato);
        CInstance* help = Create(btn_help, 1824, 96);
        quill_Object_btn_help_Mouse_7(help, help);
        std::vector<CInstance*> sheets = InstancesOf(obj_cheatsheet);
        ASSERT_EQ(sheets.size(), 1u);
        CInstance* sheet = sheets[0];
        EXPECT_EQ(sheet->x, 960.0f);
        EXPECT_EQ(sheet->y, 540.0f);
        EXPECT_EQ(sheet->sprite_index, c.picture);
        EXPECT_EQ(sheet->depth, -1.0f);
        EXPECT_TRUE(food->deactivated);
        EXPECT_TRUE(help->deactivated);
        EXPECT_FALSE(sheet->deactivated);
        // The click leaves alarm 0 at 1, and the test calls its handler directly instead of
        // waiting for the countdown.
        EXPECT_EQ(sheet->Schedule().alarm[0], 1);

        quill_Object_obj_cheatsheet_Alarm_0(sheet, sheet);
        std::vector<CInstance*> close = InstancesOf(btn_close);
        ASSERT_EQ(close.size(), 1u);
        EXPECT_EQ(close[0]->x, 1710.0f);
        EXPECT_EQ(close[0]->y, 140.0f);
        // A lower depth draws in front, so -1.1 puts the button over the sheet at -1.
        EXPECT_FLOAT_EQ(close[0]->depth, -1.1f);
        EXPECT_FLOAT_EQ(close[0]->image_xscale, 0.2f);

        quill_Object_btn_close_Mouse_7(close[0], close[0]);
        EXPECT_FALSE(food->deactivated);
        EXPECT_FALSE(help->deactivated);
        EXPECT_TRUE(sheet->markedDestroyed);
        EXPECT_TRUE(close[0]->markedDestroyed);
    }
}

}  // namespace
}  // namespace game_test
