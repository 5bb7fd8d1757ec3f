// room/camera_builtins.cpp: the camera_* built-ins and the view_* built-ins that read and write the current room's views.
#include <cmath>
#include <cstdio>
#include <iterator>
#include <type_traits>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "room/views.h"

namespace {

// Every camera_* built-in but camera_set_default starts its result at -1. A wrong argument count is
// shown by name and leaves it there.
bool CountIs(RValue* result, int argc, int wanted, const char* name) {
    // The -1 goes in before anything can fail, so a caller that returns early, on a bad count or
    // an unknown camera, needs no result handling of its own.
    RValue_AssignReal(result, -1.0);
    // The match is exact: surplus arguments are refused just like missing ones.
    if (argc == wanted) return true;
    char text[128];
    // snprintf cuts a long name to fit the 128 bytes and still ends the text with a zero.
    std::snprintf(text, sizeof text, "%s() - wrong number of arguments", name);
    Error_Display(text, false);
    return false;
}

// The camera the first argument names, after the count check; null when none.
CCamera* CameraArgument(RValue* result, int argc, RValue* args, int wanted, const char* name) {
    // The count check has to come first, because the lookup below reads args[0], which does not
    // exist in a call without arguments.
    if (!CountIs(result, argc, wanted, name)) return nullptr;
    // An id that names no camera gives null without a message; the built-in then does nothing and
    // its result stays -1.
    return CameraManager.GetCamera(Argument_GetInt32(args, 0));
}

// ---- Creating, destroying, applying -------------------------------------------------------------

void F_CameraCreate(RValue* result, CInstance*, CInstance*, int argc, RValue*) {
    RValue_AssignReal(result, -1.0);
    if (argc != 0) {
        Error_Display("camera_create() - doesn't take any arguments", false);
        return;
    }
    // The result already holds the plain number -1, so it can be overwritten without releasing
    // anything. The id is what scripts keep; the other built-ins look the camera up by it again on
    // each call.
    RValue_SetReal(result, CameraManager.CreateCamera()->id);
}

// Arguments are positional: x, y, width, height, then optionally angle, target, x speed, y speed,
// x border, y border. An optional one can only be given along with all those before it. Six
// arguments (0, 0, 640, 360, 0, 5) set target 5 and leave the speeds at -1 and the borders at 0;
// anything past the tenth is ignored.
void F_CameraCreateView(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    if (argc < 4) {
        Error_Display("camera_create_view() - must have at least 4 arguments", false);
        return;
    }
    // Created only once the count is accepted, so a refused call leaves no camera behind that no
    // script has the id of.
    CCamera* camera = CameraManager.CreateCamera();
    camera->viewX = Argument_GetFloat(args, 0);
    camera->viewY = Argument_GetFloat(args, 1);
    camera->viewWidth = Argument_GetFloat(args, 2);
    camera->viewHeight = Argument_GetFloat(args, 3);
    camera->angle = argc > 4 ? Argument_GetFloat(args, 4) : 0.0f;
    camera->target = argc > 5 ? Argument_GetInt32(args, 5) : -1;
    // A missing speed becomes -1, not the field's initial 0: LimitSpeed takes a negative value as
    // no limit, while 0 would clamp each new corner to the old one and the view would never follow
    // its target.
    camera->speedX = argc > 6 ? Argument_GetFloat(args, 6) : -1.0f;
    camera->speedY = argc > 7 ? Argument_GetFloat(args, 7) : -1.0f;
    // With border 0 the view moves only when the target crosses an edge: corner 0, width 640 and a
    // target at 700 give a new corner of 700 + 0 - 640 = 60.
    camera->borderX = argc > 8 ? Argument_GetFloat(args, 8) : 0.0f;
    camera->borderY = argc > 9 ? Argument_GetFloat(args, 9) : 0.0f;
    // Rebuild wants the centre, not the corner: x 100 with width 640 passes 420. Building here
    // makes the matrices fit the rectangle before the script gets the id. The projection in place
    // decides the kind, and the identity a CCamera starts with has 0 in element 11, so it gives an
    // orthographic one.
    camera->Rebuild(camera->viewX + camera->viewWidth * 0.5f, camera->viewY + camera->viewHeight * 0.5f);
    RValue_SetReal(result, camera->id);
}

void F_CameraDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (CCamera* camera = CameraArgument(result, argc, args, 1, "camera_destroy")) {
        // The camera pointer must not be used after this call. The result remains -1 on success
        // too, so it does not tell a script whether a camera was destroyed.
        CameraManager.DestroyCamera(camera->id);
    }
}

