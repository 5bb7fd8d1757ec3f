// runner/window_builtins.cpp: the window and display built-ins: caption, cursor, colour, full screen,
// place and size of the main window, the screen, the display reset and the frame-pacing settings.
#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/frame_hooks.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "graphics/gr_d3d.h"
#include "runner/main_window.h"
#include "runner/window_ops.h"

namespace {

// Built-ins without a result leave the caller's result as it was. The count a call passes is not
// checked against the registered one: too few arguments do nothing.

void SetBool(RValue* result, bool value) { RValue_SetReal(result, value ? 1.0 : 0.0); }

// ---- Display ------------------------------------------------------------------------------------

void F_DisplayGetWidth(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, Platform_GetScreenWidth());
}
void F_DisplayGetHeight(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, Platform_GetScreenHeight());
}
void F_DisplayGetColourDepth(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, Display_GetColourDepth());
}
void F_DisplayGetFrequency(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, Display_GetFrequency());
}
void F_DisplayGetOrientation(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 0); }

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

void F_DrawEnableDrawEvent(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    DrawEventsEnabled = Argument_GetBool(args, 0);
}

void F_DisplayGetAlternateSync(RValue* result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, GraphicsDevice.alternateSync);
}

void F_DisplaySetAlternateSync(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    GraphicsDevice.alternateSync = Argument_GetBool(args, 0);
    GraphicsDevice.resetPending = 1;
}

void F_DisplaySetTimingMethod(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const int32_t method = Argument_GetInt32(args, 0);
    if (method == 0 || method == 1) DisplaySettings.timingMethod = method;
}

void F_DisplayGetTimingMethod(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, DisplaySettings.timingMethod);
}

