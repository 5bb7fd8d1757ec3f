// graphics/window_state.cpp: the main window's state record, the application surface's place in it and the view-port table.
#include "graphics/window_state.h"

#include "graphics/gr_d3d.h"
#include "graphics/surface.h"

WindowStateData Window_State;

// Right and bottom are edges, not sizes. The whole back buffer is the answer unless the aspect
// ratio is to be kept.
void Window_GetApplicationRect(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom) {
    const float W = float(GraphicsDevice.backBufferWidth), H = float(GraphicsDevice.backBufferHeight);
    *x = *y = 0;
    *right = int32_t(W);
    *bottom = int32_t(H);
    const float sw = float(ApplicationSurface.width), sh = float(ApplicationSurface.height);
    // Also keeps a surface without a size out of the divisions below.
    if (!Window_State.keepAspect || !Window_State.surfaceInUse || sw <= 0 || sh <= 0) return;
    const float ratio = sw / sh;
    // Bars above and below: a 1280x720 surface in a 1920x1200 buffer is drawn 1080 high, from y 60
    // to 1140.
    if (H > W / ratio) {
        const float drawn = sh / sw * W;
        *y = int32_t((H - drawn) / 2);
        *bottom = int32_t(float(*y) + drawn);
    } else {
        // Bars at the sides: 640x480 in 1920x1080 is drawn 1440 wide, from x 240 to 1680.
        const float drawn = H * ratio;
        *x = int32_t((W - drawn) / 2);
        *right = int32_t(float(*x) + drawn);
    }
}

void Window_SetViewPort(int index, float portX, float portY, float portWidth, float portHeight, float worldX,
                        float worldY, float worldWidth, float worldHeight, float angle, int32_t surfaceId,
                        int32_t cameraId) {
    if (index < 0 || index >= kWindowViewPortCount) return;
    WindowViewPort& port = Window_State.viewPorts[index];
    // Counted before the record is overwritten, so setting a used entry again does not count it
    // twice.
    if (!port.used) ++Window_State.viewPortCount;
    // The record holds world before port, the reverse of the parameters.
    port = WindowViewPort{true, worldX, worldY, worldWidth, worldHeight, portX, portY, portWidth, portHeight,
                          angle, surfaceId, cameraId};
}

void Window_ClearViewPort(int index) {
    if (index < 0 || index >= kWindowViewPortCount) return;
    WindowViewPort& port = Window_State.viewPorts[index];
    if (port.used) --Window_State.viewPortCount;
    // The other fields keep their old values, so used must be tested before reading them.
    port.used = false;
}
