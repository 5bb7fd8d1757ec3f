// tests/runner/input/io_state_test.cpp: window messages becoming frame input: key and button sequences across frames, the current key, the key map, the keyboard string, the Shift sides and clearing.
#include "runner/input/io_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/runner_settings.h"
#include "graphics/gr_d3d.h"
#include "host/window/window.h"
#include "host/window/window_messages.h"
#include "runner/main_window.h"
#include "tests/runner/input/input_reset.h"

namespace {

// The frame's input phase as the main loop runs it.
void Frame() {
    // The pointer copy must come before the poll: the frame then shows pointer 0 as the previous
    // poll left it. With the calls swapped, the pointer test further down would read x as 31
    // instead of 30.
    IO_CopyPointers();
    IO_StartFrame();
}

// A key's frame tables as "held pressed released".
std::string KeyState(int32_t k) {
    // "110" is a key that went down in this frame and is still held, "100" one held from before,
    // "001" one just let go. "011" is a key pressed and released between two polls: both edges
    // show, but it is not held.
    return std::to_string(IO_KeyDown(k)) + std::to_string(IO_KeyPressed(k)) + std::to_string(IO_KeyReleased(k));
}
// Buttons are counted from 1 here and the device is fixed at 0.
std::string ButtonState(int32_t b) {
    return std::to_string(IO_MouseButtonDown(b, 0)) + std::to_string(IO_MouseButtonPressed(b, 0)) +
           std::to_string(IO_MouseButtonReleased(b, 0));
}

class IoState : public ::testing::Test {
protected:
    // The input state is global, so it is reset on both sides of each test. The reset also leaves
    // IO_FirstPoll false, without which messages sent before a test's first Frame would be
    // dropped.
    void SetUp() override { InputTest_Reset(); }
    void TearDown() override { InputTest_Reset(); }
};

TEST_F(IoState, KeysAcrossFrames) {
    struct Step {
        const char* what;
        std::function<void()> messages;
        std::string a;  // key 65
        int32_t currentKey, lastKey;
    };
    const Step steps[] = {
        {"down", [] { IO_OnKeyDown(65, 0, false); }, "110", 65, 65},
        {"still held", [] {}, "100", 65, 65},
        {"an auto-repeat presses nothing", [] { IO_OnKeyDown(65, 0, true); }, "100", 65, 65},
        {"up", [] { IO_OnKeyUp(65, 0); }, "001", 0, 65},
        {"nothing", [] {}, "000", 0, 65},
        {"down and up between two frames", [] { IO_OnKeyDown(65, 0, false); IO_OnKeyUp(65, 0); }, "011", 0, 65},
    };
    // The rows run on one shared state, so their order matters: "still held" reads "100" only
    // because the row before it pressed the key. The last key outlives the release, while the
    // current key drops to 0.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.messages();
        Frame();
        EXPECT_EQ(KeyState(65), s.a);
        EXPECT_EQ(IO_GetCurrentKey(), s.currentKey);
        EXPECT_EQ(IO_GetLastKey(), s.lastKey);
    }
}

TEST_F(IoState, TheFirstPollStartsTheLiveStateFromTheFrameState) {
    IO_FirstPoll = true;
    IO_SetKeyboardString("abc");
    // Written straight into the frame table, with no message behind it. It can read as held after
    // the poll only if the first poll copies the frame's keys into the live state.
    IO_FrameState.keyHeld[70] = 1;
    IO_OnKeyDown(65, 0, false);  // before the first poll: not kept
    Frame();
    EXPECT_FALSE(IO_FirstPoll);
    EXPECT_STREQ(IO_GetKeyboardString(), "abc");
    EXPECT_EQ(KeyState(70), "100");
    EXPECT_EQ(KeyState(65), "000");
    IO_OnKeyDown(65, 0, false);
    Frame();
    EXPECT_EQ(KeyState(65), "110");
}

