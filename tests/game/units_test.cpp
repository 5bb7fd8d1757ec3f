// tests/game/units_test.cpp: what every unit keeps to: a script's result, the stack-trace head, increments on any kind.
#include "tests/game/game_fixture.h"

#include "core/shared_array.h"
#include "game/unit_support.h"

namespace game_test {
namespace {

using Units = GameFixture;

TEST_F(Units, AScriptReturnsRealZeroWhateverTheResultHeld) {
    StartRoom(rm_lev2);
    CInstance* self = Create(btn_basic);
    ASSERT_NE(self, nullptr);
    // The single argument handed to each script; its value turns up as the instance's image_index
    // at the end.
    RValue frame;
    RValue_SetReal(&frame, 2);
    RValue* args[] = {&frame};
    struct Case {
        const char* name;
        ScriptUnit script;
    };
    const Case cases[] = {
        {"scr_brightadjust", quill_Script_scr_brightadjust},
        {"scr_zero", quill_Script_scr_zero},
        {"scr_levelcompletecheck", quill_Script_scr_levelcompletecheck},
        {"scr_rules", quill_Script_scr_rules},
    };
    // Fixed values for the counters, so that the scripts do not depend on what the room start left
    // in them.
    SetGlobal(g_level_completed, 0);
    SetGlobal(g_chopped, 0);
    SetGlobal(g_to_be_chopped, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue result;
        // Starting from a string exposes a script that leaves its result untouched: the kind would
        // still be string.
        RValue_InitString(&result, "held before the call");
        // A script hands back the very pointer it was given for the result.
        EXPECT_EQ(c.script(self, self, &result, 1, args), &result);
        EXPECT_EQ(result.Kind(), kKindNumber);
        EXPECT_EQ(result.real, 0.0);
    }
    EXPECT_EQ(self->image_index, 2.0f);
}

TEST_F(Units, TheStackTraceHeadIsRestoredAfterEveryUnit) {
    StartRoom(rm_levelselect);
    // Stands for a caller already on the trace. Each unit below must put the head back to this
    // record, whichever way it ends.
    StackTraceRecord outer{nullptr, "outer", 7};
    StackTraceHead = &outer;

    // A button that asks for another room, through its parent's event and a linked built-in.
    CInstance* ok = Create(btn_ok);
    Event_Perform(ok, ok, kEventMouse, 7);
    EXPECT_EQ(ok->image_index, 1.0f);  // the parent's release ran first
    EXPECT_EQ(PendingRoom, rm_lev1);
    EXPECT_EQ(StackTraceHead, &outer);

    // A pressed level icon starts its level with room_goto; the switch itself then happens.
    CInstance* icon = Create(obj_levelicon3);
    // The pressed state is set by hand, since the release handler is called directly with no press
    // event before it.
    icon->image_index = 1;
    quill_Object_obj_levelicon_Mouse_7(icon, icon);
    EXPECT_EQ(PendingRoom, rm_lev3);
    EXPECT_EQ(StackTraceHead, &outer);
    // Until here only PendingRoom has changed; this call performs the switch, and the head must
    // survive it too.
    SwitchRoom(PendingRoom);
    EXPECT_EQ(CurrentRoomIndex, rm_lev3);
    EXPECT_EQ(StackTraceHead, &outer);

    // A unit stopped by a fatal error in the middle.
    RValue result;
    RValue_SetUndefined(&result);
    quill_Script_scr_zero(nullptr, nullptr, &result, 0, nullptr);
    CInstance* food = Create(obj_carrot);
    // A string in the counter makes the addition inside the food's event fail, so the head has to
    // be restored on the error path and not just on a normal return.
    RValue_InitString(Global(g_chopped), "two");
    Event_Perform(food, food, kEventMouse, 7);
    EXPECT_EQ(TakeFatal(), "unable to add a number to string");
    EXPECT_EQ(StackTraceHead, &outer);
}

TEST_F(Units, IncrementAddsOneByKindAndLeavesWhatHasNoArithmetic) {
    RValue real, int32, int64, boolean, undefined;
    RValue_SetReal(&real, 1.5);
    int32 = RValue{};
    int32.v32 = 4;
    int32.kind = kKindInt32;
    int64 = RValue{};
    // A value beyond 32 bits shows that the addition is done in 64 bits.
    int64.v64 = int64_t(1) << 40;
    int64.kind = kKindInt64;
    // A boolean keeps its value in the real field, so incrementing true gives 2 and is not clamped
    // back to 1.
    RValue_SetReal(&boolean, 1);
    boolean.kind = kKindBool;
    RValue_SetUndefined(&undefined);
    for (RValue* v : {&real, &int32, &int64, &boolean, &undefined}) Increment(v);
    EXPECT_EQ(real.real, 2.5);
    EXPECT_EQ(int32.v32, 5);
    EXPECT_EQ(int64.v64, (int64_t(1) << 40) + 1);
    EXPECT_EQ(boolean.real, 2.0);
    EXPECT_EQ(undefined.Kind(), kKindUndefined);

    RValue array;
    const double elements[] = {1, 2};
    array.flags = 0;
    RValue_SetRealArray(&array, 2, elements);
    // Kept to show that the increment neither replaces nor copies the array; unlike a string, an
    // array is passed over without an error.
    SharedArray* before = array.arr;
    Increment(&array);
    EXPECT_EQ(array.Kind(), kKindArray);
    EXPECT_EQ(array.arr, before);
    EXPECT_EQ(TakeFatal(), "");
    RValue_FreeIfNeeded(&array);

    RValue text;
    RValue_InitString(&text, "3");
    Increment(&text);
    EXPECT_EQ(TakeFatal(), "unable to add a number to string");
    // The refused addition leaves the text as it was, so the same value can serve for the
    // decrement.
    EXPECT_STREQ(TextOf(&text), "3");
    Decrement(&text, 1);
    EXPECT_NE(TakeFatal().find("-="), std::string::npos);
    RValue_FreeIfNeeded(&text);
}

TEST_F(Units, EqualityWithAStringIsFalseAndComparisonsUseTheEpsilon) {
    RValue text, near;
    RValue_InitString(&text, "1");
    // The text "1" is not converted to a number for the comparison.
    EXPECT_FALSE(Equals(&text, 1));
    RValue_FreeIfNeeded(&text);
    // Half an epsilon above 1 counts as equal, so the strict comparisons are false and the
    // inclusive one is true.
    RValue_SetReal(&near, 1 + Epsilon() / 2);
    EXPECT_TRUE(Equals(&near, 1));
    EXPECT_FALSE(Greater(&near, 1));
    EXPECT_FALSE(Less(&near, 1));
    EXPECT_TRUE(GreaterEq(&near, 1));
    // Being nonzero is not enough to be true: 0.5 still counts as false.
    RValue_SetReal(&near, 0.5);
    EXPECT_FALSE(Truth(&near));
}

}  // namespace
}  // namespace game_test
