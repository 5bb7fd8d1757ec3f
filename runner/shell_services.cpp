// runner/shell_services.cpp: the error dialog stand-in, input reset and quit request.
#include "runner/shell_services.h"

#include "host/system/system.h"

bool QuitPosted = false;

// TODO: a modal dialog with "Abort" and "Ignore" once the dialog layer exists; the message box
// stand-in cannot ask, so the error continues when it may.
bool ErrorDialog_Show(const char* text, bool mayContinue) {
    System_ShowMessageBox("Error", text);
    return !mayContinue;
}

// TODO: clears the keyboard and mouse state once input state exists.
void IO_Clear() {}

// TODO: the caption is the game's display name once the header reader keeps it.
void Platform_ShowMessageBox(const char* text) { System_ShowMessageBox("", text); }

void Platform_PostQuit() { QuitPosted = true; }