void F_CameraApply(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // Apply carries out a pending rebuild first, so a position, size or angle set just before
    // takes effect in this call.
    if (CCamera* camera = CameraArgument(result, argc, args, 1, "camera_apply")) camera->Apply();
}

// The argument count is not looked at; with no active camera the result is -1.
void F_CameraGetActive(RValue* result, CInstance*, CInstance*, int, RValue*) {
    const CCamera* camera = CameraManager.GetActiveCamera();
    RValue_AssignReal(result, camera ? camera->id : -1);
}

void F_CameraGetDefault(RValue* result, CInstance*, CInstance*, int, RValue*) {
    // The stored id is looked up on every call, so a default whose camera no longer exists reads
    // as -1 and not as a stale id.
    RValue_AssignReal(result, CameraManager.GetCamera(DefaultCameraId) ? DefaultCameraId : -1);
}

// Sets no result.
void F_CameraSetDefault(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    // Too few arguments are passed over without a message, and args[0] is not read then.
    if (argc < 1) return;
    const int32_t id = Argument_GetInt32(args, 0);
    // An id that names no camera leaves the previous default in force.
    if (CameraManager.GetCamera(id)) DefaultCameraId = id;
}

// ---- Matrices -----------------------------------------------------------------------------------

// The 16 floats of the array in the second argument; false after reporting what was wrong.
bool ReadMatrixArgument(const RValue* args, const char* name, Matrix4x4* out) {
    // Callers must have checked for two arguments already; both do so through CameraArgument.
    const RValue& value = args[1];
    char text[128];
    // Both tests are needed: a value of array kind may still hold a null pointer, which is
    // dereferenced below.
    if (value.Kind() != kKindArray || !value.arr) {
        std::snprintf(text, sizeof text, "%s() - array invalid (has it been created properly?)", name);
        Error_BuildReport(text, 0);
        return false;
    }
    const SharedArray* array = value.arr;
    // Each test guards the next, so rows[0] is read only when it exists. Only the first row
    // counts, and its length must be exactly 16: 15 or 17 entries are refused, and a nested 4 by 4
    // array is as well.
    if (array->rowCount < 1 || !array->rows || array->rows[0].length != 16) {
        std::snprintf(text, sizeof text, "%s() - must be 16 entries in array", name);
        Error_BuildReport(text, 0);
        return false;
    }
    // Entry i goes to element i with no transposing, the same order SetMatrixResult hands out, so
    // a matrix read by a getter can be passed straight back. The translation sits in entries 12 to
    // 14.
    for (int i = 0; i < 16; ++i) out->m[i] = Argument_GetFloat(array->rows[0].elements, i);
    return true;
}

void F_CameraSetViewMat(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    Matrix4x4 m;
    // The camera is looked up before the array is examined, so a bad array is reported only for a
    // camera that exists.
    if (CCamera* camera = CameraArgument(result, argc, args, 2, "camera_set_view_mat")) {
        // m is filled only when the read succeeds. SetViewMat renews the inverse, the products and
        // the 2D flag but leaves the rectangle, the angle and the rebuild flag alone. A rebuild
        // still pending, or asked for later, therefore replaces this matrix with one made from the
        // rectangle; following a target does so too.
        if (ReadMatrixArgument(args, "camera_set_view_mat", &m)) camera->SetViewMat(m);
    }
}

void F_CameraSetProjMat(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    Matrix4x4 m;
    if (CCamera* camera = CameraArgument(result, argc, args, 2, "camera_set_proj_mat")) {
        // Element 11 of the matrix stored here also steers later rebuilds: when it is not 0,
        // Rebuild makes a perspective projection from the rectangle, otherwise an orthographic
        // one.
        if (ReadMatrixArgument(args, "camera_set_proj_mat", &m)) camera->SetProjMat(m);
    }
}

