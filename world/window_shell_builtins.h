// world/window_shell_builtins.h: the built-ins of the main window's shell that the miscellaneous
// family registers: window handle and device, program priority, application title, clipboard.
#pragma once

struct RValue;
class CInstance;

#define WINDOW_SHELL_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
WINDOW_SHELL_BUILTIN(F_WindowHandle);
WINDOW_SHELL_BUILTIN(F_WindowDevice);
WINDOW_SHELL_BUILTIN(F_SetProgramPriority);
WINDOW_SHELL_BUILTIN(F_SetApplicationTitle);
WINDOW_SHELL_BUILTIN(F_ClipboardHasText);
WINDOW_SHELL_BUILTIN(F_ClipboardGetText);
WINDOW_SHELL_BUILTIN(F_ClipboardSetText);
#undef WINDOW_SHELL_BUILTIN
