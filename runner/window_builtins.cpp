// runner/window_builtins.cpp: the window and display built-ins: caption, cursor, colour, full screen,
// place and size of the main window, the screen and its modes, the display reset, the frame-pacing
// settings and the mouse in screen, window and room terms.
#include "runner/window_builtins.h"

#include <algorithm>
#include <vector>

#include "core/argument_fetch.h"
#include "core/frame_hooks.h"
#include "core/int_clamp.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "graphics/gr_d3d.h"
#include "graphics/vertex_batch.h"
#include "host/window/window.h"
#include "runner/input/io_state.h"
#include "runner/main_window.h"
#include "runner/window_mapping.h"
#include "runner/window_ops.h"

// Built-ins without a result leave the caller's result as it was. The count a call passes is not
// checked against the registered one: too few arguments do nothing.

namespace {

// Truth values go back to the caller as reals, 1.0 or 0.0.
void SetBool(RValue* result, bool value) { RValue_SetReal(result, value ? 1.0 : 0.0); }

// A display mode change answers whether the system took it; the device is reset either way.
void SetDisplayMode(RValue* result, int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel) {
    // The parameter order is width, height, frequency, depth. A built-in that changes just one of
    // them passes 0 for the others, so a value in the wrong place would change another property of
    // the mode.
    SetBool(result, Display_SetAll(width, height, frequency, bitsPerPixel));
    GR_D3D_ResetDevice();
}

// The size limits, one at a time; the other three stay.
enum SizeLimit { kMinWidth, kMinHeight, kMaxWidth, kMaxHeight };
// Window_SetSizeLimits takes all four limits at once, so the current ones are copied, one is
// replaced and the set is handed back. With limits 100, 50, 800, 600 and kMaxWidth given as 1024,
// the call gets 100, 50, 1024, 600. The array must list the limits in the order of the enum, which
// serves as its index.
void SetSizeLimit(SizeLimit which, int argc, RValue* args) {
    if (argc < 1) return;
    const WindowStateData& s = Window_State;
    int32_t limits[4] = {s.minWidth, s.minHeight, s.maxWidth, s.maxHeight};
    limits[which] = Argument_GetInt32(args, 0);
    Window_SetSizeLimits(limits[kMinWidth], limits[kMinHeight], limits[kMaxWidth], limits[kMaxHeight]);
}

// Device 0 in the room through one view's port; the window position when the port cannot map it.
void ViewMouse(int32_t view, int32_t* x, int32_t* y) {
    // The position is read once into locals, so the mapping and the fallback work from the same
    // point. Both outputs are set when the mapping fails, and a caller gets window coordinates
    // then, with no sign that they are not room coordinates.
    const int32_t wx = IO_FrameState.deviceX[0], wy = IO_FrameState.deviceY[0];
    if (!Window_ViewToRoom(view, wx, wy, x, y)) {
        *x = wx;
        *y = wy;
    }
}

// Moves the system cursor to a screen point, only while the game has the focus.
void MoveCursor(int32_t screenX, int32_t screenY) {
    if (Window_HasFocus()) HostWindow_WarpCursor(Window_State.window, screenX, screenY);
}

}  // namespace

// ---- Display ------------------------------------------------------------------------------------

void F_DisplayGetWidth(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, Platform_GetScreenWidth());
}
void F_DisplayGetHeight(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, Platform_GetScreenHeight());
}
void F_DisplayGetColordepth(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, Display_GetColourDepth());
}
void F_DisplayGetFrequency(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, Display_GetFrequency());
}
void F_DisplayGetOrientation(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 0); }

// Only records what is wanted; the device is not touched here, and resetPending leaves the reset
// for later. A first argument of 4 asks for 4 samples with the discard swap effect; 3 is not in
// the list, so it asks for 0 samples with the copy effect. The two settings are chosen together,
// since multisampling in Direct3D needs the discard effect.
void F_DisplayReset(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    const int32_t samples = Argument_GetInt32(args, 0);
    const bool supported = samples == 2 || samples == 4 || samples == 8 || samples == 16;
    GraphicsDeviceData& d = GraphicsDevice;
    d.requestedAntialias = supported ? samples : 0;
    d.savedSwapEffect = supported ? kSwapEffectDiscard : kSwapEffectCopy;
    d.vsync = Argument_GetBool(args, 1);
    d.resetPending = 1;
}