void SetMatrixResult(RValue* result, const Matrix4x4& m) {
    double values[16];
    // Widening float to double is exact, so the script sees precisely the stored values.
    for (int i = 0; i < 16; ++i) values[i] = m.m[i];
    // Whatever the result held is released before the array takes its place.
    RValue_FreeIfNeeded(result);
    RValue_SetRealArray(result, 16, values);
}

void F_CameraGetViewMat(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CCamera* camera = CameraArgument(result, argc, args, 1, "camera_get_view_mat")) {
        // For an unknown camera the result is the number -1 and not an array, so a script has to
        // tell the two apart before indexing.
        SetMatrixResult(result, camera->GetViewMat());
    }
}

void F_CameraGetProjMat(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CCamera* camera = CameraArgument(result, argc, args, 1, "camera_get_proj_mat")) {
        // This is the camera's own projection, without the flip in y that Apply puts on the copy
        // for the device.
        SetMatrixResult(result, camera->GetProjMat());
    }
}

// ---- Field setters: one row per built-in --------------------------------------------------------

// The integer fields a two-argument setter stores unchecked.
template <int32_t CCamera::*Field>
void SetIntField(RValue* result, int argc, RValue* args, const char* name) {
    // The field is a template argument, so each wrapper below only names its member. No rebuild is
    // asked for, since neither the scripts nor the target enter into the matrices.
    if (CCamera* camera = CameraArgument(result, argc, args, 2, name)) camera->*Field = Argument_GetInt32(args, 1);
}

// Any value but -1 makes Update run the script instead of following the target; the two are never
// combined in one update.
void F_CameraSetUpdateScript(RValue* r, CInstance*, CInstance*, int argc, RValue* args) {
    SetIntField<&CCamera::updateScript>(r, argc, args, "camera_set_update_script");
}
void F_CameraSetBeginScript(RValue* r, CInstance*, CInstance*, int argc, RValue* args) {
    SetIntField<&CCamera::beginScript>(r, argc, args, "camera_set_begin_script");
}
void F_CameraSetEndScript(RValue* r, CInstance*, CInstance*, int argc, RValue* args) {
    SetIntField<&CCamera::endScript>(r, argc, args, "camera_set_end_script");
}
// The number is resolved afresh in each update that follows, so an instance may be absent now and
// followed later. A negative value stops the following and leaves the view where it is.
void F_CameraSetViewTarget(RValue* r, CInstance*, CInstance*, int argc, RValue* args) {
    SetIntField<&CCamera::target>(r, argc, args, "camera_set_view_target");
}

// Pairs of float fields; the rectangle's pairs also ask for a rebuild.
template <float CCamera::*First, float CCamera::*Second, bool Rebuild>
void SetFloatPair(RValue* result, int argc, RValue* args, const char* name) {
    CCamera* camera = CameraArgument(result, argc, args, 3, name);
    if (!camera) return;
    camera->*First = Argument_GetFloat(args, 1);
    camera->*Second = Argument_GetFloat(args, 2);
    // Only the flag is set; the matrices stay as they were until the next Apply or Update. Setting
    // position and then size thus costs one rebuild, but camera_get_view_mat called in between
    // still returns the old matrix.
    if (Rebuild) camera->needsRebuild = true;
}

// The position is the top-left corner. For a camera that follows a target it is only the starting
// point from which the next update moves on.
void F_CameraSetViewPos(RValue* r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFloatPair<&CCamera::viewX, &CCamera::viewY, true>(r, argc, args, "camera_set_view_pos");
}
void F_CameraSetViewSize(RValue* r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFloatPair<&CCamera::viewWidth, &CCamera::viewHeight, true>(r, argc, args, "camera_set_view_size");
}
// The speeds bound each axis separately: with speed 4, a corner at 100 that wants to reach 160
// moves to 104. Zero holds the view still and a negative value lifts the limit.
void F_CameraSetViewSpeed(RValue* r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFloatPair<&CCamera::speedX, &CCamera::speedY, false>(r, argc, args, "camera_set_view_speed");
}
// A border of half the size or more centres the view on the target: width 640 with border 320 puts
// the corner at the target's x minus 320, before the clamp to the room.
void F_CameraSetViewBorder(RValue* r, CInstance*, CInstance*, int argc, RValue* args) {
    SetFloatPair<&CCamera::borderX, &CCamera::borderY, false>(r, argc, args, "camera_set_view_border");
}

