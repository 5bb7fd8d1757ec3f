// tests/graphics/gr_d3d_view_test.cpp: the view region and culling rectangle, the drawing size, and
// the five matrices as scripts see them and as the device gets them.
#include <algorithm>
#include <cstring>

#include "tests/graphics/graphics_fixture.h"

namespace {
using View = GraphicsTest;

// The offsets go into elements 12 to 14, the last row, because points are multiplied as rows here:
// Project adds m[12] to x and m[13] to y.
Matrix4x4 Translation(float x, float y, float z) {
    Matrix4x4 m = kMatrixIdentity;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// (x, y) through a matrix, in clip space after the divide by w.
void Project(const float* m, float x, float y, float* outX, float* outY) {
    // z is taken as 0, so elements 8 to 11 drop out of the sums. The caller has to pass a matrix
    // that gives a w other than 0.
    const float w = x * m[3] + y * m[7] + m[15];
    *outX = (x * m[0] + y * m[4] + m[12]) / w;
    *outY = (x * m[1] + y * m[5] + m[13]) / w;
}

// With no rotation, right and bottom are position plus size, 10 + 100 = 110, and a fraction rounds
// outward: -10.5 + 20 = 9.5 gives 10. A view at 10, 20 starts its region one pixel early, at 9,
// 19, while one at 0, 0 starts at 0.
TEST_F(View, TheRegionCoversEveryPixelTheViewTouches) {
    struct Case {
        float x, y, w, h, angle;
        GrRect region;
    };
    // For the turned views the bounds are taken about the centre and cut toward zero. 200 x 100 at
    // -30 degrees has a half width of 100 cos 30 + 50 sin 30 = 111.6 about x = 100, so -11.6 to
    // 211.6 becomes -11 to 211.
    const Case cases[] = {
        {10, 20, 100, 50, 0, {9, 19, 110, 70}},
        {-10.5f, -3, 20, 6, 0, {-11, -3, 10, 3}},
        {0, 0, 640, 480, 0.0005f, {0, 0, 640, 480}},  // below a thousandth of a degree: unrotated
        {0, 0, 100, 100, 45, {-20, -20, 120, 120}},   // the centred bounds of the turned view
        {0, 0, 200, 100, -30, {-11, -43, 211, 143}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        GR_SetViewRegion(c.x, c.y, c.w, c.h, c.angle);
        const GrRect& r = GraphicsView.region;
        EXPECT_EQ(r.left, c.region.left);
        EXPECT_EQ(r.top, c.region.top);
        EXPECT_EQ(r.right, c.region.right);
        EXPECT_EQ(r.bottom, c.region.bottom);
    }
}

TEST_F(View, TheCullRectangleIsTheRegionInTheWorldsFrameAndFollowsOnlyWhenStale) {
    GR_SetViewProjection(0, 0, 640, 480, 0);
    // GR_UpdateCullRect recomputes when the rectangle is marked stale, so the mark has to come
    // first.
    GR_InvalidateCullRect();
    GR_UpdateCullRect();
    EXPECT_EQ(GraphicsView.cull.right, 640);

    struct Case {
        Matrix4x4 world;
        GrRect cull;
    };
    Matrix4x4 scale = kMatrixIdentity;
    scale.m[0] = scale.m[5] = 2.0f;
    // The expected rectangle is the 640 x 480 region taken back through the world matrix. A shift
    // of 100, 50 gives 0 - 100 = -100 and 480 - 50 = 430, and a scale of 2 gives 640 / 2 = 320.
    const Case cases[] = {
        {Translation(100, 50, 0), {-100, -50, 540, 430}},
        {scale, {0, 0, 320, 240}},
        {kMatrixIdentity, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        // This must be a copy, since the update below writes over the global. The right edge runs
        // 640, 540, 320, 640 through the cases, so each case changes it and an early recalculation
        // would show.
        const GrRect before = GraphicsView.cull;
        GR_D3D_SetMatrix(kMatrixWorld, &c.world);
        GR_UpdateCullRect();
        EXPECT_EQ(GraphicsView.cull.right, before.right) << "setting the world matrix does not make it stale";
        GR_InvalidateCullRect();
        GR_UpdateCullRect();
        EXPECT_EQ(GraphicsView.cull.left, c.cull.left);
        EXPECT_EQ(GraphicsView.cull.top, c.cull.top);
        EXPECT_EQ(GraphicsView.cull.right, c.cull.right);
        EXPECT_EQ(GraphicsView.cull.bottom, c.cull.bottom);
    }
}

TEST_F(View, TheDeviceGetsTheProjectionWithoutTheHalfPixelScriptsSee) {
    GR_D3D_SetViewport(0, 0, 640, 480);
    // Drops the viewport call, so that the list holds just what GR_SetViewProjection sends.
    Calls().clear();
    GR_SetViewProjection(0, 0, 640, 480, 0);
    const std::vector<std::string> sent = CallsStartingWith("SetTransform");
    ASSERT_EQ(sent.size(), 2u);
    // rfind with position 0 matches at the start of the line only, and the trailing space keeps a
    // longer number from passing as 2.
    EXPECT_EQ(sent[0].rfind("SetTransform 2 ", 0), 0u);
    EXPECT_EQ(sent[1].rfind("SetTransform 3 ", 0), 0u);

    Matrix4x4 ortho, deviceProjection, stored, deviceView, view;
    Matrix_BuildOrtho(&ortho, 640, -480, 1, 32000);
    Inner()->GetTransform(GpuTransform::Projection, deviceProjection.m);
    // A comparison of bytes: the device must get exactly what Matrix_BuildOrtho makes, without
    // even a rounding difference.
    EXPECT_EQ(std::memcmp(&deviceProjection, &ortho, sizeof ortho), 0);
    GR_D3D_GetMatrix(kMatrixProjection, &stored);
    // Clip space is 2 units wide over 640 pixels, so half a pixel is 1 / 640. It goes left in x
    // and, as clip space has y up, upward in y.
    EXPECT_FLOAT_EQ(stored.m[12], -1.0f / 640);
    EXPECT_FLOAT_EQ(stored.m[13], 1.0f / 480);
    EXPECT_EQ(GraphicsView.primitiveOffsetX, 1.0f);

    // The room's corners land on the corners of clip space, y up, on the device.
    Inner()->GetTransform(GpuTransform::View, deviceView.m);
    GR_D3D_GetMatrix(kMatrixView, &view);
    EXPECT_EQ(std::memcmp(&deviceView, &view, sizeof view), 0);
    Matrix4x4 viewProjection;
    // View comes before projection in the product, to suit the row order that Project uses.
    Matrix_Multiply(&viewProjection, &deviceView, &deviceProjection);
    float cx, cy;
    Project(viewProjection.m, 0, 0, &cx, &cy);
    EXPECT_NEAR(cx, -1.0f, 1e-5f);
    EXPECT_NEAR(cy, 1.0f, 1e-5f);
    Project(viewProjection.m, 640, 480, &cx, &cy);
    EXPECT_NEAR(cx, 1.0f, 1e-5f);
    EXPECT_NEAR(cy, -1.0f, 1e-5f);

    // The derived matrices use the stored ones: world x view, then x projection.
    const Matrix4x4 world = Translation(5, 6, 0);
    GR_D3D_SetMatrix(kMatrixWorld, &world);
    Matrix4x4 expectedWorldView, expectedAll, worldView, all;
    Matrix_Multiply(&expectedWorldView, &world, &view);
    // Uses the stored projection, which still has the half pixel, and not the device's. The
    // derived matrices that scripts read therefore include the offset.
    Matrix_Multiply(&expectedAll, &expectedWorldView, &stored);
    GR_D3D_GetMatrix(kMatrixWorldView, &worldView);
    GR_D3D_GetMatrix(kMatrixWorldViewProjection, &all);
    EXPECT_EQ(std::memcmp(&worldView, &expectedWorldView, sizeof all), 0);
    EXPECT_EQ(std::memcmp(&all, &expectedAll, sizeof all), 0);

    // With the offset off the two forms agree; a derived matrix cannot be set.
    GraphicsView.halfPixel = false;
    GR_D3D_SetMatrix(kMatrixProjection, &ortho);
    GR_D3D_GetMatrix(kMatrixProjection, &stored);
    EXPECT_EQ(std::memcmp(&stored, &ortho, sizeof ortho), 0);
    // The list is emptied so that a refused set shows as no device call at all.
    Calls().clear();
    GR_D3D_SetMatrix(kMatrixWorldView, &world);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(View, ThePerspectiveViewOf3DModeLooksFromTheViewsWidthAway) {
    Graphics3DMode = true;
    GR_SetViewProjection(0, 0, 640, 480, 0);
    // Put back at once: GraphicsTest_ResetState does not touch this flag, so it would carry over
    // into later tests.
    Graphics3DMode = false;
    EXPECT_EQ(GraphicsView.projectionKind, 0);
    Matrix4x4 view;
    GR_D3D_GetMatrix(kMatrixView, &view);
    EXPECT_FLOAT_EQ(view.m[14], 640.0f);  // eye at z = -width
    Matrix4x4 projection;
    Inner()->GetTransform(GpuTransform::Projection, projection.m);
    // h / w is 480 / 640 = 0.75, and with the near plane at 1 the element is 2 * 1 / 0.75.
    EXPECT_FLOAT_EQ(projection.m[5], 2.0f / 0.75f);  // perspective(1, h / w, 1, 32000)
}

TEST_F(View, TheDrawingSizeStaysOnTheScreenAndChangesOnlyWhenItDiffers) {
    GR_SetDisplaySize(320, 200);
    // Calls() returns a reference to one list, so the iterators from the separate calls belong
    // together.
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "SetViewport 0 0 320 200 0 1"), Calls().end());
    EXPECT_EQ(GraphicsView.viewWidth, 320.0f);

    GR_SetDisplaySize(5000, 4000);  // the null device's screen is 640 x 480
    int width, height;
    GR_GetDisplaySize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    Calls().clear();
    // 700 x 500 is also held to 640 x 480, which is already the drawing size, so nothing goes to
    // the device.
    GR_SetDisplaySize(700, 500);
    EXPECT_TRUE(Calls().empty());
}
}  // namespace
