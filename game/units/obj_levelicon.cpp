// game/units/obj_levelicon.cpp: the level-select icons: their look from the progress, hover, press and start.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/unit_support.h"
#include "game/units.h"
#include "room/action_commands.h"

namespace mincery {

namespace {

// Drives the fifteen level-select icons, whose whole state is their image_index frame. Create
// derives the frames of the full set from the global progress, and the mouse events then move
// single icons between the normal, highlighted and pressed frames. A release starts a room only
// from a pressed frame, so the press event must come first. Locked icons have no transition out of
// their frame, which is what keeps their rooms closed.
UnitValue IconReleaseValue;

// Icon frames.
constexpr double kAvailable = 0, kAvailablePressed = 1, kAvailableHighlighted = 2, kCompleted = 3,
                 kCompletedHighlighted = 4, kCompletedPressed = 5, kLocked = 6;

// Relies on the fifteen icon objects having consecutive indices in level order: level 4 gives
// obj_levelicon1 + 3.
Object Icon(int level) { return Object(obj_levelicon1 + (level - 1)); }

// The integer part of a value, as a switch over integer labels takes it.
int32_t IntegerPart(RValue* value) { return int32_t(std::trunc(ToNumber(value))); }

int32_t FrameOf(CInstance* self) {
    Temp frame;
    GetVar(self, b_image_index, frame);
    return IntegerPart(frame);
}

}  // namespace

void quill_Object_obj_levelicon_Create_0(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_obj_levelicon_Create_0", 1);
    // The frame number is a state here, so animation has to stand still or the icon would drift
    // into another state.
    SetVarReal(self, b_image_speed, 0);
    frame.Line(2);
    const int32_t progress = IntegerPart(Global(g_level_completed));
    // Progress outside 0 to 15 leaves the icons' frames as they are.
    if (progress < 0 || progress > 15) return;
    for (int level = 1; level <= 15; ++level) {
        // With progress 3, levels 1 to 3 show as completed, level 4 as available and levels 5 to
        // 15 as locked. With progress 15 no icon is merely available.
        const double look = level <= progress ? kCompleted : level == progress + 1 ? kAvailable : kLocked;
        SetOnObject(Icon(level), b_image_index, look);
    }
}

void quill_Object_obj_levelicon_Step_0(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_obj_levelicon_Step_0", 1);
    SetVarReal(self, b_image_speed, 0);
}

void quill_Object_obj_levelicon_Mouse_11(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_obj_levelicon_Mouse_11", 1);
    // Only the highlighted frames go back to normal; pressed and locked icons keep their frame.
    switch (FrameOf(self)) {
        case 4: SetVarReal(self, b_image_index, kCompleted); break;
        case 2: SetVarReal(self, b_image_index, kAvailable); break;
        default: break;
    }
}

void quill_Object_obj_levelicon_Mouse_10(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_obj_levelicon_Mouse_10", 1);
    Action_Sound(snd_mover, false);
    frame.Line(2);
    switch (FrameOf(self)) {
        case 3: SetVarReal(self, b_image_index, kCompletedHighlighted); break;
        case 0: SetVarReal(self, b_image_index, kAvailableHighlighted); break;
        default: break;
    }
}

void quill_Object_obj_levelicon_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_levelicon_Mouse_7", 1);
    Temp object, name;
    GetVar(self, b_object_index, object);
    // One handler serves the fifteen icon objects, so the level is found by comparing the object's
    // own name with each label.
    Call(self, other, name, f_object_get_name, {object});
    for (int level = 1; level <= 15; ++level) {
        char label[32];
        std::snprintf(label, sizeof label, "obj_levelicon%d", level);
        if (std::strcmp(TextOf(name), label) != 0) continue;
        frame.Line(2 + 4 * level);
        Temp look;
        GetVar(self, b_image_index, look);
        if (Equals(look, kAvailablePressed) || Equals(look, kCompletedPressed)) {
            // The level rooms must also have consecutive indices: level 4 leads to rm_lev1 + 3.
            Real room(rm_lev1 + (level - 1));
            CallDiscard(self, other, IconReleaseValue, f_room_goto, {room});
        }
        break;
    }
}

void quill_Object_obj_levelicon_Mouse_4(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_obj_levelicon_Mouse_4", 1);
    Action_Sound(snd_click, false);
    frame.Line(2);
    // The normal and the highlighted frame lead to the same pressed frame, so a press works
    // whether or not the hover event came before it.
    switch (FrameOf(self)) {
        case 3:
        case 4: SetVarReal(self, b_image_index, kCompletedPressed); break;
        case 0:
        case 2: SetVarReal(self, b_image_index, kAvailablePressed); break;
        default: break;
    }
}

}  // namespace mincery
