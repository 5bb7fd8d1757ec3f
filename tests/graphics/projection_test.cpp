// tests/graphics/projection_test.cpp: projection setters, the world-transform and matrix stacks and the
// surface table and target stack, on the recording device.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/shared_array.h"
#include "graphics/projection.h"
#include "graphics/surface.h"
#include "tests/core/builtin_call.h"
#include "tests/core/fatal_capture.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using builtin_test::Call;
using builtin_test::Real;

// The error report's capture, without its fixture.
struct Fatal : FatalCapture {
    using FatalCapture::Reset;
    using FatalCapture::TakeFatal;
};

// Gives every test the projection and matrix builtins, empty stacks, an identity world matrix and
// a fresh surface table, since these are shared by the whole program and would otherwise carry
// over from the test before.
class Projection : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // The registry is emptied before the three groups are registered, so the tests call just
        // these builtins.
        Builtin_FreeAll();
        Projection_RegisterBuiltins();
        Projection_RegisterMatrixBuiltins();
        Projection_RegisterMatrixStackBuiltins();
        TransformStack_Clear();
        MatrixStack_Clear();
        const Matrix4x4 identity = kMatrixIdentity;
        GR_D3D_SetMatrix(kMatrixWorld, &identity);
        Fatal::Reset();
        RunnerHeadless = true;
        // Surface ids start again at 0 after this, which the test of surface ids relies on.
        Surface_ResetAll();
    }
    void TearDown() override {
        Builtin_FreeAll();
        Fatal::Reset();
        GraphicsTest::TearDown();
    }
};

// A one-row array of 16 reals (owned by the caller's RValue).
RValue MatrixValue(const Matrix4x4& m) {
    double values[16];
    // Each float widens to double exactly, so the round trip through a script array loses nothing.
    for (int i = 0; i < 16; ++i) values[i] = m.m[i];
    RValue v;
    RValue_SetUndefined(&v);
    RValue_SetRealArray(&v, 16, values);
    return v;
}

// Takes over the value it is given and frees it, so a call's result can be passed in directly.
// Only the first row is read. Anything but an array gives an empty vector, so a caller that
// indexes the result must know the builtin returned one.
std::vector<double> Elements(RValue v) {
    std::vector<double> out;
    if (v.Kind() == kKindArray && v.arr && v.arr->rowCount > 0)
        for (int i = 0; i < v.arr->rows[0].length; ++i) out.push_back(v.arr->rows[0].elements[i].real);
    RValue_FreeIfNeeded(&v);
    return out;
}

// A call with one matrix argument, which is freed afterwards.
RValue CallWithMatrix(const char* name, const Matrix4x4& m) {
    // The array must outlive the call, so it is freed after the result is in hand. The result is
    // the caller's to free, which most easily happens through Elements.
    RValue arg = MatrixValue(m);
    RValue r = Call(name, {arg});
    RValue_FreeIfNeeded(&arg);
    return r;
}

double Num(const char* name, std::vector<RValue> args = {}) {
    RValue r = Call(name, std::move(args));
    // -999 marks a result that is not a number, so it can't be mistaken for the 0 or 1 that the
    // stack builtins return.
    const double d = r.Kind() == kKindNumber ? r.real : -999;
    RValue_FreeIfNeeded(&r);
    return d;
}

// Runs the point (1, 0, 0) through the current world matrix; element 0 is the new x, which shows
// scale and translation together.
std::vector<double> TransformedX1() { return Elements(Call("d3d_transform_vertex", {Real(1), Real(0), Real(0)})); }

