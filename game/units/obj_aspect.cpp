// game/units/obj_aspect.cpp: window scaling: the window keeps the room's aspect, the view and surface follow the display.
#include "core/value_arith.h"
#include "game/unit_support.h"
#include "game/units.h"
#include "library/math_routines.h"

namespace mincery {

namespace {

// Keeps the window in the room's proportions and sizes view 0 and the application surface from the
// display. The create event stores the room size as both the base size and the current size. The
// step event compares the browser size with the current size, and on a difference limits it to the
// base and passes both pairs to the scaling script. The script sets the window first, then the
// view, and last the surface from the view. The static values here take the results that nobody
// keeps.
UnitValue ScaleValue, AspectStepValue;

// min(a, b): the first wins ties.
void Min(RValue* out, RValue* a, RValue* b) {
    // Math_Min takes a count and an array of pointers, so the two operands are gathered here
    // first.
    RValue* args[] = {a, b};
    Math_Min(out, 2, args);
}

}  // namespace

// Expects five arguments: base width, base height, wanted width, wanted height and a flag for
// centring.
RValue* quill_Script_scr_scalecanvas(CInstance* self, CInstance* other, RValue* result, int, RValue** args) {
    UnitFrame frame("quill_Script_scr_scalecanvas", 1);
    Script_Begin(result);
    RValue* baseW = args[0];
    RValue* baseH = args[1];
    RValue* w = args[2];
    RValue* h = args[3];
    Temp aspect;
    RValue_Div(aspect, baseW, baseH);
    frame.Line(2);
    {
        Temp tall;
        RValue_Div(tall, w, aspect);
        // Fits the largest window of the base aspect into w by h. With a 1920 by 1080 base, 1280
        // by 800 gives tall = 720, which fits, so the window is 1280 by 720. With 1280 by 600,
        // tall is too high, and the width becomes 600 * 1.778, about 1067.
        if (Compare(tall, h) > 0) {
            Temp wide;
            RValue_Mul(wide, h, aspect);
            CallDiscard(self, other, ScaleValue, f_window_set_size, {wide, h});
        } else {
            CallDiscard(self, other, ScaleValue, f_window_set_size, {w, tall});
        }
    }
    frame.Line(6);
    if (Truth(args[4])) CallDiscard(self, other, ScaleValue, f_window_center);
    frame.Line(7);
    Temp surface;
    GetVar(self, b_application_surface, surface);
    {
        Temp ww, wh, sw, sh;
        Call(self, other, ww, f_window_get_width);
        // The surface is first held to the smaller of window and base on each axis; the resize at
        // the end of the script replaces this size.
        Min(sw, ww, baseW);
        Call(self, other, wh, f_window_get_height);
        Min(sh, wh, baseH);
        CallDiscard(self, other, ScaleValue, f_surface_resize, {surface, sw, sh});
    }
    frame.Line(8);
    Real maxW(1024), maxH(768);
    Temp dw, dh, displayW, displayH, displayAspect;
    Call(self, other, dw, f_display_get_width);
    Call(self, other, dh, f_display_get_height);
    Call(self, other, displayW, f_display_get_width);
    Call(self, other, displayH, f_display_get_height);
    RValue_Div(displayAspect, displayW, displayH);
    frame.Line(13);
    Temp vw, vh;
    // The shorter display side is capped and the other follows from the aspect. A 1920 by 1080
    // display gives a height of 768 and a width of 1365.33; a 1080 by 1920 one gives a width of
    // 1024 and a height of 1820.44. A square display takes the else branch.
    if (Compare(dw, dh) < 0) {
        Min(vw, maxW, dw);
        RValue_Div(vh, vw, displayAspect);
    } else {
        Min(vh, maxH, dh);
        RValue_Mul(vw, vh, displayAspect);
    }
    frame.Line(21);
    {
        // The derived side can be fractional, so both are floored: 1365.33 becomes 1365. The port
        // gets the full display size.
        Temp floorW, floorH;
        Call(self, other, floorW, f_floor, {vw});
        SetVar(self, b_view_wview, floorW, 0);
        Call(self, other, floorH, f_floor, {vh});
        SetVar(self, b_view_hview, floorH, 0);
        SetVar(self, b_view_wport, dw, 0);
        SetVar(self, b_view_hport, dh, 0);
    }
    frame.Line(25);
    Temp viewW, viewH;
    GetVar(self, b_view_wview, viewW, 0);
    GetVar(self, b_view_hview, viewH, 0);
    CallDiscard(self, other, ScaleValue, f_surface_resize, {surface, viewW, viewH});
    return result;
}

void quill_Object_obj_aspect_Create_0(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_obj_aspect_Create_0", 1);
    GetVar(self, b_room_width, Local(self, v_base_width));
    GetVar(self, b_room_height, Local(self, v_base_height));
    frame.Line(3);
    // Starting the current size at the base means the step event does nothing while the browser
    // has exactly the room's size.
    Local(self, v_width)->Assign(*Local(self, v_base_width));
    Local(self, v_height)->Assign(*Local(self, v_base_height));
}

void quill_Object_obj_aspect_Step_0(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_aspect_Step_0", 1);
    Temp browserW, browserH;
    GetVar(self, b_browser_width, browserW);
    GetVar(self, b_browser_height, browserH);
    if (Compare(browserW, Local(self, v_width)) == 0 && Compare(browserH, Local(self, v_height)) == 0) return;
    frame.Line(3);
    {
        Temp limited;
        // The base is the upper limit: with a base of 1920, a browser width of 1280 gives 1280 and
        // one of 2560 gives 1920.
        Min(limited, Local(self, v_base_width), browserW);
        Local(self, v_width)->Assign(limited.value);
    }
    {
        Temp limited;
        Min(limited, Local(self, v_base_height), browserH);
        Local(self, v_height)->Assign(limited.value);
    }
    frame.Line(5);
    Real centre(1);
    CallScript(quill_Script_scr_scalecanvas, self, other, AspectStepValue,
               {Local(self, v_base_width), Local(self, v_base_height), Local(self, v_width), Local(self, v_height),
                centre});
}

}  // namespace mincery
