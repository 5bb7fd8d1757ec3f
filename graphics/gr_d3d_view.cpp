// graphics/gr_d3d_view.cpp: viewport and drawing size, the view projection of the 2D view path, the
// view region and culling rectangle, and the five device matrices.
#include <algorithm>
#include <cmath>

#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/render_state.h"
#include "graphics/window_state.h"
#include "host/window/window.h"

// Holds the view state and turns a 2D view rectangle into device matrices. GR_SetViewProjection
// records the view, derives its region and builds the view and projection matrices; these pass
// through GR_D3D_SetMatrix, which may add the half-pixel shift, to GR_D3D_StoreMatrix, which
// updates the products, the device and the current shader. The viewport has to be set before the
// projection, because the shift is computed from its size. The culling rectangle is worked out on
// demand from the region and the world matrix, once it has been marked stale.
GraphicsViewData GraphicsView;

namespace {
constexpr float kViewNear = 1.0f, kViewFar = 32000.0f;
constexpr float kOrthoEyeDistance = -16000.0f;  // halfway into the depth range
// Indexed directly by matrix index, so the order must match kMatrixView, kMatrixProjection and
// kMatrixWorld.
constexpr GpuTransform kDeviceTransforms[3] = {GpuTransform::View, GpuTransform::Projection, GpuTransform::World};
}  // namespace

// Changes the device only; GR_D3D_SetViewport also records the numbers that the half-pixel shift
// reads.
void Graphics_SetViewport(int x, int y, int width, int height) {
    if (!ActiveGpuDevice) return;
    ActiveGpuDevice->SetViewport(GpuViewport{x, y, width, height, 0.0f, 1.0f});
}

void GR_D3D_SetViewport(int x, int y, int width, int height) {
    // Geometry already batched belongs to the old viewport.
    GraphicsFlush();
    GraphicsView.viewportX = x;
    GraphicsView.viewportY = y;
    GraphicsView.viewportWidth = width;
    GraphicsView.viewportHeight = height;
    Graphics_SetViewport(x, y, width, height);
}

void GR_SetDisplaySize(int width, int height) {
    int screenWidth, screenHeight;
    GR_D3D_GetScreenSize(&screenWidth, &screenHeight);
    // A size larger than the screen is cut to it before the comparison, so repeated oversized
    // requests end at the early return.
    width = std::min(width, screenWidth);
    height = std::min(height, screenHeight);
    if (width == GraphicsDevice.drawWidth && height == GraphicsDevice.drawHeight) return;
    GraphicsDevice.drawWidth = width;
    GraphicsDevice.drawHeight = height;
    // Without a device the size is still recorded, but no viewport or projection is set.
    if (!ActiveGpuDevice) return;
    // Comes before the projection, whose half-pixel shift divides by the new viewport size.
    GR_D3D_SetViewport(0, 0, width, height);
    GR_SetViewProjection(0, 0, float(width), float(height), 0);
}

void GR_GetDisplaySize(int* width, int* height) {
    *width = GraphicsDevice.drawWidth;
    *height = GraphicsDevice.drawHeight;
}

void GR_ApplyPendingWindowSize() {
    WindowStateData& w = Window_State;
    // A requestedWidth of -1 means no size is pending.
    if (w.fullScreen || w.requestedWidth == -1 || !w.window) return;
    // The request made to fit the screen with the window's frame, the window kept where it is as far
    // as it stays on the screen; the pending size becomes the size the window takes.
    HostClientRect place;
    if (HostWindow_FitClientRect(w.window, w.requestedWidth, w.requestedHeight, (GraphicsDevice.infoFlags & kInfoFlag10) != 0,
                                 true, &place)) {
        w.requestedWidth = place.width;
        w.requestedHeight = place.height;
    } else {
        // When no fit is made, the window keeps its position and the requested size is used
        // unchanged.
        HostWindow_GetPosition(w.window, &place.x, &place.y);
    }
    HostWindow_SetClientRect(w.window, place.x, place.y, w.requestedWidth, w.requestedHeight);
    GR_SetDisplaySize(w.requestedWidth, w.requestedHeight);
}