TEST_F(Projection, OrthographicProjectionOfARoomRectangle) {
    Call("d3d_set_projection_ortho", {Real(0), Real(0), Real(640), Real(480), Real(0)});
    Matrix4x4 projection, view;
    GR_D3D_GetMatrix(kMatrixProjection, &projection);
    GR_D3D_GetMatrix(kMatrixView, &view);
    // The rectangle is scaled to clip space by 2 / 640 and 2 / 480, the height negated so that
    // room y runs downwards. The view then moves the rectangle's centre, (320, 240), to the origin
    // and pushes the room's plane to a depth of 16000.
    EXPECT_FLOAT_EQ(projection.m[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(projection.m[5], -2.0f / 480);
    EXPECT_FLOAT_EQ(view.m[12], -320);
    EXPECT_FLOAT_EQ(view.m[13], -240);
    EXPECT_FLOAT_EQ(view.m[14], 16000);
    EXPECT_FLOAT_EQ(view.m[15], 1);
    EXPECT_TRUE(GraphicsScriptOrtho);  // sprites stop culling
    // The flag follows the latest projection call, so the perspective setter must clear it again.
    Call("d3d_set_projection_perspective", {Real(0), Real(0), Real(640), Real(480), Real(0)});
    EXPECT_FALSE(GraphicsScriptOrtho);
}

// Each case runs its steps and checks one numeric outcome.
struct StackCase {
    const char* what;
    std::function<double()> run;
    double expected;
};

TEST_F(Projection, TransformAndMatrixStacks) {
    Matrix4x4 doubled = kMatrixIdentity;
    doubled.m[0] = 2;
    Matrix4x4 moved = kMatrixIdentity;
    moved.m[12] = 5;
    const StackCase cases[] = {
        {"scale then translate moves (1, 0, 0) to 12",
         [] {
             // The add calls act after what is already in the world matrix: 1 x 2 + 10 = 12 here,
             // and (1 + 10) x 2 = 22 in the next case.
             Call("d3d_transform_set_scaling", {Real(2), Real(2), Real(2)});
             Call("d3d_transform_add_translation", {Real(10), Real(0), Real(0)});
             return TransformedX1()[0];
         },
         12},
        {"translate then scale moves it to 22",
         [] {
             Call("d3d_transform_set_translation", {Real(10), Real(0), Real(0)});
             Call("d3d_transform_add_scaling", {Real(2), Real(2), Real(2)});
             return TransformedX1()[0];
         },
         22},
        {"51 pushes fit, the 52nd is refused",
         [] {
             // The early -1 keeps a push refused too soon from passing as the expected 0 of the
             // last one.
             for (int i = 0; i < 51; ++i)
                 if (Num("d3d_transform_stack_push") != 1) return -1.0;
             return Num("d3d_transform_stack_push");
         },
         0},
        {"top of an empty stack leaves the world alone",
         [] {
             Call("d3d_transform_set_translation", {Real(7), Real(0), Real(0)});
             const double r = Num("d3d_transform_stack_top");
             // Two results in one number: a return of 0 and an x of 1 + 7 give 8, while a return
             // of 1 would give 108.
             return r * 100 + TransformedX1()[0];
         },
         8},
        {"pop restores the pushed world",
         [] {
             // The world moves by 3 and is pushed, and the identity then replaces it. The pop has
             // to bring the move back for 1 + 3 = 4.
             Call("d3d_transform_set_translation", {Real(3), Real(0), Real(0)});
             Num("d3d_transform_stack_push");
             Call("d3d_transform_set_identity");
             Num("d3d_transform_stack_pop");
             return TransformedX1()[0];
         },
         4},
        {"matrix_stack_push(m) then top is m x previous top",
         [&] {
             CallWithMatrix("matrix_stack_set", moved);
             // Element 12 stays 5 and element 0 is 2, so 5 x 10 + 2 = 52. Multiplied the other way
             // round, the move would be doubled as well and the result would be 102.
             CallWithMatrix("matrix_stack_push", doubled);
             // doubled x moved: x' = 2x + 5
             return Elements(Call("matrix_stack_top"))[12] * 10 + Elements(Call("matrix_stack_top"))[0];
         },
         52},
        {"pop at index 0 resets entry 0 to the identity",
         [&] {
             CallWithMatrix("matrix_stack_set", doubled);
             Call("matrix_stack_pop");
             // The identity's 1 plus 10 for an empty stack is 11; had the doubled matrix survived
             // the pop, the sum would be 12.
             return Elements(Call("matrix_stack_top"))[0] + 10 * Num("matrix_stack_is_empty");
         },
         11},
        {"the 51st matrix push is refused (the stack starts at index 0)",
         [] {
             // Fifty pushes raise the index from 0 to 50. The next must leave it there, so this
             // stack takes one push fewer than the transform stack.
             for (int i = 0; i < 50; ++i) Call("matrix_stack_push");
             Call("matrix_stack_push");
             return double(MatrixStack_TopIndex());
         },
         50},
    };
    // Every case starts from empty stacks and an identity world, so the order of the table does
    // not matter.
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.what);
        TransformStack_Clear();
        MatrixStack_Clear();
        const Matrix4x4 identity = kMatrixIdentity;
        GR_D3D_SetMatrix(kMatrixWorld, &identity);
        EXPECT_DOUBLE_EQ(c.run(), c.expected);
        // Drops the error a refused push may have reported, so it does not reach the next case.
        Fatal::Reset();
    }
}