void F_DisplaySetSleepMargin(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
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

void F_WindowSetRectangle(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 4) return;
    Window_SetPosition(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
    Window_SetSize(Argument_GetInt32(args, 2), Argument_GetInt32(args, 3));
    Window_State.sizeChanged = true;
}

void F_WindowCenter(RValue*, CInstance*, CInstance*, int, RValue*) { Window_Center(); }
void F_Nothing(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_Zero(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 0); }

void F_WindowGetX(RValue* result, CInstance*, CInstance*, int, RValue*) {
    int32_t x, y;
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

// The size limits, one at a time; the other three stay.
enum SizeLimit { kMinWidth, kMinHeight, kMaxWidth, kMaxHeight };
void SetSizeLimit(SizeLimit which, int argc, RValue* args) {
    if (argc < 1) return;
    const WindowStateData& s = Window_State;
    int32_t limits[4] = {s.minWidth, s.minHeight, s.maxWidth, s.maxHeight};
    limits[which] = Argument_GetInt32(args, 0);
    Window_SetSizeLimits(limits[kMinWidth], limits[kMinHeight], limits[kMaxWidth], limits[kMaxHeight]);
}
void F_WindowSetMinWidth(RValue*, CInstance*, CInstance*, int argc, RValue* args) { SetSizeLimit(kMinWidth, argc, args); }
void F_WindowSetMinHeight(RValue*, CInstance*, CInstance*, int argc, RValue* args) { SetSizeLimit(kMinHeight, argc, args); }
void F_WindowSetMaxWidth(RValue*, CInstance*, CInstance*, int argc, RValue* args) { SetSizeLimit(kMaxWidth, argc, args); }
void F_WindowSetMaxHeight(RValue*, CInstance*, CInstance*, int argc, RValue* args) { SetSizeLimit(kMaxHeight, argc, args); }

void F_WindowGetVisible(RValue* result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, DisplaySettings.windowVisible);
}

// The handle is only handed back to calls that take it; a script cannot turn a number into one.
void F_WindowHandle(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_FreeIfNeeded(result);
    result->ptr = Window_State.window;
    result->flags = 0;
    result->kind = kKindPtr;
}

constexpr BuiltinRow kWindowBuiltins[] = {
    {"display_get_width", F_DisplayGetWidth, 0, 0, When::Always},
    {"display_get_height", F_DisplayGetHeight, 0, 0, When::Always},
    {"display_get_colordepth", F_DisplayGetColourDepth, 0, 0, When::Always},
    {"display_get_frequency", F_DisplayGetFrequency, 0, 0, When::Always},
    {"display_get_orientation", F_DisplayGetOrientation, 0, 0, When::Always},
    {"display_reset", F_DisplayReset, 2, 0, When::Always},
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1, 0, When::Always},
    {"display_get_windows_alternate_sync", F_DisplayGetAlternateSync, 0, 0, When::Always},
    {"display_set_windows_alternate_sync", F_DisplaySetAlternateSync, 1, 0, When::Always},
    {"display_set_timing_method", F_DisplaySetTimingMethod, 1, 0, When::Always},
    {"display_get_timing_method", F_DisplayGetTimingMethod, 0, 0, When::Always},
    {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1, 0, When::Always},
    {"display_get_sleep_margin", F_DisplayGetSleepMargin, 0, 0, When::Always},
    {"display_set_ui_visibility", F_DisplaySetUiVisibility, 1, 0, When::Always},
    {"window_set_visible", F_Nothing, 1, 0, When::Always},
    {"window_get_visible", F_WindowGetVisible, 0, 0, When::Always},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1, 0, When::Always},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0, 0, When::Always},
    {"window_set_showborder", F_Nothing, 1, 0, When::Always},
    {"window_get_showborder", F_Zero, 0, 0, When::Always},
    {"window_set_showicons", F_Nothing, 1, 0, When::Always},
    {"window_get_showicons", F_Zero, 0, 0, When::Always},
    {"window_set_stayontop", F_Nothing, 1, 0, When::Always},
    {"window_get_stayontop", F_Zero, 0, 0, When::Always},
    {"window_set_sizeable", F_Nothing, 1, 0, When::Always},
    {"window_get_sizeable", F_Zero, 0, 0, When::Always},
    {"window_set_caption", F_WindowSetCaption, 1, 0, When::Always},
    {"window_get_caption", F_WindowGetCaption, 0, 0, When::Always},
    {"window_set_min_width", F_WindowSetMinWidth, 1, 0, When::Always},
    {"window_set_max_width", F_WindowSetMaxWidth, 1, 0, When::Always},
    {"window_set_min_height", F_WindowSetMinHeight, 1, 0, When::Always},
    {"window_set_max_height", F_WindowSetMaxHeight, 1, 0, When::Always},
    {"window_set_cursor", F_WindowSetCursor, 1, 0, When::Always},
    {"window_get_cursor", F_WindowGetCursor, 0, 0, When::Always},
    {"window_set_color", F_WindowSetColour, 1, 0, When::Always},
    {"window_set_colour", F_WindowSetColour, 1, 0, When::Always},
    {"window_get_color", F_WindowGetColour, 0, 0, When::Always},
    {"window_get_colour", F_WindowGetColour, 0, 0, When::Always},
    {"window_set_position", F_WindowSetPosition, 2, 0, When::Always},
    {"window_set_size", F_WindowSetSize, 2, 0, When::Always},
    {"window_set_rectangle", F_WindowSetRectangle, 4, 0, When::Always},
    {"window_center", F_WindowCenter, 0, 0, When::Always},
    {"window_default", F_Nothing, 0, 0, When::Always},
    {"window_get_x", F_WindowGetX, 0, 0, When::Always},
    {"window_get_y", F_WindowGetY, 0, 0, When::Always},
    {"window_get_width", F_WindowGetWidth, 0, 0, When::Always},
    {"window_get_height", F_WindowGetHeight, 0, 0, When::Always},
    {"window_handle", F_WindowHandle, 0, 0, When::Always},
};

}  // namespace

void Window_RegisterBuiltins() { Builtin_RegisterTable(kWindowBuiltins); }
