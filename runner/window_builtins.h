// runner/window_builtins.h: the window and display built-ins, one routine per script name, for the
// registration tables that name them. The shell built-ins that the miscellaneous family registers
// (window handle and device, program priority, application title, clipboard) come with them.
#pragma once

#include "world/window_shell_builtins.h"

// Declares the native routines behind the script-level window and display calls. Each one has the
// same signature: the answer goes out through result, self and other are the calling instances,
// and args holds argc values. The macro writes that signature once, so the routines all fit a
// table of one function-pointer type and a change to the convention is made in a single place. It
// is undefined again after the last declaration, so a source that includes this header does not
// inherit the name.
#define WINDOW_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
// Expands to void F_DisplayGetWidth(RValue* result, CInstance* self, CInstance* other, int argc,
// RValue* args); with the semicolon coming from this line, not from the macro. Nothing in a
// declaration tells how many arguments a script passes; a routine learns that at run time from
// argc.
WINDOW_BUILTIN(F_DisplayGetWidth);
WINDOW_BUILTIN(F_DisplayGetHeight);
WINDOW_BUILTIN(F_DisplayGetColordepth);
WINDOW_BUILTIN(F_DisplayGetFrequency);
WINDOW_BUILTIN(F_DisplayGetOrientation);
WINDOW_BUILTIN(F_DisplaySetSize);
WINDOW_BUILTIN(F_DisplaySetColordepth);
WINDOW_BUILTIN(F_DisplaySetFrequency);
WINDOW_BUILTIN(F_DisplaySetAll);
WINDOW_BUILTIN(F_DisplayTestAll);
WINDOW_BUILTIN(F_DisplayReset);
WINDOW_BUILTIN(F_DisplayMouseGetX);
WINDOW_BUILTIN(F_DisplayMouseGetY);
WINDOW_BUILTIN(F_DisplayMouseSet);
WINDOW_BUILTIN(F_DrawEnableDrawevent);
WINDOW_BUILTIN(F_DisplayGetWindowsVertexBufferMethod);
WINDOW_BUILTIN(F_DisplaySetWindowsVertexBufferMethod);
WINDOW_BUILTIN(F_DisplayGetWindowsAlternateSync);
WINDOW_BUILTIN(F_DisplaySetWindowsAlternateSync);
WINDOW_BUILTIN(F_DisplaySetTimingMethod);
WINDOW_BUILTIN(F_DisplayGetTimingMethod);
WINDOW_BUILTIN(F_DisplaySetSleepMargin);
WINDOW_BUILTIN(F_DisplayGetSleepMargin);
WINDOW_BUILTIN(F_DisplaySetUiVisibility);
WINDOW_BUILTIN(F_WindowSetVisible);
WINDOW_BUILTIN(F_WindowGetVisible);
WINDOW_BUILTIN(F_WindowSetFullscreen);
WINDOW_BUILTIN(F_WindowGetFullscreen);
WINDOW_BUILTIN(F_WindowSetShowborder);
WINDOW_BUILTIN(F_WindowSetShowicons);
WINDOW_BUILTIN(F_WindowSetStayontop);
WINDOW_BUILTIN(F_WindowSetSizeable);
WINDOW_BUILTIN(F_WindowGetShowborder);
WINDOW_BUILTIN(F_WindowGetShowicons);
WINDOW_BUILTIN(F_WindowGetStayontop);
WINDOW_BUILTIN(F_WindowGetSizeable);
WINDOW_BUILTIN(F_WindowSetCaption);
WINDOW_BUILTIN(F_WindowGetCaption);
WINDOW_BUILTIN(F_WindowSetMinWidth);
WINDOW_BUILTIN(F_WindowSetMaxWidth);
WINDOW_BUILTIN(F_WindowSetMinHeight);
WINDOW_BUILTIN(F_WindowSetMaxHeight);
WINDOW_BUILTIN(F_WindowSetCursor);
WINDOW_BUILTIN(F_WindowGetCursor);
WINDOW_BUILTIN(F_WindowSetColour);
WINDOW_BUILTIN(F_WindowGetColour);
WINDOW_BUILTIN(F_WindowSetPosition);
WINDOW_BUILTIN(F_WindowSetSize);
WINDOW_BUILTIN(F_WindowSetRectangle);
WINDOW_BUILTIN(F_WindowCenter);
WINDOW_BUILTIN(F_WindowDefault);
WINDOW_BUILTIN(F_WindowGetX);
WINDOW_BUILTIN(F_WindowGetY);
WINDOW_BUILTIN(F_WindowGetWidth);
WINDOW_BUILTIN(F_WindowGetHeight);
WINDOW_BUILTIN(F_WindowGetVisibleRects);
WINDOW_BUILTIN(F_WindowMouseGetX);
WINDOW_BUILTIN(F_WindowMouseGetY);
WINDOW_BUILTIN(F_WindowMouseSet);
WINDOW_BUILTIN(F_WindowViewMouseGetX);
WINDOW_BUILTIN(F_WindowViewMouseGetY);
WINDOW_BUILTIN(F_WindowViewMouseSet);
WINDOW_BUILTIN(F_WindowViewsMouseGetX);
WINDOW_BUILTIN(F_WindowViewsMouseGetY);
WINDOW_BUILTIN(F_WindowViewsMouseSet);
#undef WINDOW_BUILTIN
