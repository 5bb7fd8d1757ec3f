// runner/input/gesture_builtins.cpp: the gesture tuning built-ins: times in seconds (kept in
// microseconds), distances in inches, speeds in inches per second, angles in degrees.
#include <iterator>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/rvalue.h"
#include "runner/input/gesture.h"

namespace {

// Lets scripts read and change Gesture_Tuning, the one set of values the gesture code shares. Two
// macros generate a setter and a getter for each number, the tap count pair is written by hand,
// and a table ties the functions to their script names for the registry. Setters store what they
// are given without clamping, and the new value stays until it is set again or Gesture_Shutdown
// restores the defaults.
GestureTuningData& T() { return Gesture_Tuning; }

void SetTime(int64_t* field, int argc, RValue* args) {
    // Without an argument the field keeps its value. The cast drops any fraction of a microsecond:
    // 0.5 seconds is stored as 500000.
    if (argc >= 1) *field = int64_t(Argument_GetReal(args, 0) * 1000000.0);
}
void SetFloat(float* field, int argc, RValue* args) {
    if (argc >= 1) *field = Argument_GetFloat(args, 0);
}

// Name is pasted into both function names: DragTime makes F_GestureDragTime and
// F_GestureGetDragTime. The setter leaves its result untouched; the getter divides back, so 160000
// reads as 0.16.
#define GESTURE_TIME(Name, field)                                                                          \
    void F_Gesture##Name(RValue*, CInstance*, CInstance*, int argc, RValue* args) { SetTime(&T().field, argc, args); } \
    void F_GestureGet##Name(RValue* result, CInstance*, CInstance*, int, RValue*) {                        \
        RValue_SetReal(result, double(T().field) / 1000000.0);                                             \
    }
// The value is kept as a float, so a script that sets 0.1 reads back the nearest float and should
// not compare for equality.
#define GESTURE_FLOAT(Name, field)                                                                         \
    void F_Gesture##Name(RValue*, CInstance*, CInstance*, int argc, RValue* args) { SetFloat(&T().field, argc, args); } \
    void F_GestureGet##Name(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, T().field); }

// Ten pairs make 20 functions. A time field must use GESTURE_TIME, because SetTime takes an
// int64_t pointer and SetFloat a float one, and a mix-up does not compile.
GESTURE_TIME(DragTime, dragTime)
GESTURE_FLOAT(DragDistance, dragDistance)
GESTURE_FLOAT(FlickSpeed, flickSpeed)
GESTURE_TIME(DoubleTapTime, doubleTapTime)
GESTURE_FLOAT(DoubleTapDistance, doubleTapDistance)
GESTURE_FLOAT(PinchDistance, pinchDistance)
GESTURE_FLOAT(PinchAngleTowards, pinchAngleTowards)
GESTURE_FLOAT(PinchAngleAway, pinchAngleAway)
GESTURE_TIME(RotateTime, rotateTime)
GESTURE_FLOAT(RotateAngle, rotateAngle)

#undef GESTURE_TIME
#undef GESTURE_FLOAT

void F_GestureTapCount(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) T().tapCount = Argument_GetBool(args, 0);
}
void F_GestureGetTapCount(RValue* result, CInstance*, CInstance*, int, RValue*) {
    // Reported as the number 1 or 0, not as a boolean value.
    RValue_SetReal(result, T().tapCount ? 1.0 : 0.0);
}

// Setter rows have 1 as their third value and getter rows 0, in step with the single argument the
// setters read.
constexpr BuiltinRow kGestureBuiltins[] = {
    {"gesture_drag_time", F_GestureDragTime, 1, 0, When::Always},
    {"gesture_get_drag_time", F_GestureGetDragTime, 0, 0, When::Always},
    {"gesture_drag_distance", F_GestureDragDistance, 1, 0, When::Always},
    {"gesture_get_drag_distance", F_GestureGetDragDistance, 0, 0, When::Always},
    {"gesture_flick_speed", F_GestureFlickSpeed, 1, 0, When::Always},
    {"gesture_get_flick_speed", F_GestureGetFlickSpeed, 0, 0, When::Always},
    {"gesture_double_tap_time", F_GestureDoubleTapTime, 1, 0, When::Always},
    {"gesture_get_double_tap_time", F_GestureGetDoubleTapTime, 0, 0, When::Always},
    {"gesture_double_tap_distance", F_GestureDoubleTapDistance, 1, 0, When::Always},
    {"gesture_get_double_tap_distance", F_GestureGetDoubleTapDistance, 0, 0, When::Always},
    {"gesture_pinch_distance", F_GesturePinchDistance, 1, 0, When::Always},
    {"gesture_get_pinch_distance", F_GestureGetPinchDistance, 0, 0, When::Always},
    {"gesture_pinch_angle_towards", F_GesturePinchAngleTowards, 1, 0, When::Always},
    {"gesture_get_pinch_angle_towards", F_GestureGetPinchAngleTowards, 0, 0, When::Always},
    {"gesture_pinch_angle_away", F_GesturePinchAngleAway, 1, 0, When::Always},
    {"gesture_get_pinch_angle_away", F_GestureGetPinchAngleAway, 0, 0, When::Always},
    {"gesture_rotate_time", F_GestureRotateTime, 1, 0, When::Always},
    {"gesture_get_rotate_time", F_GestureGetRotateTime, 0, 0, When::Always},
    {"gesture_rotate_angle", F_GestureRotateAngle, 1, 0, When::Always},
    {"gesture_get_rotate_angle", F_GestureGetRotateAngle, 0, 0, When::Always},
    {"gesture_tap_count", F_GestureTapCount, 1, 0, When::Always},
    {"gesture_get_tap_count", F_GestureGetTapCount, 0, 0, When::Always},
};
// Stops the build when a row is added or lost without the count being changed: 20 rows from the
// macros and 2 for the tap count.
static_assert(std::size(kGestureBuiltins) == 22, "the gesture family lists 22 names");

}  // namespace

void RegisterGestureFunctions() { Builtin_RegisterTable(kGestureBuiltins); }
