// world/event_names.cpp: fixed English names of events, keys, mouse, Other and asynchronous event numbers.
#include "world/event_names.h"

#include <cstdio>
#include <cstdarg>

#include "world/object_names.h"

namespace {

// A row of an exact-match table. Lookup scans from the top and returns the first row whose number
// matches, so rows need no order, but a repeated number would hide the later row.
struct NumberName {
    int number;
    const char* name;
};

// Holds only keys whose name is not computed. Key_GetName handles digits, letters, 96 to 105 and
// 112 to 123 before it looks here, so a row for one of those would not be read.
constexpr NumberName kKeyNames[] = {
    {0, "<no key>"},     {1, "<any key>"},   {8, "<Backspace>"}, {9, "<Tab>"},        {13, "<Enter>"},
    {16, "<Shift>"},     {17, "<Ctrl>"},     {18, "<Alt>"},      {27, "<Escape>"},    {32, "<Space>"},
    {33, "<Page Up>"},   {34, "<Page Down>"}, {35, "<End>"},     {36, "<Home>"},      {37, "<Left>"},
    {38, "<Up>"},        {39, "<Right>"},    {40, "<Down>"},     {45, "<Insert>"},    {46, "<Delete>"},
    {106, "Keypad *"},   {107, "Keypad +"},  {109, "Keypad -"},  {110, "Keypad ."},   {111, "Keypad /"},
};

constexpr NumberName kMouseNames[] = {
    {0, "Left Button"},         {1, "Right Button"},         {2, "Middle Button"},        {3, "No Button"},
    {4, "Left Pressed"},        {5, "Right Pressed"},        {6, "Middle Pressed"},       {7, "Left Released"},
    {8, "Right Released"},      {9, "Middle Released"},      {10, "Mouse Enter"},         {11, "Mouse Leave"},
    {16, "Joystick 1 Left"},    {17, "Joystick 1 Right"},    {18, "Joystick 1 Up"},       {19, "Joystick 1 Down"},
    {31, "Joystick 2 Left"},    {32, "Joystick 2 Right"},    {33, "Joystick 2 Up"},       {34, "Joystick 2 Down"},
    {50, "Glob Left Button"},   {51, "Glob Right Button"},   {52, "Glob Middle Button"},  {53, "Glob Left Pressed"},
    {54, "Glob Right Pressed"}, {55, "Glob Middle Pressed"}, {56, "Glob Left Released"},  {57, "Glob Right Released"},
    {58, "Glob Middle Released"}, {60, "Mouse Wheel Up"},    {61, "Mouse Wheel Down"},
};

constexpr NumberName kOtherNames[] = {
    {0, "Outside Room"}, {1, "Intersect Boundary"}, {2, "Game Start"},    {3, "Game End"},
    {4, "Room Start"},   {5, "Room End"},           {6, "No More Lives"}, {7, "Animation End"},
    {8, "End Of Path"},  {9, "No More Health"},     {30, "Close Button"}, {58, "Animation Update"},
};

constexpr NumberName kAsyncNames[] = {
    {60, "Image Loaded"}, {61, "Sound Loaded"}, {62, "HTTP"},      {63, "Dialog"},          {67, "Cloud"},
    {68, "Networking"},   {69, "Steam"},        {70, "Social"},    {71, "Push"},            {72, "Save-Load"},
    {73, "Audio Recording"}, {74, "Audio Playback"}, {75, "System Event"},
};

// Sized to the text: object names have no length limit.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The arguments are walked twice, once to measure and once to write. vsnprintf leaves its
    // va_list unusable for a second walk, so the copy is taken before the first call.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A format error gives a negative length; it ends as an empty string, just like a text of
    // length 0.
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    // The extra 1 makes room for the terminator, which lands on the string's own closing null.
    // With size() alone the last character would be cut off.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

// The result is never null, so callers can turn it straight into a std::string.
template <size_t N>
const char* Lookup(const NumberName (&table)[N], int number) {
    for (const NumberName& row : table) {
        if (row.number == number) return row.name;
    }
    return "<unknown>";
}

// Names made of a fixed prefix and a number ("User Defined 4", "Joystick 1 Button 3").
struct NumberedRange {
    int first, last;
    // Must take exactly one int, since LookupRange passes only the shifted number.
    const char* format;
    int base;  // the number shown is number - base
};

// The base is one below the first number, so buttons count from 1: 21 shows as 21 - 20 = 1 and 28
// as 8.
constexpr NumberedRange kMouseRanges[] = {
    {21, 28, "Joystick 1 Button %d", 20},
    {36, 43, "Joystick 2 Button %d", 35},
};
// Here the base equals the first number, so counting starts at 0: 10 gives "User Defined 0" and 25
// gives "User Defined 15".
constexpr NumberedRange kOtherRanges[] = {
    {10, 25, "User Defined %d", 10},
    {40, 47, "Outside View %d", 40},
    {50, 57, "Boundary View %d", 50},
};

// Writes `out` only on a match; on false the caller goes on to its exact table.
template <size_t N>
bool LookupRange(const NumberedRange (&ranges)[N], int number, std::string* out) {
    for (const NumberedRange& r : ranges) {
        if (number >= r.first && number <= r.last) {
            *out = Format(r.format, number - r.base);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string Key_GetName(int key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return Format("%c-key", key);
    // 96 gives "Keypad-0", 105 gives "Keypad-9".
    if (key >= 96 && key <= 105) return Format("Keypad-%d", key - 96);
    // 112 - 111 = 1 gives "F1", and 123 gives "F12".
    if (key >= 112 && key <= 123) return Format("F%d", key - 111);
    return Lookup(kKeyNames, key);
}

std::string MouseEvent_GetName(int number) {
    std::string ranged;
    if (LookupRange(kMouseRanges, number, &ranged)) return ranged;
    return Lookup(kMouseNames, number);
}

// 12 is in a range and gives "User Defined 2"; 58 lies just past the Boundary View range and is
// found in the table as "Animation Update".
std::string OtherEvent_GetName(int number) {
    std::string ranged;
    if (LookupRange(kOtherRanges, number, &ranged)) return ranged;
    return Lookup(kOtherNames, number);
}

std::string AsyncEvent_GetName(int number) { return Lookup(kAsyncNames, number); }

std::string Event_GetName(int type, int number) {
    switch (type) {
        case 0: return "Create Event";
        case 1: return "Destroy Event";
        case 2: return Format("Alarm Event for alarm %d", number);
        case 3: return Format(" Step Event%d", number);
        // A Step heading here would send the reader to the wrong event.
        case 4: return Format("Collision Event with %s", Object_GetName(number));
        case 5: return "Keyboard Event for " + Key_GetName(number) + " Key";
        case 6: return "Mouse Event for " + MouseEvent_GetName(number);
        case 7:
            // Type 7 is split at 60, where the asynchronous numbers begin: 30 gives "Other Event:
            // Close Button", 62 gives "Async Event: HTTP".
            if (number < 60) return "Other Event: " + OtherEvent_GetName(number);
            return "Async Event: " + AsyncEvent_GetName(number);
        case 8: return "Draw Event";
        case 9: return "Key Press Event for " + Key_GetName(number) + " Key";
        case 10: return "Key Release Event for " + Key_GetName(number) + " Key";
        case 14: return "PreCreate Event";
        default: return "<Unknown Event>";
    }
}
