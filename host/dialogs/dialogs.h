// host/dialogs/dialogs.h: the dialogs the player answers: a box of buttons (messages, questions,
// the error box) and a small modal entry window of our own (one line of text, a user name and a
// password, a file name). Back ends: "sdl" and "null"; the null one shows nothing and every call
// fails at once, as a dialog that cannot be made does. Main thread only; each call blocks until
// the dialog is answered.
#pragma once

#include <string>
#include <vector>

constexpr int kHostDialogFailed = -1;  // the dialog could not be shown

// "sdl" or "null"; anything else selects "null". The SDL back end also fails (per call) when there
// is no display to show a window on.
void HostDialogs_Select(const char* driver);
const char* HostDialogs_DriverName();

// A box with the text and up to 8 buttons, left to right. The text is shown whole: its lines wrap
// within a window as wide as the screen allows, and a text taller than the screen scrolls (wheel,
// arrow, page, Home and End keys, a click on the scroll bar). Returns the index of the button pressed;
// Return presses defaultButton; Escape, the close box, a waiting termination signal
// (System_TerminationPending) and the program's quit request (left queued for the game) press
// escapeButton; kHostDialogFailed when the box could not be shown.
int HostDialog_Buttons(const char* caption, const char* text, const char* const* buttons, int count,
                       int defaultButton, int escapeButton);

struct HostDialogField {
    const char* label;  // shown before the field; null or "" for none
    bool secret;        // shown as asterisks
    std::string text;   // in: the preset text; out: what was typed
};
// The entry window: the prompt above the fields, "OK" and "Cancel" below. Returns 1 when accepted
// (the fields hold the answers), 0 when cancelled or closed, or ended as the button box is (the
// fields keep their preset texts),
// kHostDialogFailed when the window could not be made.
int HostDialog_Entry(const char* caption, const char* prompt, HostDialogField* fields, int count);

// How the last dialog shown laid out its text, as it was when last drawn (the SDL back end's
// window; nothing for the null back end): the text's lines as wrapped, the first shown and how
// many, the width the lines had to fit, the widest of them and the window's size.
struct HostDialogLayout {
    std::vector<std::string> lines;
    int firstShown = 0, shownCount = 0;
    int textWidth = 0, widestLine = 0;
    int windowWidth = 0, windowHeight = 0;
};
const HostDialogLayout& HostDialog_LastLayout();