void GR_SetViewProjection(float x, float y, float width, float height, float angle) {
    GraphicsViewData& v = GraphicsView;
    v.viewX = x;
    v.viewY = y;
    v.viewWidth = width;
    v.viewHeight = height;
    v.viewAngle = angle;
    GR_SetViewRegion(x, y, width, height, angle);

    const float a = -angle * kDegreesToRadians;
    const float centreX = x + width / 2, centreY = y + height / 2;
    // At angle 0 up is (0, 1, 0); at 90 degrees it is about (-1, 0, 0).
    const Vector3 up = {float(std::sin(double(a))), float(std::cos(double(a))), 0.0f};
    const Vector3 target = {centreX, centreY, 0.0f};
    Matrix4x4 view, projection;
    v.zNear = kViewNear;
    v.zFar = kViewFar;
    if (Graphics3DMode && DrawState.perspective) {
        // The near plane at distance 1 is 1 wide and height / width high, so at distance width the
        // plane z = 0 shows exactly width by height. A 640 by 480 view has a near plane of 1 by
        // 0.75 and an eye 640 away.
        const Vector3 eye = {centreX, centreY, -width};
        Matrix_BuildLookAt(&view, &eye, &target, &up);
        v.projectionKind = 0;
        Matrix_BuildPerspective(&projection, 1.0f, height / width, kViewNear, kViewFar);
    } else {
        const Vector3 eye = {centreX, centreY, kOrthoEyeDistance};
        Matrix_BuildLookAt(&view, &eye, &target, &up);
        v.projectionKind = 1;
        // A negative height turns y downwards, as 2D rooms count it.
        Matrix_BuildOrtho(&projection, width, Graphics3DMode ? height : -height, kViewNear, kViewFar);
    }
    GR_D3D_SetMatrix(kMatrixView, &view);
    GR_D3D_SetMatrix(kMatrixProjection, &projection);
}

void GR_SetViewRegion(float x, float y, float width, float height, float angle) {
    GrRect& r = GraphicsView.region;
    if (std::fabs(angle) < 0.001f) {
        // Widened by just under a pixel on each side, so partly covered pixels count.
        r.left = int(double(x) - 0.999);
        r.top = int(double(y) - 0.999);
        // The casts drop the fraction: x 10.5 with width 640 gives left 9 from 9.501 and right 651
        // from 651.499.
        r.right = int(double(x) + width + 0.999);
        r.bottom = int(double(y) + height + 0.999);
        return;
    }
    const float a = angle * kDegreesToRadians;
    // Absolute values keep the bounds positive in every quadrant.
    const double s = std::fabs(std::sin(double(a))), c = std::fabs(std::cos(double(a)));
    // The box around the turned view, sharing its centre. A 640 by 480 view at the origin turned
    // by 90 degrees becomes 480 by 640, spanning about 80 to 560 across and -80 to 560 down.
    const double boundsWidth = c * width + s * height, boundsHeight = s * width + c * height;
    r.left = int(x + (width - boundsWidth) / 2);
    r.top = int(y + (height - boundsHeight) / 2);
    r.right = int(x + (width + boundsWidth) / 2);
    r.bottom = int(y + (height + boundsHeight) / 2);
}

// Storing a matrix does not mark the rectangle stale, so code that changes the world matrix has to
// call this as well.
void GR_InvalidateCullRect() { GraphicsView.cullStale = true; }

