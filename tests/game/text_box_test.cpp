// tests/game/text_box_test.cpp: a text box is measured once, lies in front of older ones, and types itself out while fading in.
#include "tests/game/game_fixture.h"

#include "core/value_convert.h"
#include "game/unit_support.h"

namespace game_test {
namespace {

using TextBoxes = GameFixture;

CInstance* ShowText(CInstance* self, const char* message) {
    Text text(message);
    Real speed(3), x(100), y(200);
    RValue* args[] = {text, speed, x, y};
    RValue result;
    RValue_SetUndefined(&result);
    quill_Script_scr_text(self, self, &result, 4, args);
    return Instance_FindById(RValue_ToInt32(Local(self, v_txt)));
}

TEST_F(TextBoxes, AreMeasuredOnceAndTypeOutWhileFadingIn) {
    StartRoom(rm_lev1);
    CInstance* self = Create(btn_basic);
    CInstance* box = ShowText(self, "Hello chop");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->x, 100.0f);
    EXPECT_EQ(box->y, 200.0f);
    EXPECT_EQ(ToNumber(Local(box, v_text_length)), 10.0);
    const double width = ToNumber(Local(box, v_text_width));
    EXPECT_GT(width, 0.0);
    EXPECT_EQ(ToNumber(Local(box, v_boxwidth)), width + 32);
    EXPECT_EQ(ToNumber(Local(box, v_boxheight)), ToNumber(Local(box, v_text_height)) + 32);
    EXPECT_STREQ(TextOf(Local(box, v_print)), "");
    EXPECT_EQ(box->depth, -1.0f);

    // The first drawn step shows three characters at alpha 0; the fourth has the whole text, with
    // time two past its length.
    const char* typed[] = {"Hel", "Hello ", "Hello cho", "Hello chop", "Hello chop"};
    const double alphas[] = {0.3, 0.6, 0.9, 1.2, 1.0};
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        quill_Object_obj_text_Draw_0(box, box);
        EXPECT_STREQ(TextOf(Local(box, v_print)), typed[step]);
        EXPECT_NEAR(ToNumber(Local(box, v_alpha)), alphas[step], 1e-9);
    }
    EXPECT_EQ(ToNumber(Local(box, v_time)), 12.0);
    EXPECT_EQ(ToNumber(Local(box, v_boxwidth)), width + 32);

    // A second box lies in front of the first.
    CInstance* second = ShowText(self, "Congrats!");
    EXPECT_LT(second->depth, box->depth);
}

}  // namespace
}  // namespace game_test