void F_DrawEnableDrawevent(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    DrawEventsEnabled = Argument_GetBool(args, 0);
}

void F_DisplayGetWindowsAlternateSync(RValue* result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, GraphicsDevice.alternateSync);
}

void F_DisplaySetWindowsAlternateSync(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    GraphicsDevice.alternateSync = Argument_GetBool(args, 0);
    // Marked even when the value is the same as before, so each call with an argument asks for a
    // reset.
    GraphicsDevice.resetPending = 1;
}

void F_DisplaySetTimingMethod(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const int32_t method = Argument_GetInt32(args, 0);
    // Any other number is ignored and the method in force stays.
    if (method == 0 || method == 1) DisplaySettings.timingMethod = method;
}

void F_DisplayGetTimingMethod(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, DisplaySettings.timingMethod);
}

void F_DisplaySetSleepMargin(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // The setting is a signed field that carries an unsigned value: 3000000000 is stored as
    // -1294967296, and the cast in F_DisplayGetSleepMargin turns it back into 3000000000. Without
    // that cast the caller would read the negative number.
    RunnerSettings.sleepMargin = int32_t(Argument_GetUInt32(args, 0));
}

void F_DisplayGetSleepMargin(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, uint32_t(RunnerSettings.sleepMargin));
}

void F_DisplaySetUiVisibility(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 0); }

// ---- Window -------------------------------------------------------------------------------------

void F_WindowSetCaption(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Window_SetCaption(Argument_GetString(args, 0), false);
}

void F_WindowGetCaption(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetString(result, Window_GetCaption());
}

void F_WindowSetFullscreen(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Window_SetFullscreen(Argument_GetBool(args, 0));
}

void F_WindowGetFullscreen(RValue* result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, Window_GetFullscreen());
}

void F_WindowSetCursor(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Window_SetCursor(Argument_GetInt32(args, 0));
}

void F_WindowGetCursor(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, Window_GetCursor());
}

void F_WindowSetColour(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Window_SetColour(Argument_GetUInt32(args, 0));
}

void F_WindowGetColour(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, Window_GetColour());
}

void F_WindowSetPosition(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    Window_SetPosition(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
}

void F_WindowSetSize(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    Window_SetSize(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
}

// Arguments are x, y, width, height, not two corners as in F_WindowGetVisibleRects. With fewer
// than four nothing happens at all, so the window is never moved without being sized.
void F_WindowSetRectangle(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 4) return;
    Window_SetPosition(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
    Window_SetSize(Argument_GetInt32(args, 2), Argument_GetInt32(args, 3));
    // Set here without comparing the sizes, so the flag is raised even when the rectangle equals
    // the old one.
    Window_State.sizeChanged = true;
}

void F_WindowCenter(RValue*, CInstance*, CInstance*, int, RValue*) { Window_Center(); }
void F_WindowDefault(RValue*, CInstance*, CInstance*, int, RValue*) {}

// Window decorations are the window manager's: setting them does nothing, and they read as off.
void F_WindowSetVisible(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_WindowSetShowborder(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_WindowSetShowicons(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_WindowSetStayontop(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_WindowSetSizeable(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_WindowGetShowborder(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 0); }
void F_WindowGetShowicons(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 0); }
void F_WindowGetStayontop(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 0); }
void F_WindowGetSizeable(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 0); }

void F_WindowGetX(RValue* result, CInstance*, CInstance*, int, RValue*) {
    int32_t x, y;
    // One call yields both coordinates and this built-in keeps one of them. Neither local has a
    // start value, so Window_GetPosition has to fill both.
    Window_GetPosition(&x, &y);
    RValue_SetReal(result, x);
}

void F_WindowGetY(RValue* result, CInstance*, CInstance*, int, RValue*) {
    int32_t x, y;
    Window_GetPosition(&x, &y);
    RValue_SetReal(result, y);
}

void F_WindowGetWidth(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, Window_GetClientWidth());
}

void F_WindowGetHeight(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, Window_GetClientHeight());
}

// These four differ only in the limit they name; SetSizeLimit does the argument check and keeps
// the other three limits.
void F_WindowSetMinWidth(RValue*, CInstance*, CInstance*, int argc, RValue* args) { SetSizeLimit(kMinWidth, argc, args); }
void F_WindowSetMinHeight(RValue*, CInstance*, CInstance*, int argc, RValue* args) { SetSizeLimit(kMinHeight, argc, args); }
void F_WindowSetMaxWidth(RValue*, CInstance*, CInstance*, int argc, RValue* args) { SetSizeLimit(kMaxWidth, argc, args); }
void F_WindowSetMaxHeight(RValue*, CInstance*, CInstance*, int argc, RValue* args) { SetSizeLimit(kMaxHeight, argc, args); }

void F_WindowGetVisible(RValue* result, CInstance*, CInstance*, int, RValue*) {
    // Answers from the stored setting, not from the window itself. F_WindowSetVisible does not
    // write that setting, so calling it does not change this answer.
    SetBool(result, DisplaySettings.windowVisible);
}

// ---- Display modes and the cursor on the screen -------------------------------------------------

void F_DisplaySetSize(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    // Frequency and depth are passed as 0, as only the size is named by the caller.
    SetDisplayMode(result, Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), 0, 0);
}

