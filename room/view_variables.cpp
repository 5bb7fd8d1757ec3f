// room/view_variables.cpp: the accessors of the view built-in variables over the current room's view records.
#include <cmath>
#include <type_traits>

#include "core/rvalue.h"
#include "core/value_convert.h"
#include "graphics/gr_d3d.h"
#include "room/room.h"
#include "room/views.h"

namespace {

// Reads and writes the fields of the current room's view records on behalf of the script
// variables, through one getter and one setter template that take the field as a member pointer.
// Both find the record here: an index outside the array lands on view 0 instead of failing, so -1
// and 9 both reach views[0]. Without a current room there is no record, and the accessors return
// false having changed nothing.
RoomView* ViewAt(int32_t index) {
    if (!CurrentRoom) return nullptr;
    return &CurrentRoom->views[index >= 0 && index < kRoomViewCount ? index : 0];
}

template <auto Field>
bool Get(int32_t index, RValue* out) {
    const RoomView* view = ViewAt(index);
    if (!view) return false;
    // Whatever the field's type, the script gets a real: a truth value reads as 1 or 0.
    RValue_AssignReal(out, double(view->*Field));
    return true;
}

// Floats are narrowed, integers rounded with halves to even, truth values above 0.5. `marks`: a
// change of the view's place or size stales the culling rectangle.
template <auto Field, bool marks>
bool Set(int32_t index, RValue* value) {
    RoomView* view = ViewAt(index);
    if (!view) return false;
    const double d = RValue_ToReal(value);
    using T = std::remove_reference_t<decltype(view->*Field)>;
    if constexpr (std::is_same_v<T, bool>) {
        // Rounding comes before the comparison, so 0.5 goes to 0 and stays false while 0.6 goes to
        // 1 and is true.
        view->*Field = std::nearbyint(d) > 0.5;
    } else if constexpr (std::is_same_v<T, float>) {
        view->*Field = float(d);
    } else {
        view->*Field = Real_TruncToInt32(std::nearbyint(d));
    }
    if (marks) GR_InvalidateCullRect();
    return true;
}

}  // namespace

// A further variable needs one row here and its two declarations in the header.
#define VIEW_VARIABLE(name, field, marks)                                                                        \
    bool GV_##name(CInstance*, int32_t index, RValue* out) { return Get<&RoomView::field>(index, out); }         \
    bool SV_##name(CInstance*, int32_t index, RValue* value) { return Set<&RoomView::field, marks>(index, value); }
VIEW_VARIABLE(ViewVisible, visible, false)
VIEW_VARIABLE(ViewXport, portX, true)
VIEW_VARIABLE(ViewYport, portY, true)
VIEW_VARIABLE(ViewWport, portWidth, true)
VIEW_VARIABLE(ViewHport, portHeight, true)
VIEW_VARIABLE(ViewSurfaceId, surfaceId, false)
VIEW_VARIABLE(ViewCamera, cameraId, false)
VIEW_VARIABLE(ViewXview, x, true)
VIEW_VARIABLE(ViewYview, y, true)
VIEW_VARIABLE(ViewWview, width, true)
VIEW_VARIABLE(ViewHview, height, true)
VIEW_VARIABLE(ViewAngle, angle, true)
VIEW_VARIABLE(ViewHborder, borderH, false)
VIEW_VARIABLE(ViewVborder, borderV, false)
VIEW_VARIABLE(ViewHspeed, speedH, false)
VIEW_VARIABLE(ViewVspeed, speedV, false)
VIEW_VARIABLE(ViewObject, followObject, false)
#undef VIEW_VARIABLE
