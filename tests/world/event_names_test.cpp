// tests/world/event_names_test.cpp: composed event and key names.
#include "world/event_names.h"

#include <gtest/gtest.h>

namespace {

TEST(EventNames, Events) {
    struct Case {
        int type, number;
        const char* name;
    };
    // Some types split by number: type 7 gives "Other Event" for 14, 52 and 58 but "Async Event"
    // for 62 and 64. An unnamed number in a known type keeps its prefix, as 64 does, while types
    // 12 and -5 lose the whole name. The leading space in " Step Event1" is part of the expected
    // text.
    const Case cases[] = {
        {0, 0, "Create Event"},
        {2, 11, "Alarm Event for alarm 11"},
        {3, 1, " Step Event1"},
        {5, 37, "Keyboard Event for <Left> Key"},
        {9, 65, "Key Press Event for A-key Key"},
        {10, 112, "Key Release Event for F1 Key"},
        {6, 4, "Mouse Event for Left Pressed"},
        {6, 23, "Mouse Event for Joystick 1 Button 3"},
        {7, 14, "Other Event: User Defined 4"},
        {7, 52, "Other Event: Boundary View 2"},
        {7, 62, "Async Event: HTTP"},
        {7, 64, "Async Event: <unknown>"},
        {8, 0, "Draw Event"},
        {12, 0, "<Unknown Event>"},
        {14, 0, "PreCreate Event"},
        {-5, 0, "<Unknown Event>"},
        {4, 9999, "Collision Event with <undefined>"},
        {7, 58, "Other Event: Animation Update"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Event_GetName(c.type, c.number), c.name);
    }
}

TEST(EventNames, Keys) {
    struct Case {
        int key;
        const char* name;
    };
    // Codes 48 and 90 are named by their own character, while 100 and 120 count from a base: F1 is
    // 112, so 120 is F9.
    const Case cases[] = {{0, "<no key>"},   {8, "<Backspace>"}, {48, "0-key"}, {90, "Z-key"},
                          {100, "Keypad-4"}, {106, "Keypad *"},  {120, "F9"},   {124, "<unknown>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Key_GetName(c.key), c.name);
    }
}

}  // namespace