TEST_F(Projection, RefusedMatrixArgumentsReportTheirMessages) {
    // In the matrix_set case the type 0 is valid and the second argument is a plain number, so the
    // complaint is about the matrix and not the type.
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[] { Call("matrix_get", {Real(3)}); }, "Illegal matrix type"},
        {[] { Call("matrix_get", {Real(-1)}); }, "Illegal matrix type"},
        {[] { Call("matrix_set", {Real(0), Real(1)}); }, "Illegal matrix"},
        {[] { Call("matrix_build_projection_perspective", {Real(0), Real(1), Real(1), Real(10)}); },
         "matrix_build_projection_perspective() - can't have width or height of zero"},
        {[] {
             // Fifty of these pushes fit and the last one reports the error. The count holds
             // because the loop below clears the stack before each case.
             for (int i = 0; i < 51; ++i) Call("matrix_stack_push");
         },
         "matrix_stack_push() - stack is full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        MatrixStack_Clear();
        c.call();
        EXPECT_EQ(Fatal::TakeFatal(), c.message);
    }
}

TEST_F(Projection, SurfaceIdsAreNeverReusedAndEverySetNeedsItsReset) {
    const int32_t a = Surface_Create(16, 16, -1), b = Surface_Create(8, 8, -1);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    Surface_Free(a, false);
    EXPECT_FALSE(Surface_Exists(a));
    EXPECT_EQ(Surface_GetWidth(a), -1);
    // Ids keep counting up, so a script that still holds a freed id can't reach a newer surface
    // through it.
    EXPECT_EQ(Surface_Create(4, 4, -1), 2);  // not 0 again
    EXPECT_FALSE(Surface_Exists(a));

    ASSERT_TRUE(Start_Frame());
    EXPECT_TRUE(Surface_SetTarget(0, b));
    EXPECT_EQ(GraphicsView.viewportWidth, 8);
    EXPECT_TRUE(Surface_SetTarget(0, b));  // already bound: a frame all the same
    // Binding the same surface twice makes two entries, so each successful set needs a reset of
    // its own. The first reset below takes the depth from 2 to 1 and leaves b bound.
    EXPECT_EQ(Surface_StackDepth(), 2);
    EXPECT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_StackDepth(), 1);
    // Freeing the bound surface resets the target first.
    Surface_Free(b, false);
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(Surface_BoundTarget(), -1);
    EXPECT_FALSE(Surface_ResetTarget());  // an empty stack
    EXPECT_FALSE(Surface_SetTarget(0, b));
    ASSERT_TRUE(End_Frame(false));
}

TEST_F(Projection, TheApplicationSurfaceIsFreedOnlyWhenForced) {
    ApplicationSurface.id = Surface_Create(32, 16, -1);
    ASSERT_GE(ApplicationSurface.id, 0);
    // Without the force flag the call leaves the application surface in place; other surfaces are
    // freed by the same call.
    Surface_Free(ApplicationSurface.id, false);
    EXPECT_TRUE(Surface_Exists(ApplicationSurface.id));
    // The resize keeps the id, so ApplicationSurface.id stays valid and the forced free below
    // still finds the surface.
    EXPECT_TRUE(Surface_Resize(ApplicationSurface.id, 20, 10));
    EXPECT_EQ(Surface_GetWidth(ApplicationSurface.id), 20);
    Surface_Free(ApplicationSurface.id, true);
    EXPECT_FALSE(Surface_Exists(ApplicationSurface.id));
}

}  // namespace
