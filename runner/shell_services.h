// runner/shell_services.h: shell services that error reporting uses: the error dialog, input reset, quit.
#pragma once

// Shows the modal error dialog; true when the user chose to abort. With mayContinue false the only
// choice is to abort.
bool ErrorDialog_Show(const char* text, bool mayContinue);
// Clears all keyboard and mouse state.
void IO_Clear();
// Modal message box captioned with the game's display name; returns once it is closed.
void Platform_ShowMessageBox(const char* text);
// Posts the quit message to the main window.
void Platform_PostQuit();
extern bool QuitPosted;
