// game/units/obj_text.cpp: the text boxes: made and measured by scr_text, typed out and faded in by obj_text.
#include "core/value_arith.h"
#include "core/value_convert.h"
#include "game/unit_support.h"
#include "game/units.h"
#include "graphics/draw_primitives.h"
#include "resources/fonts/text.h"
#include "room/instance_commands.h"

namespace mincery {

namespace {

// Makes text boxes that type out their message while fading in. scr_text creates the instance,
// stores text, speed and font in it and measures the whole message once, which fixes the box size.
// The Create event supplies the counters, and the Draw event advances them and paints box, frame
// and text. Draw therefore needs the variables from both, and it must wrap with the same
// separation and width that scr_text measured with.
UnitValue TextDrawValue;

// font_size + font_size / 2: the line separation of measuring and drawing.
void LineSeparation(CInstance* self, RValue* out) {
    // A font size of 12 gives a separation of 12 + 6 = 18.
    Temp half;
    RValue_DivReal(half, Local(self, v_font_size), 2.0);
    RValue_Add(out, Local(self, v_font_size), half);
}

// size + padding × 2.
void Padded(CInstance* self, VarLink size, VarLink box) {
    // The padding counts on both sides: with padding 16, a text 300 wide gets a box 332 wide.
    Temp twice, sum;
    RValue_MulReal(twice, Local(self, v_padding), 2.0);
    RValue_Add(sum, Local(self, size), twice);
    Local(self, box)->Assign(sum.value);
}

double NumberOf(CInstance* self, VarLink variable) {
    Temp value;
    GetVar(self, variable, value);
    return ToNumber(value);
}

}  // namespace

// The arguments are the text, the speed, and the x and y of the box's top left corner. The new box
// stays in the caller's txt variable, which the next call overwrites.
RValue* quill_Script_scr_text(CInstance* self, CInstance* other, RValue* result, int, RValue** args) {
    UnitFrame frame("quill_Script_scr_text", 1);
    Script_Begin(result);
    StoreId(Local(self, v_txt),
            Instance_CreateAt(float(ToNumber(args[2])), float(ToNumber(args[3])), obj_text));
    frame.Line(2);
    // The body runs with the new box as self, so its variables land in the box and not in the
    // caller.
    With(self, other, RValue_ToInt32(Local(self, v_txt)), [&](CInstance* box, CInstance* boxOther) {
        RValue_AssignReal(Local(box, v_padding), 16);
        RValue_AssignReal(Local(box, v_maxlength), 1890);
        Local(box, v_text)->Assign(*args[0]);
        Local(box, v_spd)->Assign(*args[1]);
        RValue_AssignReal(Local(box, v_font), 0);
        frame.Line(9);
        // The length in characters is the limit at which the typing in the Draw event stops.
        Call(box, boxOther, Local(box, v_text_length), f_string_length, {Local(box, v_text)});
        Call(box, boxOther, Local(box, v_font_size), f_font_get_size, {Local(box, v_font)});
        // Measuring uses the current font, so the font has to be set before the width and height
        // are asked for.
        GR_Text_SetFontDirect(RValue_ToInt32(Local(box, v_font)));
        frame.Line(12);
        Temp separation;
        LineSeparation(box, separation);
        Call(box, boxOther, Local(box, v_text_width), f_string_width_ext,
             {Local(box, v_text), separation, Local(box, v_maxlength)});
        Call(box, boxOther, Local(box, v_text_height), f_string_height_ext,
             {Local(box, v_text), separation, Local(box, v_maxlength)});
        frame.Line(14);
        Padded(box, v_text_width, v_boxwidth);
        Padded(box, v_text_height, v_boxheight);
    });
    return result;
}

void quill_Object_obj_text_Create_0(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_text_Create_0", 1);
    // The fade starts invisible and the typing starts with no characters shown.
    RValue_AssignReal(Local(self, v_alpha), 0);
    Text empty("");
    Local(self, v_print)->Assign(empty.value);
    RValue_AssignReal(Local(self, v_time), 0);
    frame.Line(4);
    // Each new box lies in front of the older ones.
    Temp depth, deeper;
    GetVar(self, b_depth, depth);
    RValue_SubInt(deeper, depth, Instance_ExistsByCount(self, other, obj_text));
    SetVar(self, b_depth, deeper);
}

void quill_Object_obj_text_Draw_0(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_text_Draw_0", 1);
    // Typing advances per draw, not per step. With speed 3 and 10 characters, time runs 3, 6, 9,
    // 12 and then stays, so the last copy asks for more characters than are left.
    if (Compare(Local(self, v_time), Local(self, v_text_length)) < 0) {
        frame.Line(2);
        Local(self, v_time)->AddAssign(*Local(self, v_spd));
        Real from(0);
        Call(self, other, Local(self, v_print), f_string_copy, {Local(self, v_text), from, Local(self, v_time)});
    }
    frame.Line(4);
    // The alpha is applied before it is raised, so the first draw is fully transparent.
    GR_Draw_SetAlpha(float(ToNumber(Local(self, v_alpha))));
    frame.Line(5);
    // The step is a tenth of the speed. Speed 3 gives 0, 0.3, 0.6, 0.9 and 1.2 on successive
    // draws, after which the value is pulled back to 1 and stays there.
    if (Less(Local(self, v_alpha), 1)) {
        Temp step;
        RValue_DivReal(step, Local(self, v_spd), 10.0);
        Local(self, v_alpha)->AddAssign(step.value);
    } else {
        RValue_AssignReal(Local(self, v_alpha), 1);
    }
    frame.Line(7);
    GR_Text_SetFontDirect(RValue_ToInt32(Local(self, v_font)));
    const double x = NumberOf(self, b_x), y = NumberOf(self, b_y);
    const double width = ToNumber(Local(self, v_boxwidth)), height = ToNumber(Local(self, v_boxheight));
    frame.Line(8);
    // Colours are in blue, green, red order, so this is blue 0x8B, green 0x61 and no red.
    GR_Draw_SetColour(0x8B6100);
    GR_Draw_Rectangle(float(x), float(y), float(x + width), float(y + height), false);
    frame.Line(10);
    GR_Draw_SetColour(0x684900);
    // The second rectangle lies 10 units outside the box on each side.
    GR_Draw_Rectangle(float(x - 10), float(y - 10), float(x + 10 + width), float(y + 10 + height), true);
    frame.Line(12);
    GR_Draw_SetColour(0xFFFFFF);
    // Alignment is shared drawing state. Left and top make the padded corner the start of the
    // text, which the box size assumes.
    GR_Text_SetHAlignDirect(0);
    GR_Text_SetVAlignDirect(0);
    frame.Line(15);
    const double padding = ToNumber(Local(self, v_padding));
    Real textX(x + padding), textY(y + padding);
    Temp separation;
    LineSeparation(self, separation);
    CallDiscard(self, other, TextDrawValue, f_draw_text_ext,
                {textX, textY, Local(self, v_print), separation, Local(self, v_maxlength)});
    frame.Line(16);
    // The alpha is shared too; without this reset, whatever is drawn next would inherit the box's
    // fade.
    GR_Draw_SetAlpha(1);
}

}  // namespace mincery
