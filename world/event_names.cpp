// world/event_names.cpp: fixed English names of events, keys, mouse, Other and asynchronous event numbers.
#include "world/event_names.h"

#include <cstdio>

#include "world/object_names.h"

namespace {

struct NumberName {
    int number;
    const char* name;
};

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
    const char* format;
    int base;  // the number shown is number - base
};

constexpr NumberedRange kMouseRanges[] = {
    {21, 28, "Joystick 1 Button %d", 20},
    {36, 43, "Joystick 2 Button %d", 35},
};
constexpr NumberedRange kOtherRanges[] = {
    {10, 25, "User Defined %d", 10},
    {40, 47, "Outside View %d", 40},
    {50, 57, "Boundary View %d", 50},
};

template <size_t N>
const char* LookupRange(const NumberedRange (&ranges)[N], int number, char* buffer, size_t size) {
    for (const NumberedRange& r : ranges) {
        if (number >= r.first && number <= r.last) {
            std::snprintf(buffer, size, r.format, number - r.base);
            return buffer;
        }
    }
    return nullptr;
}

char KeyBuffer[64];
char EventBuffer[512];
char MouseBuffer[64];
char OtherBuffer[64];

}  // namespace

const char* Key_GetName(int key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        std::snprintf(KeyBuffer, sizeof KeyBuffer, "%c-key", key);
        return KeyBuffer;
    }
    if (key >= 96 && key <= 105) {
        std::snprintf(KeyBuffer, sizeof KeyBuffer, "Keypad-%d", key - 96);
        return KeyBuffer;
    }
    if (key >= 112 && key <= 123) {
        std::snprintf(KeyBuffer, sizeof KeyBuffer, "F%d", key - 111);
        return KeyBuffer;
    }
    return Lookup(kKeyNames, key);
}

const char* MouseEvent_GetName(int number) {
    if (const char* ranged = LookupRange(kMouseRanges, number, MouseBuffer, sizeof MouseBuffer)) return ranged;
    return Lookup(kMouseNames, number);
}

const char* OtherEvent_GetName(int number) {
    if (const char* ranged = LookupRange(kOtherRanges, number, OtherBuffer, sizeof OtherBuffer)) return ranged;
    return Lookup(kOtherNames, number);
}

const char* AsyncEvent_GetName(int number) { return Lookup(kAsyncNames, number); }

const char* Event_GetName(int type, int number) {
    char* out = EventBuffer;
    const size_t size = sizeof EventBuffer;
    switch (type) {
        case 0: return "Create Event";
        case 1: return "Destroy Event";
        case 2: std::snprintf(out, size, "Alarm Event for alarm %d", number); return out;
        case 3: std::snprintf(out, size, " Step Event%d", number); return out;
        case 4: std::snprintf(out, size, " Step Event%s", Object_GetName(number)); return out;
        case 5: std::snprintf(out, size, "%s%s%s", "Keyboard Event for ", Key_GetName(number), " Key"); return out;
        case 6: std::snprintf(out, size, "%s%s", "Mouse Event for ", MouseEvent_GetName(number)); return out;
        case 7:
            if (number < 60) {
                std::snprintf(out, size, "%s%s", "Other Event: ", OtherEvent_GetName(number));
            } else {
                std::snprintf(out, size, "Async Event: %s", AsyncEvent_GetName(number));
            }
            return out;
        case 8: return "Draw Event";
        case 9: std::snprintf(out, size, "%s%s%s", "Key Press Event for ", Key_GetName(number), " Key"); return out;
        case 10: std::snprintf(out, size, "%s%s%s", "Key Release Event for ", Key_GetName(number), " Key"); return out;
        case 14: return "PreCreate Event";
        default: return "<Unknown Event>";
    }
}
