// runner/shell_services.cpp: the error dialog stand-in and its text.
#include "runner/shell_services.h"

#include "graphics/gr_services.h"
#include "host/system/system.h"
#include "net/debugger/debug_link.h"
#include "runner/dialogs.h"
#include "runner/main_window.h"

namespace {

// What the error dialog shows and whether it may continue; the dialog reads it.
struct ErrorFormData {
    std::string text;
    bool mayContinue = false;
};
ErrorFormData ErrorForm;

}  // namespace

bool ErrorDialog_Show(const char* text, bool mayContinue) {
    // An attached debugger shows the error itself: the game waits for it instead of the dialog.
    if (Debug_TakeError(text)) return false;
    GR_D3D_ShowWindowAndReset();
    ErrorForm.text = ErrorDialog_FormatText(text);
    ErrorForm.mayContinue = mayContinue;
    const int32_t answer = ErrorDialog_Run(ErrorForm.text.c_str(), ErrorForm.mayContinue);
    // Without a dialog the text still reaches the player through the message box stand-in.
    if (answer < 0) System_ShowMessageBox(Window_State.caption.c_str(), ErrorForm.text.c_str());
    return answer == 1;
}

std::string ErrorDialog_FormatText(const char* message) {
    std::string text = "\r\n" + std::string(43, '_') + "\r\n";
    if (!message) return text;
    for (const char* p = message; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            // The character after a break belongs to it when it is a CR or LF as well.
            if (p[1] == '\r' || p[1] == '\n') ++p;
            text += "\r\n";
        } else if (*p == '\t') {
            text += "       ";
        } else {
            text += *p;
        }
    }
    return text;
}
