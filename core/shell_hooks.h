// core/shell_hooks.h: what the layers below the runner ask of its shell (the main window and its
// message pump). The runner fills the table at start-up (Runner_InstallHooks); until then each entry
// does nothing observable, as in a run with no window.
#pragma once

struct ShellHooks {
    // A modal box with the window's caption; returns the button pressed (1: OK).
    int (*showMessageBox)(const char* text) = [](const char*) { return 1; };
    // Dispatches the main window's waiting messages.
    void (*processMessages)() = [] {};
    // The graphics start-up's adapter work-arounds.
    void (*checkDisplayAdapter)() = [] {};
    // Before a modal window: shows the main window the first time and leaves full screen.
    void (*showWindowAndReset)() = [] {};
    // Clears all keyboard and mouse state.
    void (*clearInput)() = [] {};
    // Room end: deletes every virtual button.
    void (*resetVirtualButtons)() = [] {};
    // Asks the main loop to end.
    void (*postQuit)() = [] {};
};
extern ShellHooks Shell_Hooks;