void F_DisplaySetColordepth(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // Depth is the fourth value, after the frequency.
    SetDisplayMode(result, 0, 0, 0, Argument_GetInt32(args, 0));
}

void F_DisplaySetFrequency(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    SetDisplayMode(result, 0, 0, Argument_GetInt32(args, 0), 0);
}

void F_DisplaySetAll(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 4) return;
    SetDisplayMode(result, Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), Argument_GetInt32(args, 2),
                   Argument_GetInt32(args, 3));
}

// Takes the same four values in the same order as F_DisplaySetAll but only asks about the mode:
// there is no device reset, so a game can try several modes before it sets one.
void F_DisplayTestAll(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 4) return;
    SetBool(result, Display_TestAll(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), Argument_GetInt32(args, 2),
                                    Argument_GetInt32(args, 3)));
}

void F_DisplayMouseGetX(RValue* result, CInstance*, CInstance*, int, RValue*) {
    // Both start at 0, which is the answer if the host writes no position. This asks the host at
    // the moment of the call, in screen coordinates, while F_WindowMouseGetX reads the stored
    // frame state.
    int x = 0, y = 0;
    HostWindow_GetCursorScreenPosition(Window_State.window, &x, &y);
    RValue_SetReal(result, x);
}

void F_DisplayMouseGetY(RValue* result, CInstance*, CInstance*, int, RValue*) {
    int x = 0, y = 0;
    HostWindow_GetCursorScreenPosition(Window_State.window, &x, &y);
    RValue_SetReal(result, y);
}

