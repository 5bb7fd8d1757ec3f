// tests/room/camera_builtins_test.cpp: the camera_* and view_* built-ins called by name: counts and their messages, defaults, matrices, and the current room's views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "room/room_table.h"
#include "tests/core/builtin_call.h"

namespace {

using builtin_test::Call;
using builtin_test::CallReal;
using builtin_test::Real;

// A one-row array of n reals 0, 1, 2, ...; the caller frees it.
RValue Array(int n) {
    std::vector<double> values(static_cast<size_t>(n));
    // Each element holds its own index, so a value read back also tells which position it came
    // from.
    for (int i = 0; i < n; ++i) values[size_t(i)] = i;
    RValue v;
    v.flags = 0;
    RValue_SetRealArray(&v, n, values.data());
    return v;
}

// Gives each test an empty camera manager, a registry filled by the camera family and a fresh
// current room. Since the manager starts empty, the first camera a test creates has id 0, and
// several tests use that number directly.
class CameraBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        RunnerHeadless = true;
        Error_ResetState();
        Builtin_FreeAll();
        RegisterCameraFunctions();
        CameraManager.Reset();
        // The default camera's id is a global of its own, so it is set back here as well as the
        // manager.
        DefaultCameraId = -1;
        room = new CRoom();
        Runner_SetCurrentRoom(room);
    }
    void TearDown() override {
        // The current room is cleared before the delete, so the runner is not left pointing at
        // freed memory.
        Runner_SetCurrentRoom(nullptr);
        delete room;
        CameraManager.Reset();
        DefaultCameraId = -1;
        Builtin_FreeAll();
        Error_ResetState();
    }

    // The 16 reals of a matrix getter.
    static std::vector<double> CallMatrix(const char* name, int32_t camera) {
        RValue r = Call(name, {Real(camera)});
        std::vector<double> m;
        // Any result that is not a one-row array gives an empty vector, which the callers' size
        // checks catch before they index it.
        if (r.Kind() == kKindArray && r.arr && r.arr->rowCount == 1) {
            for (int i = 0; i < r.arr->rows[0].length; ++i) m.push_back(r.arr->rows[0].elements[i].real);
        }
        RValue_Free(&r);
        return m;
    }
    // Takes the text of the last error and clears the state, so each call sees only errors raised
    // since the previous one. The text is copied before the reset, and an empty string means there
    // was no error.
    static std::string LastError() {
        std::string text = ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : "";
        Error_ResetState();
        return text;
    }

    CRoom* room = nullptr;
};