TEST_F(IoState, ReleasingTheCurrentKeyFallsBackToTheEarlierHeldOne) {
    IO_OnKeyDown(65, 0, false);
    IO_OnKeyDown(66, 0, false);
    Frame();
    EXPECT_EQ(IO_GetCurrentKey(), 66);
    IO_OnKeyUp(66, 0);
    Frame();
    EXPECT_EQ(IO_GetCurrentKey(), 65);
    IO_OnKeyUp(65, 0);
    Frame();
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    // A release does not change the last key: 66 was the last one pressed, even though 65 was the
    // last one let go.
    EXPECT_EQ(IO_GetLastKey(), 66);
}

TEST_F(IoState, TheKeyMapTranslatesIncomingKeys) {
    IO_SetKeyMap(65, 66);
    IO_OnKeyDown(65, 0, false);
    Frame();
    EXPECT_EQ(KeyState(66), "110");
    EXPECT_EQ(KeyState(65), "000");
    IO_SetKeyMap(67, 300);  // past the tables: the key is ignored
    IO_OnKeyDown(67, 0, false);
    Frame();
    // Still 66 from the mapped press above, which shows that the press mapped to 300 left no
    // trace.
    EXPECT_EQ(IO_GetLastKey(), 66);
    EXPECT_EQ(IO_GetKeyMap(300), 300);
    // A negative number reads as 0, unlike 300, which comes back as itself.
    EXPECT_EQ(IO_GetKeyMap(-1), 0);
    IO_ResetKeyMap();
    EXPECT_EQ(IO_GetKeyMap(65), 65);
}

TEST_F(IoState, TheKeyboardStringTakesPrintableCharactersAndRestartsWhenFull) {
    IO_OnChar(8);  // backspace on an empty string
    IO_OnChar('\r');
    IO_OnChar('\t');
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    // Control characters stay out of the string but still become the last character, here the tab
    // sent last.
    EXPECT_EQ(IO_GetLastChar(), u'\t');

    // i runs from 0 to 1022, so 1022 letters 'a' come before the 'z'. The 'z' finds the string
    // full and starts a new one, which is why the '!' ends up second.
    for (int i = 0; i < 1023; ++i) IO_OnChar(char16_t(i == 1022 ? 'z' : 'a'));
    IO_OnChar('!');
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "z!");
    IO_OnChar(8);
    // Stored as one UTF-16 unit and read back as the three UTF-8 bytes E2 82 AC. The backspace
    // before it took away the '!'.
    IO_OnChar(0x20AC);
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "z\xE2\x82\xAC");
    EXPECT_EQ(IO_GetLastChar(), u'\u20AC');
}

TEST_F(IoState, ScriptsSetTheKeyboardStringAndTheNextPollKeepsIt) {
    const std::string tooLong(1030, 'x');
    const struct {
        const char* text;
        std::u16string units;
    } cases[] = {
        {nullptr, u""},
        {"h\xC3\xA9", u"h\u00E9"},
        // A character past the basic plane keeps its low 16 bits.
        {"\xF0\x9F\x98\x80", std::u16string(1, char16_t(0xF600))},
        {tooLong.c_str(), std::u16string(1024, u'x')},
        {"\xE2\x82", u"\u0082"},  // a sequence cut short ends with its last continuation byte
    };
    // The text goes in as UTF-8 and is kept as UTF-16 units: "h\xC3\xA9" is three bytes but two
    // units, and U+1F600 leaves 0xF600. Null gives an empty string, and 1030 letters are cut to
    // 1024. The length has to match the units, since typing continues from there.
    for (const auto& c : cases) {
        IO_SetKeyboardString(c.text);
        Frame();
        EXPECT_EQ(std::u16string(IO_FrameState.keyboardString), c.units);
        EXPECT_EQ(IO_KeyboardStringLength, int32_t(c.units.size()));
    }
    // The last case left the single unit 0x82, and the typed character is added after it.
    IO_OnChar('!');
    Frame();
    EXPECT_EQ(std::u16string(IO_FrameState.keyboardString), u"\u0082!");
}