void F_DisplayMouseSet(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    MoveCursor(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
}

// ---- Drawing methods that the back end reads ----------------------------------------------------

void F_DisplayGetWindowsVertexBufferMethod(RValue* result, CInstance*, CInstance*, int, RValue*) {
    const DisplaySettingsData& d = DisplaySettings;
    // The ring buffer flag is tested first and wins: 0 means ring buffer, 2 no vertex buffers, 1
    // neither flag.
    RValue_SetReal(result, d.ringVertexBuffer ? 0 : d.noVertexBuffers ? 2 : 1);
}

void F_DisplaySetWindowsVertexBufferMethod(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const int32_t method = Argument_GetInt32(args, 0);
    // Vertices already gathered must be drawn with the method they were gathered for, so the flush
    // comes before the flags change. It also comes before the range test, so a number outside 0 ..
    // 2 still flushes but changes no setting.
    GraphicsFlush();
    if (method < 0 || method > 2) return;
    // Both flags are written each time, so at most one is set afterwards: 0 gives true and false,
    // 2 gives false and true, and 1 clears both.
    DisplaySettings.ringVertexBuffer = method == 0;
    DisplaySettings.noVertexBuffers = method == 2;
}

// ---- The window over the monitors, and the mouse in the window and the room ---------------------

// Per monitor: the part of the rectangle on it (zeros when none), then the monitor's own rectangle.
void F_WindowGetVisibleRects(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 4) return;
    const int32_t x1 = Argument_GetInt32(args, 0), y1 = Argument_GetInt32(args, 1);
    const int32_t x2 = Argument_GetInt32(args, 2), y2 = Argument_GetInt32(args, 3);
    // Eight numbers per monitor in adapter order, so monitor i starts at element 8 * i and the
    // array length tells how many monitors there are. With no adapters the array is empty.
    std::vector<double> values;
    for (int i = 0; i < GraphicsDevice.adapterCount; ++i) {
        const AdapterDesktopMode& m = GraphicsDevice.adapters[i].desktop;
        const int32_t left = m.x, top = m.y, right = m.x + m.width, bottom = m.y + m.height;
        // Strict comparisons, so a rectangle that only touches a monitor's edge is not on it. With
        // monitors at 0 .. 1920 and 1920 .. 3840, both 1080 high, the rectangle 1800, 100, 2200,
        // 500 gives 1800, 100, 1920, 500 on the first and 1920, 100, 2200, 500 on the second.
        if (x2 > left && x1 < right && y2 > top && y1 < bottom)
            values.insert(values.end(), {double(std::max(x1, left)), double(std::max(y1, top)),
                                         double(std::min(x2, right)), double(std::min(y2, bottom))});
        else
            values.insert(values.end(), {0.0, 0.0, 0.0, 0.0});
        // Added in both cases, so the monitor's own corners are at elements 4 .. 7 of its group
        // whether or not the rectangle reaches it.
        values.insert(values.end(), {double(left), double(top), double(right), double(bottom)});
    }
    // The result may still hold a value with storage of its own, which has to be released before
    // the array takes its place.
    RValue_FreeIfNeeded(result);
    RValue_SetRealArray(result, int(values.size()), values.data());
}

void F_WindowMouseGetX(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, IO_FrameState.deviceX[0]);
}

void F_WindowMouseGetY(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, IO_FrameState.deviceY[0]);
}

void F_WindowMouseSet(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    int32_t x = 0, y = 0;
    Window_GetPosition(&x, &y);
    // The arguments count from the window's position, while MoveCursor wants a screen point: with
    // the window at 100, 200, the arguments 10, 20 move the cursor to 110, 220. The sum goes
    // through the clamping helper because a plain int32 sum of a script's large number could
    // overflow.
    MoveCursor(Int32_ClampedSum(x, Argument_GetInt32(args, 0)), Int32_ClampedSum(y, Argument_GetInt32(args, 1)));
}

void F_WindowViewMouseGetX(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    int32_t x = 0, y = 0;
    // ViewMouse works out both coordinates, and this built-in returns the horizontal one. The view
    // number is passed on unchecked, so it is up to Window_ViewToRoom to refuse one it cannot map.
    ViewMouse(Argument_GetInt32(args, 0), &x, &y);
    RValue_SetReal(result, x);
}

void F_WindowViewMouseGetY(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    int32_t x = 0, y = 0;
    ViewMouse(Argument_GetInt32(args, 0), &x, &y);
    RValue_SetReal(result, y);
}

void F_WindowViewMouseSet(RValue*, CInstance*, CInstance*, int, RValue*) {}

void F_WindowViewsMouseGetX(RValue* result, CInstance*, CInstance*, int, RValue*) {
    // Takes no view argument, unlike F_WindowViewMouseGetX: device 0 is mapped to the room without
    // the caller naming a port.
    RValue_SetReal(result, Device_GetRoomX(0));
}

void F_WindowViewsMouseGetY(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, Device_GetRoomY(0));
}

void F_WindowViewsMouseSet(RValue*, CInstance*, CInstance*, int, RValue*) {}
