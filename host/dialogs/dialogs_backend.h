// host/dialogs/dialogs_backend.h: the operations each dialog back end provides.
#pragma once

#include "host/dialogs/dialogs.h"

// Pairs a driver name with the two calls that the selected back end answers.
struct HostDialogBackEnd {
    const char* name;
    // Through HostDialog_Buttons, count is 1 to 8 and both texts are non-null.
    int (*buttons)(const char* caption, const char* text, const char* const* buttons, int count, int defaultButton,
                   int escapeButton);
    // Through HostDialog_Entry, count is 1 to 4.
    int (*entry)(const char* caption, const char* prompt, HostDialogField* fields, int count);
};

int SdlDialog_Buttons(const char* caption, const char* text, const char* const* buttons, int count, int defaultButton,
                      int escapeButton);
int SdlDialog_Entry(const char* caption, const char* prompt, HostDialogField* fields, int count);