TEST_F(CameraBuiltins, WrongCountsLeaveMinusOneAndSayWhich) {
    const int32_t id = int32_t(CallReal("camera_create"));
    struct Case {
        const char* name;
        int argc;
        const char* message;
    };
    const Case kCases[] = {
        {"camera_create", 1, "camera_create() - doesn't take any arguments"},
        {"camera_create_view", 3, "camera_create_view() - must have at least 4 arguments"},
        {"camera_apply", 0, "camera_apply() - wrong number of arguments"},
        {"camera_destroy", 2, "camera_destroy() - wrong number of arguments"},
        {"camera_set_view_mat", 1, "camera_set_view_mat() - wrong number of arguments"},
        {"camera_set_view_angle", 3, "camera_set_view_angle() - wrong number of arguments"},
        {"camera_set_view_pos", 2, "camera_set_view_pos() - wrong number of arguments"},
        {"camera_set_view_border", 4, "camera_set_view_border() - wrong number of arguments"},
        {"camera_get_view_x", 2, "camera_get_view_x() - wrong number of arguments"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The first argument names the camera; the rest would be valid values.
        std::vector<RValue> args(size_t(c.argc), Real(7));
        // With a camera that exists and plausible values after it, the number of arguments is the
        // only thing wrong with the call.
        if (c.argc > 0) args[0] = Real(id);
        EXPECT_EQ(CallReal(c.name, args), -1);
        EXPECT_EQ(LastError(), c.message);
    }
    // The count would be 0 if the destroy call with two arguments had worked, and above 1 if a
    // create call had. In the same way viewX would be 7 if camera_set_view_pos had used its second
    // argument.
    EXPECT_EQ(CameraManager.Count(), 1);  // nothing was created or destroyed
    EXPECT_EQ(CameraManager.GetCamera(id)->viewX, 0);
}

TEST_F(CameraBuiltins, CreateViewWithFourArgumentsTakesTheDefaults) {
    const RValue id = Real(CallReal("camera_create_view", {Real(10), Real(20), Real(320), Real(200)}));
    EXPECT_EQ(id.real, 0);
    struct Case {
        const char* getter;
        double value;
    };
    // What was not passed reads 0 for the angle and borders, and -1 for the target, speeds and
    // scripts.
    const Case kCases[] = {{"camera_get_view_x", 10},        {"camera_get_view_width", 320},
                           {"camera_get_view_angle", 0},     {"camera_get_view_target", -1},
                           {"camera_get_view_speed_x", -1},  {"camera_get_view_speed_y", -1},
                           {"camera_get_view_border_x", 0},  {"camera_get_view_border_y", 0},
                           {"camera_get_update_script", -1}, {"camera_get_end_script", -1}};
    for (const Case& c : kCases) EXPECT_EQ(CallReal(c.getter, {id}), c.value) << c.getter;
    const std::vector<double> projection = CallMatrix("camera_get_proj_mat", 0);
    ASSERT_EQ(projection.size(), 16u);
    // A perspective projection has a nonzero value in this element, because it makes w depend on
    // depth. The horizontal scale of the orthographic one is 2 / width, here 2 / 320 = 0.00625.
    EXPECT_EQ(projection[11], 0);  // orthographic
    EXPECT_FLOAT_EQ(float(projection[0]), 2.0f / 320);

    // All ten: a target, speeds and borders as given.
    const double full = CallReal("camera_create_view", {Real(0), Real(0), Real(100), Real(100), Real(45), Real(100007),
                                                        Real(3), Real(4), Real(5), Real(6)});
    // No instance with this id exists in the test: the id is stored and read back as it is.
    EXPECT_EQ(CallReal("camera_get_view_target", {Real(full)}), 100007);
    EXPECT_EQ(CallReal("camera_get_view_border_y", {Real(full)}), 6);
    EXPECT_EQ(CallReal("camera_get_view_angle", {Real(full)}), 45);
}

TEST_F(CameraBuiltins, ViewMatrixIsStaleUntilTheCameraIsApplied) {
    const RValue id = Real(CallReal("camera_create_view", {Real(0), Real(0), Real(100), Real(100)}));
    const std::vector<double> before = CallMatrix("camera_get_view_mat", 0);
    // The setter changes the stored position at once but leaves the matrix alone, and camera_apply
    // then rebuilds it. The view of 100 by 100 at (50, 60) has its centre at (100, 110), so the
    // matrix moves the world by -100 and -110 in elements 12 and 13.
    Call("camera_set_view_pos", {id, Real(50), Real(60)});
    EXPECT_EQ(CallReal("camera_get_view_x", {id}), 50);
    EXPECT_EQ(CallMatrix("camera_get_view_mat", 0), before);
    Call("camera_apply", {id});
    const std::vector<double> after = CallMatrix("camera_get_view_mat", 0);
    ASSERT_EQ(after.size(), 16u);
    EXPECT_NEAR(after[12], -100, 1e-3);  // the eye moved to the new centre (100, 110)
    EXPECT_NEAR(after[13], -110, 1e-3);
}

TEST_F(CameraBuiltins, MatrixSettersCheckTheArray) {
    const RValue id = Real(CallReal("camera_create"));
    for (const char* name : {"camera_set_view_mat", "camera_set_proj_mat"}) {
        SCOPED_TRACE(name);
        // Makes the camera 2D again for each setter, since the previous pass left it otherwise.
        // Is2D then shows whether a refused call has written something.
        CameraManager.GetCamera(0)->BuildOrtho(0, 0);
        // A plain real where the array should be.
        EXPECT_EQ(CallReal(name, {id, Real(3)}), -1);
        EXPECT_NE(LastError().find(std::string(name) + "() - array invalid (has it been created properly?)"),
                  std::string::npos);
        // One element short of the 16 that a matrix needs.
        RValue shortArray = Array(15);
        Call(name, {id, shortArray});
        EXPECT_NE(LastError().find(std::string(name) + "() - must be 16 entries in array"), std::string::npos);
        RValue_Free(&shortArray);
        EXPECT_TRUE(CameraManager.GetCamera(0)->Is2D());  // unchanged

        RValue good = Array(16);
        Call(name, {id, good});
        RValue_Free(&good);
        EXPECT_EQ(LastError(), "");
        // Picks the getter that belongs to the setter. The std::string makes this compare the
        // characters and not two pointers.
        const std::vector<double> back =
            CallMatrix(name == std::string("camera_set_view_mat") ? "camera_get_view_mat" : "camera_get_proj_mat", 0);
        ASSERT_EQ(back.size(), 16u);
        EXPECT_EQ(back[15], 15);
        // Setting a matrix by hand ends the camera's 2D state, for the view matrix as well as the
        // projection.
        EXPECT_FALSE(CameraManager.GetCamera(0)->Is2D());
        // An unknown camera is not written, and the array is not looked at.
        EXPECT_EQ(CallReal(name, {Real(99), Real(3)}), -1);
        EXPECT_EQ(LastError(), "");
    }
}

TEST_F(CameraBuiltins, ActiveAndDefaultCameras) {
    const int32_t id = int32_t(CallReal("camera_create"));
    CameraManager.SetActiveCamera(id);
    EXPECT_EQ(CallReal("camera_get_active"), id);
    // Destroying the active camera must also clear the active id, or it would go on naming a
    // camera that is gone.
    Call("camera_destroy", {Real(id)});
    EXPECT_EQ(CallReal("camera_get_active"), -1);

    EXPECT_EQ(CallReal("camera_get_default"), -1);
    Camera_CreateDefault();
    // A second camera, so that the default can be told apart from the one created last.
    const int32_t other = int32_t(CallReal("camera_create"));
    EXPECT_EQ(CallReal("camera_get_default"), DefaultCameraId);
    const int32_t before = DefaultCameraId;
    // An id without a camera is ignored and the old default stays. The setter returns undefined
    // whether or not it changes anything.
    RValue r = Call("camera_set_default", {Real(99)});
    EXPECT_EQ(r.Kind(), kKindUndefined);
    EXPECT_EQ(DefaultCameraId, before);
    Call("camera_set_default", {Real(other)});
    EXPECT_EQ(DefaultCameraId, other);
    Call("camera_set_default");  // no argument: nothing is read
    EXPECT_EQ(DefaultCameraId, other);
}

TEST_F(CameraBuiltins, UnknownCamerasReadMinusOneAndChangeNothing) {
    // The only camera has id 0, so 5 names none in the calls below.
    CallReal("camera_create");
    for (const char* getter : {"camera_get_view_x", "camera_get_begin_script", "camera_apply", "camera_destroy"}) {
        EXPECT_EQ(CallReal(getter, {Real(5)}), -1) << getter;
    }
    EXPECT_EQ(CallReal("camera_set_view_size", {Real(5), Real(1), Real(2)}), -1);
    EXPECT_EQ(CallReal("camera_get_view_mat", {Real(5)}), -1);
    // The camera that does exist survived the destroy call for id 5.
    EXPECT_EQ(CameraManager.Count(), 1);
    // Unlike a wrong number of arguments, an unknown camera is answered with -1 alone and no
    // message.
    EXPECT_EQ(LastError(), "");
}

TEST_F(CameraBuiltins, ViewsOfTheCurrentRoom) {
    // Two different values, so that reading view 2 and falling back to view 0 cannot be confused.
    room->views[0].portX = 11;
    room->views[2].portX = 22;
    EXPECT_EQ(CallReal("view_get_xport", {Real(2)}), 22);
    EXPECT_EQ(CallReal("view_get_xport", {Real(9)}), 11);  // outside 0 .. 7: view 0
    EXPECT_EQ(CallReal("view_get_xport", {Real(-1)}), 11);

    struct Case {
        const char* setter;
        const char* getter;
        double value, read;
    };
    // Visibility is true only above 0.5, so 0.5 itself reads 0 and 0.6 reads 1. Port values are
    // rounded to the nearest whole number with halves going to the even one: 2.5 gives 2, 3.5
    // gives 4 and -1.6 gives -2.
    const Case kCases[] = {
        {"view_set_visible", "view_get_visible", 0.4, 0},  {"view_set_visible", "view_get_visible", 0.6, 1},
        {"view_set_visible", "view_get_visible", 0.5, 0},  {"view_set_visible", "view_get_visible", 1.5, 1},
        {"view_set_wport", "view_get_wport", 2.5, 2},      {"view_set_wport", "view_get_wport", 3.5, 4},
        {"view_set_hport", "view_get_hport", -1.6, -2},    {"view_set_yport", "view_get_yport", 7, 7},
        {"view_set_surface_id", "view_get_surface_id", 4, 4}, {"view_set_camera", "view_get_camera", 12, 12},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.setter) + " " + std::to_string(c.value));
        // View 1 is used because the checks above left it alone.
        RValue r = Call(c.setter, {Real(1), Real(c.value)});
        EXPECT_EQ(r.Kind(), kKindUndefined);
        EXPECT_EQ(CallReal(c.getter, {Real(1)}), c.read);
    }
    // The value lands in the room's own view. No camera 12 exists here, so the id is stored
    // without being looked up.
    EXPECT_EQ(room->views[1].cameraId, 12);

    // Too few arguments, or no room, read and write nothing.
    EXPECT_EQ(Call("view_get_xport").Kind(), kKindUndefined);
    // The value is missing, so view 0 must keep the 11 it was given at the start.
    Call("view_set_xport", {Real(0)});
    EXPECT_EQ(room->views[0].portX, 11);
    // The getter now has its argument but no room to read from, and must answer undefined.
    Runner_SetCurrentRoom(nullptr);
    EXPECT_EQ(Call("view_get_xport", {Real(0)}).Kind(), kKindUndefined);
    Runner_SetCurrentRoom(room);
}

}  // namespace
