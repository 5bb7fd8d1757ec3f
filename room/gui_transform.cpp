// room/gui_transform.cpp: the GUI pass's projection and the transform from GUI units to window pixels.
#include <cmath>

#include "graphics/gr_d3d.h"
#include "graphics/surface.h"
#include "graphics/window_state.h"
#include "room/views.h"

// Computes how GUI units map onto the window and hands the result to the graphics layer.
// Gui_SetupProjection sets a viewport and a projection in back buffer pixels, then calls
// Gui_ApplyTransform, which takes the view matrix from Gui_ComputeTransform and works out the
// visible GUI region from the same scale and offset. The inverse is kept in GuiSettings.inverse,
// so Gui_GetInverseMatrix returns what the latest Gui_ApplyTransform stored there.
GuiSettingsData GuiSettings;

namespace {

// Stands for "no maximise offset set". It is 2 to the power 31, which a float holds exactly, so
// the plain != tests below are reliable.
constexpr float kNoOffset = 2147483648.0f;
// The graphics state's y direction; a render target that flips y would make it -1.
constexpr float kYDirection = 1.0f;

int WindowWidth() { return GraphicsDevice.backBufferWidth; }
int WindowHeight() { return GraphicsDevice.backBufferHeight; }

}  // namespace

GuiTransform Gui_ComputeTransform(Matrix4x4* matrix, Matrix4x4* inverse) {
    *matrix = *inverse = kMatrixIdentity;
    const GuiSettingsData& g = GuiSettings;
    const bool surface = Window_State.surfaceInUse;
    // A negative width or height means unset: the application surface's size stands in while that
    // surface is in use, otherwise the back buffer's.
    const float gw = float(g.width >= 0 ? g.width : surface ? ApplicationSurface.width : WindowWidth());
    const float gh = float(g.height >= 0 ? g.height : surface ? ApplicationSurface.height : WindowHeight());
    int32_t ax, ay, right, bottom;
    Window_GetApplicationRect(&ax, &ay, &right, &bottom);
    const float aw = float(right - ax), ah = float(bottom - ay);
    GuiTransform t;
    if (g.maximise) {
        t.scaleX = g.maximiseScaleX;
        t.scaleY = g.maximiseScaleY;
        t.offsetX = -std::floor(float(WindowWidth()) * 0.5f);
        t.offsetY = -std::floor(float(WindowHeight()) * 0.5f);
        if (g.maximiseOffsetX != kNoOffset) t.offsetX += g.maximiseOffsetX;
        if (g.maximiseOffsetY != kNoOffset) t.offsetY += g.maximiseOffsetY;
    } else {
        // Example: a 1920 pixel wide rectangle and a 640 unit wide GUI give scale 3 and offset
        // -960, so x = 0 lands at -960 and x = 640 at 960.
        t.scaleX = aw / gw;
        t.scaleY = ah / gh;
        t.offsetX = -std::floor(aw * 0.5f);
        t.offsetY = -std::floor(ah * 0.5f);
    }
    matrix->m[0] = t.scaleX;
    matrix->m[5] = t.scaleY;
    matrix->m[12] = t.offsetX;
    matrix->m[13] = t.offsetY;
    matrix->m[14] = 1.0f;
    inverse->m[0] = 1.0f / t.scaleX;
    inverse->m[5] = 1.0f / t.scaleY;
    // The inverse starts from window pixels counted from the top left, not from the centre. With a
    // 1920 wide window, scale 3 and offset -960 this term is 0, and pixel 960 becomes GUI x 320.
    inverse->m[12] = (-float(WindowWidth()) * 0.5f - t.offsetX) / t.scaleX;
    inverse->m[13] = (-float(WindowHeight()) * 0.5f - t.offsetY) / t.scaleY;
    inverse->m[14] = -1.0f;
    return t;
}

void Gui_ApplyTransform() {
    Matrix4x4 matrix;
    const GuiTransform t = Gui_ComputeTransform(&matrix, &GuiSettings.inverse);
    GR_D3D_SetMatrix(kMatrixView, &matrix);
    const float halfW = float(WindowWidth()) * 0.5f, halfH = float(WindowHeight()) * 0.5f;
    // Left and top round down, right and bottom round up, so partly visible units count as
    // visible. Width 1000, scale 3 and offset -500 give a right edge of 333.33, stored as 334.
    GraphicsView.region = {int(std::floor((-halfW - t.offsetX) / t.scaleX)),
                           int(std::floor((-halfH - t.offsetY) / t.scaleY)),
                           int(std::ceil((halfW - t.offsetX) / t.scaleX)),
                           int(std::ceil((halfH - t.offsetY) / t.scaleY))};
    GR_InvalidateCullRect();
}

void Gui_SetupProjection() {
    const int W = WindowWidth(), H = WindowHeight();
    GR_D3D_SetViewport(0, 0, W, H);
    Matrix4x4 projection;
    Matrix_BuildOrtho(&projection, float(W), -(float(H) * kYDirection), 1.0f, 32000.0f);
    GR_D3D_SetMatrix(kMatrixProjection, &projection);
    Gui_ApplyTransform();
}

void Gui_GetSize(int32_t* width, int32_t* height) {
    *width = GuiSettings.width;
    *height = GuiSettings.height;
}

void Gui_GetInverseMatrix(float out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = GuiSettings.inverse.m[i];
}
