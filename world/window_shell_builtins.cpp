// world/window_shell_builtins.cpp: window handle and device as pointer values, program priority,
// the window's title and the clipboard, through the host layers.
#include "world/window_shell_builtins.h"

#include <string>

#include "core/argument_fetch.h"
#include "core/rvalue.h"
#include "graphics/window_state.h"
#include "host/gpu/gpu_device.h"
#include "host/system/system_process.h"
#include "host/window/window.h"

namespace {

// Handles are only handed back to calls that take them; a script cannot turn a number into one.
void SetPointer(RValue* result, void* pointer) {
    RValue_FreeIfNeeded(result);
    result->ptr = pointer;
    result->flags = 0;
    result->kind = kKindPtr;
}

}  // namespace

void F_WindowHandle(RValue* result, CInstance*, CInstance*, int, RValue*) { SetPointer(result, Window_State.window); }

void F_WindowDevice(RValue* result, CInstance*, CInstance*, int, RValue*) { SetPointer(result, ActiveGpuDevice); }

void F_SetProgramPriority(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    SystemProcess_SetPriority(Argument_GetInt32(args, 0));
}

// The window's title only: the caption text that dialogs take stays.
void F_SetApplicationTitle(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || !Window_State.window) return;
    HostWindow_SetTitle(Window_State.window, Argument_GetString(args, 0));
}

void F_ClipboardHasText(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, HostClipboard_HasText(Window_State.window) ? 1.0 : 0.0);
}

void F_ClipboardGetText(RValue* result, CInstance*, CInstance*, int, RValue*) {
    std::string text;
    HostClipboard_GetText(Window_State.window, &text);
    RValue_SetString(result, text.c_str());
}

void F_ClipboardSetText(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const char* text = Argument_GetString(args, 0);
    HostClipboard_SetText(Window_State.window, text);
    if (!text) RValue_SetReal(result, 0);
}
