// core/shell_hooks.h: what the layers below the runner ask of its shell (the main window and its
// message pump). The runner fills the table at start-up (Runner_InstallHooks); until then each entry
// does nothing observable, as in a run with no window.
#pragma once

#include <cstdint>

struct ShellHooks {
    // A modal box with the window's caption; returns the button pressed (1: OK).
    int (*showMessageBox)(const char* text) = [](const char*) { return 1; };
    // The modal yes/no question: 1 for Yes, 0 for No (and when it cannot be shown).
    int32_t (*askQuestion)(const char* caption, const char* text) = [](const char*, const char*) { return 0; };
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
    // Mouse button 1..3 of input device 0..9 in this frame's input.
    bool (*mouseButtonDown)(int32_t button, int32_t device) = [](int32_t, int32_t) { return false; };
    bool (*mouseButtonReleased)(int32_t button, int32_t device) = [](int32_t, int32_t) { return false; };
    // A window cursor constant (0 default, -1 none ...), shown when the show-cursor option is on.
    void (*setCursor)(int32_t constant) = [](int32_t) {};
    // The mouse of this frame's input in window client pixels.
    void (*mouseWindowPosition)(int32_t* x, int32_t* y) = [](int32_t* x, int32_t* y) { *x = *y = 0; };
    // Takes effect at the next frame.
    void (*setFullscreen)(bool on) = [](bool) {};
    bool (*getFullscreen)() = [] { return false; };
};
extern ShellHooks Shell_Hooks;
