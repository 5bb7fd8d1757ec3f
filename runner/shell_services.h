// runner/shell_services.h: shell services that error reporting uses: the error dialog and its text.
#pragma once

#include <string>

// The message box and the quit request belong to the main window.
#include "runner/main_window.h"

// Shows the modal error dialog; true when the user chose to abort. With mayContinue false the only
// choice is to abort.
bool ErrorDialog_Show(const char* text, bool mayContinue);
// The dialog's text: a rule, then the message with CR LF line breaks and tabs as seven spaces.
std::string ErrorDialog_FormatText(const char* message);