TEST_F(IoState, MouseButtonsAcrossFrames) {
    struct Step {
        const char* what;
        std::function<void()> messages;
        std::string left;
        int32_t button, lastButton;
    };
    const Step steps[] = {
        {"left down", [] { IO_OnMouseDown(1, 5, 6); }, "110", 1, 1},
        {"held", [] {}, "100", 1, 1},
        {"up", [] { IO_OnMouseUp(1, 5, 6); }, "001", 0, 1},
        // A click completed between two frames is seen pressed and released, not held.
        {"click between frames", [] { IO_OnMouseDown(1, 7, 8); IO_OnMouseUp(1, 7, 8); }, "011", 0, 1},
        {"right click", [] { IO_OnMouseDown(2, 0, 0); }, "000", 2, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.messages();
        Frame();
        EXPECT_EQ(ButtonState(1), s.left);
        EXPECT_EQ(IO_GetMouseButton(0), s.button);
        EXPECT_EQ(IO_GetLastMouseButton(0), s.lastButton);
    }
    // Relies on the last row: the right button went down in that frame, so its press still shows.
    EXPECT_EQ(ButtonState(2), "110");
}

TEST_F(IoState, PointerZeroFollowsTheLeftButtonAndThePositionReachesDeviceZero) {
    IO_SetLiveMousePosition(30, -4);
    IO_OnMouseDown(1, 30, -4);
    Frame();
    EXPECT_EQ(IO_FrameState.deviceX[0], 30);
    EXPECT_EQ(IO_FrameState.deviceY[0], -4);
    EXPECT_EQ(IO_FrameState.mouseWindowX, 30);
    // The live record is read because this frame's copy was made before the poll saw the button.
    EXPECT_EQ(IO_LiveState.pointers[0].flags, kIoPointerMouseHeld);
    IO_SetLiveMousePosition(31, 2);
    Frame();
    // The frame's copy is taken before the poll moves the live record.
    EXPECT_EQ(IO_FrameState.pointers[0].x, 30);
    EXPECT_EQ(IO_LiveState.pointers[0].x, 31);
    IO_OnMouseUp(1, 31, 2);
    Frame();
    EXPECT_EQ(IO_LiveState.pointers[0].flags, 0u);
}

TEST_F(IoState, TheWheelLastsOneFrame) {
    bool handled = false;
    IO_OnWheelUp(0, 0, 0, &handled);
    EXPECT_TRUE(handled);
    Frame();
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_FALSE(IO_WheelDown(0));
    Frame();
    EXPECT_FALSE(IO_WheelUp(0));
}

TEST_F(IoState, ClearEmptiesKeysStringAndDeviceZeroButKeepsPointersAndTheKeyMap) {
    IO_SetKeyMap(70, 71);
    IO_OnKeyDown(65, 0, false);
    IO_OnChar('q');
    IO_OnMouseDown(1, 3, 4);
    bool handled = false;
    IO_OnWheelDown(0, 0, 0, &handled);
    Frame();
    // The tables hold three buttons per device, so index 3 is device 1 times 3 plus button 1 minus
    // 1.
    IO_FrameState.mouseHeld[3] = 1;  // device 1, left
    IO_Clear();
    EXPECT_EQ(KeyState(65), "000");
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_EQ(IO_GetLastChar(), 0);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(ButtonState(1), "000");
    EXPECT_EQ(IO_GetLastMouseButton(0), 0);
    EXPECT_FALSE(IO_WheelDown(0));
    // Only device 0 is cleared, so the button set by hand on device 1 survives.
    EXPECT_TRUE(IO_MouseButtonDown(1, 1));
    EXPECT_EQ(IO_LiveState.pointers[0].flags, kIoPointerMouseHeld);
    EXPECT_EQ(IO_GetKeyMap(70), 71);
    // Nothing is left in the live state for the next poll either.
    Frame();
    EXPECT_EQ(KeyState(65), "000");
    EXPECT_EQ(ButtonState(1), "000");
}

TEST_F(IoState, IndicesOutsideTheTablesReadAsNothingAndAreNotStored) {
    IO_OnKeyDown(65, 0, false);
    IO_OnMouseDown(1, 0, 0);
    Frame();
    for (int32_t k : {-1, 256}) {
        EXPECT_FALSE(IO_KeyDown(k));
        IO_ClearKey(k);
    }
    // The pairs lie just outside buttons 1 to 3 and the device range. Unchecked, button 4 of
    // device 0 would land on index 3, the left button of device 1.
    for (auto [b, d] : {std::pair{0, 0}, {4, 0}, {1, -1}, {1, 10}}) {
        EXPECT_FALSE(IO_MouseButtonDown(b, d));
        IO_ClearMouseButton(b, d);
        IO_SetMouseButton(b, d);
    }
    EXPECT_EQ(IO_GetMouseButton(10), 0);
    EXPECT_FALSE(IO_WheelUp(-1));
    IO_SetCurrentKey(256);
    EXPECT_EQ(IO_GetCurrentKey(), 65);
    EXPECT_EQ(IO_GetMouseButton(0), 1);

    IO_SetLastChar(0xE9);  // the byte widens as a signed value
    // 0xE9 is -23 as a signed byte, and -23 in 16 bits is 0xFFE9.
    EXPECT_EQ(IO_GetLastChar(), char16_t(0xFFE9));
    IO_SetLastKey(70);
    EXPECT_EQ(IO_LiveState.currentKey, 0);
    EXPECT_EQ(IO_GetLastKey(), 70);
}

// The keyboard pass's check before its walk: any table, any key from the first one asked, none below it.
TEST_F(IoState, AnyKeyFromSeesEveryTableAndNoKeyBelowTheFirst) {
    EXPECT_FALSE(IO_AnyKeyFrom(8));
    for (uint8_t* table : {IO_FrameState.keyHeld, IO_FrameState.keyPressed, IO_FrameState.keyReleased}) {
        for (int32_t k : {7, 8, 9, 15, 16, 100, 255}) {
            SCOPED_TRACE(k);
            table[k] = 1;
            EXPECT_EQ(IO_AnyKeyFrom(8), k >= 8);
            EXPECT_EQ(IO_AnyKeyFrom(9), k >= 9);
            EXPECT_TRUE(IO_AnyKeyFrom(0));
            // Emptied again so that each key is tested alone; a leftover 255 would make the later
            // checks for key 7 true.
            table[k] = 0;
        }
    }
    IO_FrameState.keyHeld[255] = 1;
    // 256 is one past the last key, so even a held 255 is not found, while a negative start takes
    // in the whole table.
    EXPECT_FALSE(IO_AnyKeyFrom(256));
    EXPECT_TRUE(IO_AnyKeyFrom(-5));
}

// The Shift sides have no messages: the poll reads the window's key state.
TEST_F(IoState, ShiftSidesComeFromThePoll) {
    RunnerHeadless = true;
    Window_State = WindowStateData{};
    GraphicsDevice = GraphicsDeviceData{};
    CreateMainWindow(320, 240);
    ASSERT_NE(Window_State.window, nullptr);
    // Handles whatever creating the window queued, before the first Shift message is posted.
    Platform_ProcessMessages();
    auto shift = [](uint32_t message, uint32_t scan) {
        // Both sides send the same key code, kVkShift, and differ only in the scan code, which
        // starts at bit 16 above a repeat count of 1. Left Shift gives 0x2A0001 and right Shift
        // 0x360001.
        HostWindow_PostMessage(Window_State.window, message, kVkShift, intptr_t(1 | scan << 16));
        Platform_ProcessMessages();
        Frame();
    };
    shift(kMsgKeyDown, 0x2A);  // left
    EXPECT_EQ(KeyState(kVkLShift), "110");
    // The plain Shift key goes down along with its side.
    EXPECT_EQ(KeyState(kVkShift), "110");
    EXPECT_EQ(KeyState(kVkRShift), "000");
    Frame();
    EXPECT_EQ(KeyState(kVkLShift), "100");
    shift(kMsgKeyUp, 0x2A);
    EXPECT_EQ(KeyState(kVkLShift), "001");
    shift(kMsgKeyDown, 0x36);  // right
    EXPECT_EQ(KeyState(kVkRShift), "110");
    // The window is destroyed while Window_State still holds its handle; clearing the state first
    // would lose it.
    Window_Destroy();
    Window_State = WindowStateData{};
}

}  // namespace