void GR_UpdateCullRect() {
    GraphicsViewData& v = GraphicsView;
    if (!v.cullStale) return;
    // A copy, because the inversion works in place. The inverse takes the region back into the
    // coordinates vertices have before the world matrix: with a world scale of 2, a right edge of
    // 640 becomes 320.
    Matrix4x4 toWorld = v.matrices[kMatrixWorld];
    Matrix_Invert(&toWorld);
    const float* m = toWorld.m;
    const GrRect& r = v.region;
    const double corners[4][2] = {{double(r.left), double(r.top)}, {double(r.right), double(r.top)},
                                  {double(r.right), double(r.bottom)}, {double(r.left), double(r.bottom)}};
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i][0], y = corners[i][1];
        const int cx = int(x * m[0] + y * m[4] + m[12]);
        const int cy = int(x * m[1] + y * m[5] + m[13]);
        // The first corner seeds the rectangle, so nothing of the old one survives; the others
        // only widen it.
        if (i == 0) v.cull = {cx, cy, cx, cy};
        v.cull.left = std::min(v.cull.left, cx);
        v.cull.top = std::min(v.cull.top, cy);
        v.cull.right = std::max(v.cull.right, cx);
        v.cull.bottom = std::max(v.cull.bottom, cy);
    }
    v.cullStale = false;
}

void GR_D3D_SetMatrix(int index, const Matrix4x4* matrix) {
    // Only view, projection and world can be set; the products are derived in GR_D3D_StoreMatrix.
    if (!ActiveGpuDevice || index < kMatrixView || index > kMatrixWorld) return;
    GraphicsViewData& v = GraphicsView;
    Matrix4x4 stored = *matrix;
    if (index == kMatrixProjection && v.halfPixel) {
        v.primitiveOffsetX = v.primitiveOffsetY = 1.0f;
        // Half a pixel left and up in clip space, where Direct3D put pixel centres; a zero-sized
        // viewport has no pixels to shift.
        if (v.viewportWidth > 0) stored.m[12] = float(double(stored.m[12]) - 1.0 / v.viewportWidth);
        // Clip space is 2 units high, so with 480 rows a pixel is 2/480 and half of one is 1/480.
        // Adding moves up because clip y points up.
        if (v.viewportHeight > 0) stored.m[13] = float(double(stored.m[13]) + 1.0 / v.viewportHeight);
    }
    // Only the stored copy has the shift; the device receives the caller's matrix.
    GR_D3D_StoreMatrix(index, &stored, matrix);
}

void GR_D3D_StoreMatrix(int index, const Matrix4x4* stored, const Matrix4x4* device) {
    if (!ActiveGpuDevice || index < kMatrixView || index > kMatrixWorld) return;
    // Batched vertices must be drawn with the matrices they were batched under.
    GraphicsFlush();
    GraphicsViewData& v = GraphicsView;
    v.matrices[index] = *stored;
    if (index == kMatrixProjection) v.deviceProjection = *device;
    // World times view is what the last store made of the two unless one of them changed.
    if (index != kMatrixProjection)
        Matrix_Multiply(&v.matrices[kMatrixWorldView], &v.matrices[kMatrixWorld], &v.matrices[kMatrixView]);
    // Uses the stored projection, shift included, unlike the product handed to shaders below.
    Matrix_Multiply(&v.matrices[kMatrixWorldViewProjection], &v.matrices[kMatrixWorldView],
                    &v.matrices[kMatrixProjection]);
    ActiveGpuDevice->SetTransform(kDeviceTransforms[index], device->m);
    if (index == kMatrixProjection) GR_UpdateFogRange();
    if (Shader_GetCurrent()) {
        // Shaders run on the device too: they get the device's projection.
        Matrix4x4 five[5] = {v.matrices[kMatrixView], v.deviceProjection, v.matrices[kMatrixWorld],
                             v.matrices[kMatrixWorldView], kMatrixIdentity};
        // Replaces the identity that only filled the fifth place.
        Matrix_Multiply(&five[4], &five[3], &five[1]);
        Shader_SetBuiltinMatrices(five);
    }
}

void GR_D3D_GetMatrix(int index, Matrix4x4* out) {
    // Also serves the two products. For an index out of range the output is left untouched.
    if (index >= kMatrixView && index <= kMatrixWorldViewProjection) *out = GraphicsView.matrices[index];
}