void F_CameraSetViewAngle(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (CCamera* camera = CameraArgument(result, argc, args, 2, "camera_set_view_angle")) {
        // Degrees are stored as given, without wrapping: 370 reads back as 370.
        camera->angle = Argument_GetFloat(args, 1);
        camera->needsRebuild = true;
    }
}

// ---- Field getters ------------------------------------------------------------------------------

template <auto Field>
void GetField(RValue* result, int argc, RValue* args, const char* name) {
    // The auto parameter lets one template serve both integer and float members. A result of -1 is
    // ambiguous: it may mean no such camera, or be the field's own value, as with no target or an
    // unlimited speed.
    if (const CCamera* camera = CameraArgument(result, argc, args, 1, name)) RValue_SetReal(result, camera->*Field);
}

// The builtin table needs plain functions of one signature, so each row below stamps out a wrapper
// that binds the field and the name used in messages.
#define CAMERA_GETTER(routine, field, name)                                   \
    void routine(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { \
        GetField<&CCamera::field>(r, argc, args, name);                       \
    }
// These read the stored fields and not the matrices: after camera_set_view_mat the position, size
// and angle still report the rectangle as last set.
CAMERA_GETTER(F_CameraGetUpdateScript, updateScript, "camera_get_update_script")
CAMERA_GETTER(F_CameraGetBeginScript, beginScript, "camera_get_begin_script")
CAMERA_GETTER(F_CameraGetEndScript, endScript, "camera_get_end_script")
CAMERA_GETTER(F_CameraGetViewX, viewX, "camera_get_view_x")
CAMERA_GETTER(F_CameraGetViewY, viewY, "camera_get_view_y")
CAMERA_GETTER(F_CameraGetViewWidth, viewWidth, "camera_get_view_width")
CAMERA_GETTER(F_CameraGetViewHeight, viewHeight, "camera_get_view_height")
CAMERA_GETTER(F_CameraGetViewSpeedX, speedX, "camera_get_view_speed_x")
CAMERA_GETTER(F_CameraGetViewSpeedY, speedY, "camera_get_view_speed_y")
CAMERA_GETTER(F_CameraGetViewBorderX, borderX, "camera_get_view_border_x")
CAMERA_GETTER(F_CameraGetViewBorderY, borderY, "camera_get_view_border_y")
CAMERA_GETTER(F_CameraGetViewAngle, angle, "camera_get_view_angle")
CAMERA_GETTER(F_CameraGetViewTarget, target, "camera_get_view_target")
#undef CAMERA_GETTER

// ---- Views of the current room ------------------------------------------------------------------

// The first argument is the view's index; the accessors take an index outside 0 .. 7 as view 0.
#define VIEW_ACCESSORS(getter, setter, variable)                                 \
    void getter(RValue* r, CInstance* self, CInstance*, int argc, RValue* args) { \
        if (argc >= 1) GV_##variable(self, Argument_GetInt32(args, 0), r);        \
    }                                                                            \
    void setter(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {   \
        if (argc >= 2) SV_##variable(self, Argument_GetInt32(args, 0), &args[1]); \
    }
VIEW_ACCESSORS(F_ViewGetCamera, F_ViewSetCamera, ViewCamera)
VIEW_ACCESSORS(F_ViewGetVisible, F_ViewSetVisible, ViewVisible)
VIEW_ACCESSORS(F_ViewGetXport, F_ViewSetXport, ViewXport)
VIEW_ACCESSORS(F_ViewGetYport, F_ViewSetYport, ViewYport)
VIEW_ACCESSORS(F_ViewGetWport, F_ViewSetWport, ViewWport)
VIEW_ACCESSORS(F_ViewGetHport, F_ViewSetHport, ViewHport)
VIEW_ACCESSORS(F_ViewGetSurfaceId, F_ViewSetSurfaceId, ViewSurfaceId)
#undef VIEW_ACCESSORS

constexpr uint8_t kFlag = 1;
// Each row pairs a script name with its handler and the number of arguments. For
// camera_create_view that number is the minimum, as its handler takes up to ten. The camera
// handlers that check their count repeat the name in their messages, so a rename has to be made in
// both places.
constexpr BuiltinRow kCameraBuiltins[] = {
    {"camera_create", F_CameraCreate, 0, kFlag, When::Always},
    {"camera_create_view", F_CameraCreateView, 4, kFlag, When::Always},
    {"camera_destroy", F_CameraDestroy, 1, kFlag, When::Always},
    {"camera_apply", F_CameraApply, 1, kFlag, When::Always},
    {"camera_get_active", F_CameraGetActive, 0, kFlag, When::Always},
    {"camera_get_default", F_CameraGetDefault, 0, kFlag, When::Always},
    {"camera_set_default", F_CameraSetDefault, 1, kFlag, When::Always},
    {"camera_set_view_mat", F_CameraSetViewMat, 2, kFlag, When::Always},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2, kFlag, When::Always},
    {"camera_set_update_script", F_CameraSetUpdateScript, 2, kFlag, When::Always},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2, kFlag, When::Always},
    {"camera_set_end_script", F_CameraSetEndScript, 2, kFlag, When::Always},
    {"camera_set_view_pos", F_CameraSetViewPos, 3, kFlag, When::Always},
    {"camera_set_view_size", F_CameraSetViewSize, 3, kFlag, When::Always},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3, kFlag, When::Always},
    {"camera_set_view_border", F_CameraSetViewBorder, 3, kFlag, When::Always},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2, kFlag, When::Always},
    {"camera_set_view_target", F_CameraSetViewTarget, 2, kFlag, When::Always},
    {"camera_get_view_mat", F_CameraGetViewMat, 1, kFlag, When::Always},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1, kFlag, When::Always},
    {"camera_get_update_script", F_CameraGetUpdateScript, 1, kFlag, When::Always},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1, kFlag, When::Always},
    {"camera_get_end_script", F_CameraGetEndScript, 1, kFlag, When::Always},
    {"camera_get_view_x", F_CameraGetViewX, 1, kFlag, When::Always},
    {"camera_get_view_y", F_CameraGetViewY, 1, kFlag, When::Always},
    {"camera_get_view_width", F_CameraGetViewWidth, 1, kFlag, When::Always},
    {"camera_get_view_height", F_CameraGetViewHeight, 1, kFlag, When::Always},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1, kFlag, When::Always},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1, kFlag, When::Always},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1, kFlag, When::Always},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1, kFlag, When::Always},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1, kFlag, When::Always},
    {"camera_get_view_target", F_CameraGetViewTarget, 1, kFlag, When::Always},
    {"view_get_camera", F_ViewGetCamera, 1, kFlag, When::Always},
    {"view_get_visible", F_ViewGetVisible, 1, kFlag, When::Always},
    {"view_get_xport", F_ViewGetXport, 1, kFlag, When::Always},
    {"view_get_yport", F_ViewGetYport, 1, kFlag, When::Always},
    {"view_get_wport", F_ViewGetWport, 1, kFlag, When::Always},
    {"view_get_hport", F_ViewGetHport, 1, kFlag, When::Always},
    {"view_get_surface_id", F_ViewGetSurfaceId, 1, kFlag, When::Always},
    {"view_set_camera", F_ViewSetCamera, 2, kFlag, When::Always},
    {"view_set_visible", F_ViewSetVisible, 2, kFlag, When::Always},
    {"view_set_xport", F_ViewSetXport, 2, kFlag, When::Always},
    {"view_set_yport", F_ViewSetYport, 2, kFlag, When::Always},
    {"view_set_wport", F_ViewSetWport, 2, kFlag, When::Always},
    {"view_set_hport", F_ViewSetHport, 2, kFlag, When::Always},
    {"view_set_surface_id", F_ViewSetSurfaceId, 2, kFlag, When::Always},
};
// 33 camera rows and 14 view rows, a getter and a setter for each of seven view variables. Adding
// or dropping a row stops the build until this number is changed with it.
static_assert(std::size(kCameraBuiltins) == 47, "the camera and view built-in family");

}  // namespace

// Kept outside the unnamed namespace so that other sources can call it; the handlers are reached
// only through the table.
void RegisterCameraFunctions() { Builtin_RegisterTable(kCameraBuiltins); }
