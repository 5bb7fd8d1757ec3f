// runner/shell_services.cpp: the error dialog stand-in and its text.
#include "runner/shell_services.h"

#include "graphics/gr_services.h"
#include "host/system/system.h"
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

// TODO: the remote debugger's pause loop takes the error instead of the dialog once it exists.
bool ErrorDialog_Show(const char* text, bool mayContinue) {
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
