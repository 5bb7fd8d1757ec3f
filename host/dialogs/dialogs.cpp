// host/dialogs/dialogs.cpp: the back-end table of the dialogs and the null back end.
#include "host/dialogs/dialogs.h"

#include <cstring>

#include "host/dialogs/dialogs_backend.h"

namespace {

// Sends each dialog call through one current table entry, which is the null back end until a
// selection changes it. Selection matches the driver by name. The public calls check the count and
// replace a null caption or text with an empty one before the back end runs.
int NullButtons(const char*, const char*, const char* const*, int, int, int) { return kHostDialogFailed; }
int NullEntry(const char*, const char*, HostDialogField*, int) { return kHostDialogFailed; }

constexpr HostDialogBackEnd kBackEnds[] = {
    {"sdl", SdlDialog_Buttons, SdlDialog_Entry},
    {"null", NullButtons, NullEntry},  // last: headless runs and tests
};
// Must stay the position of "null" in kBackEnds.
constexpr int kNullIndex = 1;

const HostDialogBackEnd* Current = &kBackEnds[kNullIndex];

}  // namespace

void HostDialogs_Select(const char* driver) {
    // Set before the search, so a null or unknown name drops an earlier choice.
    Current = &kBackEnds[kNullIndex];
    for (const HostDialogBackEnd& b : kBackEnds) {
        if (driver && std::strcmp(driver, b.name) == 0) Current = &b;
    }
}

const char* HostDialogs_DriverName() { return Current->name; }

int HostDialog_Buttons(const char* caption, const char* text, const char* const* buttons, int count,
                       int defaultButton, int escapeButton) {
    if (count < 1 || count > 8) return kHostDialogFailed;
    return Current->buttons(caption ? caption : "", text ? text : "", buttons, count, defaultButton, escapeButton);
}

int HostDialog_Entry(const char* caption, const char* prompt, HostDialogField* fields, int count) {
    if (count < 1 || count > 4) return kHostDialogFailed;
    return Current->entry(caption ? caption : "", prompt ? prompt : "", fields, count);
}
