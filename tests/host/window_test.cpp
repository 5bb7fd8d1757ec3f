// tests/host/window_test.cpp: the window layer: SDL keys to virtual keys and scan codes, SDL events
// to messages, the null window's queue, key state and default procedure, and the SDL window's
// queue under the offscreen driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/gpu/gpu_device.h"
#include "host/window/key_map.h"
#include "host/window/window.h"
#include "host/window/window_messages.h"
#include "host/window/window_sdl.h"

namespace {

// Letters and digits take their ASCII codes, upper case for letters, so SDLK_a gives 0x41. Left
// and right modifiers share one generic code here; which side was pressed is told by the scan code
// and the extended bit instead.
TEST(KeyMap, SdlKeysBecomeVirtualKeys) {
    struct Case {
        SDL_Keycode key;
        bool numLock;
        uint8_t vk;
    };
    // Num Lock matters to the keypad's digits and period: with it off, keypad 1 becomes End (0x23)
    // and the period Delete (0x2E), while divide stays 0x6F. An unknown key gives 0.
    constexpr Case kCases[] = {
        {SDLK_a, true, 0x41},          {SDLK_z, true, 0x5A},         {SDLK_0, true, 0x30},
        {SDLK_9, true, 0x39},          {SDLK_RETURN, true, 0x0D},    {SDLK_KP_ENTER, true, 0x0D},
        {SDLK_LSHIFT, true, 0x10},     {SDLK_RSHIFT, true, 0x10},    {SDLK_RCTRL, true, 0x11},
        {SDLK_RALT, true, 0x12},       {SDLK_ESCAPE, true, 0x1B},    {SDLK_LEFT, true, 0x25},
        {SDLK_DELETE, true, 0x2E},     {SDLK_KP_0, true, 0x60},      {SDLK_KP_9, true, 0x69},
        {SDLK_KP_1, false, 0x23},      {SDLK_KP_PERIOD, false, 0x2E}, {SDLK_KP_DIVIDE, false, 0x6F},
        {SDLK_F1, true, 0x70},         {SDLK_F12, true, 0x7B},       {SDLK_F24, true, 0x87},
        {SDLK_SEMICOLON, true, 0xBA},  {SDLK_QUOTE, true, 0xDE},     {SDLK_BACKQUOTE, true, 0xC0},
        {SDLK_UNKNOWN, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        EXPECT_EQ(KeyMap_ToVirtualKey(c.key, c.numLock), c.vk);
    }
}

TEST(KeyMap, PositionsBecomeScanCodesWithTheExtendedBit) {
    struct Case {
        SDL_Scancode position;
        uint8_t code;
        bool extended;
    };
    // The extended bit separates keys that share a code: right Alt from left Alt at 0x38, the Up
    // arrow from keypad 8 at 0x48. Right Shift is the exception, with a code of its own, 0x36, and
    // no extended bit.
    constexpr Case kCases[] = {
        {SDL_SCANCODE_A, 0x1E, false},     {SDL_SCANCODE_Q, 0x10, false},    {SDL_SCANCODE_LALT, 0x38, false},
        {SDL_SCANCODE_RALT, 0x38, true},   {SDL_SCANCODE_LCTRL, 0x1D, false}, {SDL_SCANCODE_RCTRL, 0x1D, true},
        {SDL_SCANCODE_RSHIFT, 0x36, false}, {SDL_SCANCODE_UP, 0x48, true},    {SDL_SCANCODE_KP_8, 0x48, false},
        {SDL_SCANCODE_KP_ENTER, 0x1C, true}, {SDL_SCANCODE_F11, 0x57, false}, {SDL_SCANCODE_UNKNOWN, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.position));
        const KeyScanCode scan = KeyMap_ToScanCode(c.position);
        EXPECT_EQ(scan.code, c.code);
        EXPECT_EQ(scan.extended, c.extended);
    }
}

// A null window with its creation message taken off, so each test sees only its own messages.
class NullWindow : public ::testing::Test {
protected:
    void SetUp() override {
        HostWindowParams params;
        params.width = 320;
        params.height = 200;
        window = HostWindow_Open(params, "null", nullptr);
        ASSERT_NE(window, nullptr);
        // Opening queues a size message, which would otherwise come first in each test's results.
        Drain();
    }
    void TearDown() override { HostWindow_Destroy(window); }

    // Takes messages off until none is left and returns them in order. The window's key state
    // follows messages as they are taken off, so draining also brings that state up to date.
    std::vector<HostMessage> Drain() {
        std::vector<HostMessage> messages;
        HostMessage m;
        while (HostWindow_PeekMessage(window, &m)) messages.push_back(m);
        return messages;
    }

    // Builds the key event as SDL would report it. The modifiers are those given in mod and not
    // worked out from earlier events, and a nonzero repeat marks a key that is being held down.
    static SDL_Event Key(SDL_Keycode key, SDL_Scancode position, bool down, Uint16 mod = 0, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = position;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return e;
    }

    // Returns the messages one event leads to, leaving the queue empty. Tests that need several
    // events to meet in the queue call HostWindow_TranslateSdlEvent themselves.
    std::vector<HostMessage> Translate(const SDL_Event& e) {
        HostWindow_TranslateSdlEvent(window, e);
        return Drain();
    }

    HostWindow* window = nullptr;
};

// Reduces messages to their numbers, for checks that are about which ones came and in what order.
std::vector<uint32_t> Ids(const std::vector<HostMessage>& messages) {
    std::vector<uint32_t> ids;
    for (const HostMessage& m : messages) ids.push_back(m.message);
    return ids;
}

TEST_F(NullWindow, OpeningQueuesOneRestoreSizeWithTheClientSize) {
    HostWindowParams params;
    params.width = 800;
    params.height = 600;
    HostWindow* other = HostWindow_Open(params, "null", nullptr);
    HostMessage m;
    ASSERT_TRUE(HostWindow_PeekMessage(other, &m));
    EXPECT_EQ(m.message, kMsgSize);
    EXPECT_EQ(m.wParam, kSizeRestored);
    // Width in the low 16 bits and height in the high 16: the shift binds tighter than the or,
    // giving 0x02580320.
    EXPECT_EQ(m.lParam, 800 | 600 << 16);
    EXPECT_FALSE(HostWindow_PeekMessage(other, &m));
    HostWindow_Destroy(other);
}

// The lParam of a key message is packed: repeat count in bits 0 to 15, scan code in 16 to 23,
// extended in 24, Alt held in 29, previously down in 30, being released in 31. So 0x21380001 reads
// as Alt held, extended, scan code 0x38, count 1.
TEST_F(NullWindow, KeyMessagesCarryTheKeyDataBits) {
    // A plain key: repeat count 1 and the scan code.
    std::vector<HostMessage> m = Translate(Key(SDLK_a, SDL_SCANCODE_A, true));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, kMsgKeyDown);
    EXPECT_EQ(m[0].wParam, 0x41u);
    EXPECT_EQ(uint32_t(m[0].lParam), 0x001E0001u);
    // Held: the previous-state bit.
    m = Translate(Key(SDLK_a, SDL_SCANCODE_A, true, 0, 1));
    EXPECT_EQ(uint32_t(m[0].lParam), 0x401E0001u);
    // Released: previous state and transition.
    m = Translate(Key(SDLK_a, SDL_SCANCODE_A, false));
    EXPECT_EQ(m[0].message, kMsgKeyUp);
    // Compared as 32 bits because bit 31 is set on a release, and in a wider signed lParam it
    // could be extended upwards.
    EXPECT_EQ(uint32_t(m[0].lParam), 0xC01E0001u);
    // With Alt held: a system key with the context bit.
    m = Translate(Key(SDLK_a, SDL_SCANCODE_A, true, KMOD_LALT));
    EXPECT_EQ(m[0].message, kMsgSysKeyDown);
    EXPECT_EQ(uint32_t(m[0].lParam), 0x201E0001u);
    // Right Alt: the generic Alt key, extended.
    m = Translate(Key(SDLK_RALT, SDL_SCANCODE_RALT, true, KMOD_RALT));
    EXPECT_EQ(m[0].message, kMsgSysKeyDown);
    EXPECT_EQ(m[0].wParam, kVkMenu);
    EXPECT_EQ(uint32_t(m[0].lParam), 0x21380001u);
    // F10 is a system key without Alt.
    m = Translate(Key(SDLK_F10, SDL_SCANCODE_F10, true));
    EXPECT_EQ(m[0].message, kMsgSysKeyDown);
    EXPECT_EQ(uint32_t(m[0].lParam), 0x00440001u);
    // A key with no virtual key sends nothing.
    EXPECT_TRUE(Translate(Key(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, true)).empty());
}

TEST_F(NullWindow, EditingKeysBringTheirCharactersWithThem) {
    struct Case {
        SDL_Keycode key;
        SDL_Scancode position;
        Uint16 mod;
        // Enter brings its character as a system character while Alt is held and as a plain one
        // otherwise.
        uint32_t charMessage;
        uintptr_t character;
    };
    constexpr Case kCases[] = {
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, kMsgChar, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, 0, kMsgChar, 9},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, kMsgChar, 13},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, kMsgChar, 13},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, kMsgChar, 27},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, kMsgSysChar, 13},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.character);
        const std::vector<HostMessage> m = Translate(Key(c.key, c.position, true, c.mod));
        // The key message comes first and its character second, so the character's checks read
        // m[1].
        ASSERT_EQ(m.size(), 2u);
        EXPECT_EQ(m[1].message, c.charMessage);
        EXPECT_EQ(m[1].wParam, c.character);
    }
    // Only the press brings a character.
    EXPECT_EQ(Ids(Translate(Key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false))), std::vector<uint32_t>{kMsgKeyUp});
}

TEST_F(NullWindow, TextBecomesOneCharacterPerUtf16Unit) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "a\xC3\xA9\xF0\x9F\x98\x80");  // a, e-acute, U+1F600
    const std::vector<HostMessage> m = Translate(e);
    ASSERT_EQ(m.size(), 4u);
    // The two-byte sequence C3 A9 is the one unit 0xE9. U+1F600 lies above 0xFFFF and takes a
    // surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits give 0xD83D and lower ten
    // 0xDE00.
    const uintptr_t units[] = {'a', 0xE9, 0xD83D, 0xDE00};
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].message, kMsgChar);
        EXPECT_EQ(m[i].wParam, units[i]);
    }
    // A malformed sequence is skipped, what follows it still arrives.
    std::snprintf(e.text.text, sizeof e.text.text, "\xC3(b");
    // The lead byte 0xC3 needs a continuation byte, and '(' is not one. Just the lead byte is
    // dropped, leaving '(' and 'b'.
    EXPECT_EQ(Translate(e).size(), 2u);
}

TEST_F(NullWindow, MouseMessagesCarryButtonsKeysAndPoint) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 10;
    e.motion.y = 20;
    std::vector<HostMessage> m = Translate(e);
    ASSERT_EQ(Ids(m), (std::vector<uint32_t>{kMsgSetCursor, kMsgMouseMove}));
    // The cursor message comes before the move and names its cause: the hit area in the low half,
    // the mouse message in the high half.
    EXPECT_EQ(m[0].lParam, intptr_t(kHitClient | kMsgMouseMove << 16));
    EXPECT_EQ(m[1].lParam, 10 | 20 << 16);
    // Outside the client area (while captured) there is no cursor to set.
    e.motion.x = -5;
    EXPECT_EQ(Ids(Translate(e)), std::vector<uint32_t>{kMsgMouseMove});

    // Presses Shift through the translator first, so that the mouse messages below have a key to
    // report.
    Translate(Key(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT));
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 3;
    e.button.y = 4;
    m = Translate(e);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, kMsgRButtonDown);
    // On a press the mask already includes the button that went down. On the release below its bit
    // is gone and Shift remains.
    EXPECT_EQ(m[0].wParam, kMkRButton | kMkShift);
    EXPECT_EQ(m[0].lParam, 3 | 4 << 16);
    e.type = SDL_MOUSEBUTTONUP;
    m = Translate(e);
    EXPECT_EQ(m[0].message, kMsgRButtonUp);
    EXPECT_EQ(m[0].wParam, kMkShift);
}

TEST_F(NullWindow, WheelDeltaIsSignedNotchesTimes120) {
    struct Case {
        Sint32 y;
        Uint32 direction;
        int16_t delta;
    };
    constexpr Case kCases[] = {
        {1, SDL_MOUSEWHEEL_NORMAL, 120}, {-2, SDL_MOUSEWHEEL_NORMAL, -240}, {1, SDL_MOUSEWHEEL_FLIPPED, -120},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.delta);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = c.y;
        e.wheel.direction = c.direction;
        const std::vector<HostMessage> m = Translate(e);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].message, kMsgMouseWheel);
        // The delta is in the high half of wParam and must be read as signed 16 bits: -240 is
        // stored as 0xFF10.
        EXPECT_EQ(int16_t(m[0].wParam >> 16), c.delta);
    }
    SDL_Event sideways{};
    sideways.type = SDL_MOUSEWHEEL;
    sideways.wheel.x = 1;
    // A purely horizontal turn has no vertical notches and sends nothing.
    EXPECT_TRUE(Translate(sideways).empty());
}

TEST_F(NullWindow, FocusAndCloseArriveAsTheirMessages) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    std::vector<HostMessage> m = Translate(e);
    // Losing focus deactivates the frame first and takes the keyboard focus last. Gaining it,
    // below, starts with the application's activation and again ends with the focus message. The
    // order is checked as well as the set.
    EXPECT_EQ(Ids(m), (std::vector<uint32_t>{kMsgNcActivate, kMsgActivate, kMsgActivateApp, kMsgKillFocus}));
    EXPECT_EQ(m[1].wParam, kActivateInactive);
    EXPECT_EQ(m[1].lParam, 0);
    EXPECT_FALSE(HostWindow_HasFocus(window));
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    EXPECT_EQ(Ids(Translate(e)), (std::vector<uint32_t>{kMsgActivateApp, kMsgNcActivate, kMsgActivate, kMsgSetFocus}));
    EXPECT_TRUE(HostWindow_HasFocus(window));
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_EQ(Ids(Translate(e)), std::vector<uint32_t>{kMsgClose});
    // SDL carries the new width in data1 and the height in data2, and they arrive packed into
    // lParam in that order.
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 500;
    e.window.data2 = 400;
    m = Translate(e);
    ASSERT_EQ(Ids(m), std::vector<uint32_t>{kMsgSize});
    EXPECT_EQ(m[0].lParam, 500 | 400 << 16);
}

// X reports the focus after the click that gave it; the shell clears its input on activation, so the
// activation must come first, as a system window gets it, or the click is lost.
TEST_F(NullWindow, TheClickThatActivatesTheWindowComesAfterTheActivation) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    const std::vector<uint32_t> activation = {kMsgActivateApp, kMsgNcActivate, kMsgActivate, kMsgSetFocus};
    // Joins two lists. The first is taken by value, so it can be extended and returned, and calls
    // can be nested.
    auto with = [](std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        std::vector<const SDL_Event*> events;
        std::vector<uint32_t> messages;
    };
    // A click still waiting in the queue when the focus arrives is moved behind the activation. In
    // the first row press and release both move, while the cursor and move messages queued before
    // them keep their place. In the second just the press was waiting, and the release arrives
    // later anyway. In the third there is no click, so the activation simply goes last.
    const Case cases[] = {
        {{&move, &down, &up, &focus}, with(with({kMsgSetCursor, kMsgMouseMove}, activation), {kMsgLButtonDown, kMsgLButtonUp})},
        {{&down, &focus, &up}, with(activation, {kMsgLButtonDown, kMsgLButtonUp})},
        {{&move, &focus}, with({kMsgSetCursor, kMsgMouseMove}, activation)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events.size());
        // No draining between the events: messages can be reordered only while they are still
        // queued.
        for (const SDL_Event* e : c.events) HostWindow_TranslateSdlEvent(window, *e);
        EXPECT_EQ(Ids(Drain()), c.messages);
        // A click taken off the queue already stays before the activation.
        HostWindow_TranslateSdlEvent(window, up);
        HostWindow_TranslateSdlEvent(window, focus);
        EXPECT_EQ(Ids(Drain()), with(activation, {kMsgLButtonUp}));
    }
}

TEST_F(NullWindow, KeyStateFollowsTheKeyMessagesTakenOff) {
    // The posted codes are the generic ones. Alt's side is read from the extended bit and Shift's
    // from the scan code, 0x36 being the right one.
    HostWindow_PostMessage(window, kMsgSysKeyDown, kVkMenu, intptr_t(kKeyDataExtended | kKeyDataAltDown));
    HostWindow_PostMessage(window, kMsgKeyDown, kVkShift, intptr_t(0x36u << 16));
    EXPECT_FALSE(HostWindow_IsKeyDown(window, kVkMenu));  // still queued
    Drain();
    // One message sets both the generic key and its right-hand key, and leaves the left-hand one
    // up. The release below clears both.
    EXPECT_TRUE(HostWindow_IsKeyDown(window, kVkMenu));
    EXPECT_TRUE(HostWindow_IsKeyDown(window, kVkRMenu));
    EXPECT_FALSE(HostWindow_IsKeyDown(window, kVkLMenu));
    EXPECT_TRUE(HostWindow_IsKeyDown(window, kVkRShift));
    HostWindow_PostMessage(window, kMsgSysKeyUp, kVkMenu, intptr_t(kKeyDataExtended | kKeyDataReleased));
    Drain();
    EXPECT_FALSE(HostWindow_IsKeyDown(window, kVkMenu));
    EXPECT_FALSE(HostWindow_IsKeyDown(window, kVkRMenu));
    // Virtual keys run from 0 to 255, so 256 must read as not down and not as an entry past the
    // range.
    EXPECT_FALSE(HostWindow_IsKeyDown(window, 256));
}

TEST_F(NullWindow, TheDefaultProcedureClosesOnAltF4AndOpensTheMenuOnAltEnter) {
    // The procedure answers by posting to the same window's queue. Four messages go in and two
    // come out: F4 and Enter count only in their system form, with Alt held, and the plain key and
    // character after them lead to nothing.
    HostWindow_DefaultProc(window, HostMessage{kMsgSysKeyDown, kVkF4, intptr_t(kKeyDataAltDown)});
    HostWindow_DefaultProc(window, HostMessage{kMsgSysChar, '\r', intptr_t(kKeyDataAltDown)});
    HostWindow_DefaultProc(window, HostMessage{kMsgKeyDown, kVkF4, 0});
    HostWindow_DefaultProc(window, HostMessage{kMsgChar, '\r', 0});
    const std::vector<HostMessage> m = Drain();
    ASSERT_EQ(Ids(m), (std::vector<uint32_t>{kMsgClose, kMsgSysCommand}));
    EXPECT_EQ(m[1].wParam, kSysCommandKeyMenu);
    EXPECT_EQ(m[1].lParam, '\r');
}

TEST_F(NullWindow, PostedMessagesWaitInOrderBehindEachOther) {
    HostWindow_PostMessage(window, kMsgClose, 0, 0);
    // Quitting queues a message like any other, behind what is already waiting, with the exit code
    // in wParam.
    HostWindow_PostQuit(window, 3);
    const std::vector<HostMessage> m = Drain();
    ASSERT_EQ(Ids(m), (std::vector<uint32_t>{kMsgClose, kMsgQuit}));
    EXPECT_EQ(m[1].wParam, 3u);
}

TEST_F(NullWindow, CursorAndCaptureChangesAreKept) {
    EXPECT_EQ(HostWindow_GetCursor(window), -1);
    HostWindow_SetCursor(window, kHostCursorHelp);
    EXPECT_EQ(HostWindow_GetCursor(window), kHostCursorHelp);
    // A number that is not one of the cursors falls back to -1, the value a new window starts
    // with, rather than keeping the previous cursor.
    HostWindow_SetCursor(window, 99);
    EXPECT_EQ(HostWindow_GetCursor(window), -1);
    HostWindow_SetCapture(window, true);
    EXPECT_TRUE(HostWindow_HasCapture(window));
    HostWindow_SetCapture(window, false);
    EXPECT_FALSE(HostWindow_HasCapture(window));
}

// A script may move the cursor to any screen point: the client point wraps into the message's
// 16-bit halves, as the system's own messages do.
TEST_F(NullWindow, AWarpToTheEndsOfTheRangeArrivesAsAMoveInClientPixels) {
    int x = 0, y = 0;
    HostWindow_GetPosition(window, &x, &y);
    ASSERT_GT(x, 0);  // centred on the pretend screen: the lowest point lies left of the window
    HostWindow_WarpCursor(window, INT32_MIN, INT32_MAX);
    const std::vector<HostMessage> m = Drain();
    ASSERT_EQ(Ids(m), std::vector<uint32_t>{kMsgMouseMove});
    // Screen point less window position, worked out in unsigned arithmetic because INT32_MIN - x
    // would overflow a signed int. Only the low 16 bits are kept: with x at 100, the client x is
    // 0x10000 - 100 = 0xFF9C.
    const uint32_t clientX = uint16_t(uint32_t(INT32_MIN) - uint32_t(x)), clientY = uint16_t(uint32_t(INT32_MAX) - uint32_t(y));
    EXPECT_EQ(m[0].lParam, intptr_t(clientX | clientY << 16));
    int cx = 0, cy = 0;
    // The screen position is kept in full, so it reads back exactly even though the message had to
    // wrap.
    HostWindow_GetCursorScreenPosition(window, &cx, &cy);
    EXPECT_EQ(cx, INT32_MIN);
    EXPECT_EQ(cy, INT32_MAX);
}

TEST(NullScreen, WindowsAreCentredInsideTheirFrameOnThePretendScreen) {
    HostScreenInfo screen;
    screen.width = 1366;
    screen.height = 768;
    screen.captionHeight = 23;
    screen.frameThickness = 8;
    // Sets the pretend screen for the null driver as a whole, not for one window. It is put back
    // with a null at the end, or later tests would open on this screen.
    HostScreen_SetNull(&screen);
    HostScreenInfo read;
    ASSERT_TRUE(HostScreen_GetInfo("null", &read));
    EXPECT_EQ(read.width, 1366);

    HostWindowParams params;
    params.width = 800;
    params.height = 600;
    HostWindow* window = HostWindow_Open(params, "null", nullptr);
    int w, h, x, y;
    HostWindow_GetFrameSize(window, &w, &h);
    // The frame adds its thickness on both sides: 800 + 2 * 8 = 816. The height also has the
    // caption: 600 + 2 * 8 + 23 = 639.
    EXPECT_EQ(w, 816);
    EXPECT_EQ(h, 639);
    HostWindow_GetPosition(window, &x, &y);
    // The position is that of the client area, not of the frame. The centred frame starts at (275,
    // 64), with 129 / 2 cut to 64, and the client area 8 further right and 8 + 23 = 31 further
    // down: (283, 95).
    EXPECT_EQ(x, (1366 - 816) / 2 + 8);
    EXPECT_EQ(y, (768 - 639) / 2 + 31);
    // The outer corner goes where asked; the client area keeps its size inside the frame.
    HostWindow_SetFramePosition(window, 10, 20);
    HostWindow_GetPosition(window, &x, &y);
    // The outer corner (10, 20) plus the same offsets of 8 and 31.
    EXPECT_EQ(x, 18);
    EXPECT_EQ(y, 51);
    HostWindow_GetClientSize(window, &w, &h);
    EXPECT_EQ(w, 800);
    HostWindow_Destroy(window);
    HostScreen_SetNull(nullptr);
}

TEST(NullScreen, AWindowOfTheNullDriverGivesTheNullGraphicsDevice) {
    HostWindow* window = HostWindow_Open(HostWindowParams{}, "null", nullptr);
    // There is no SDL window behind it, so code that needs one has to check for null.
    EXPECT_EQ(HostWindow_GetSdlWindow(window), nullptr);
    GpuDeviceParams params;
    params.window = window;
    // No driver is asked for by name: the device follows from the window given in the parameters.
    CGpuDevice* device = GpuDevice_Create(params, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->Name(), "null");
    // The device goes before the window it was created for.
    delete device;
    HostWindow_Destroy(window);
}

TEST(WindowDrivers, AnUnknownDriverIsRefusedWithItsName) {
    std::string why;
    EXPECT_EQ(HostWindow_Open(HostWindowParams{}, "gdi", &why), nullptr);
    // Looks for the name inside the reason and leaves the rest of the wording open.
    EXPECT_NE(why.find("gdi"), std::string::npos);
}

// A real SDL window under the offscreen driver: its events reach its queue as messages.
TEST(SdlWindow, PushedEventsArriveAsMessagesOfTheirWindow) {
    // Must be set before the window is opened, because SDL chooses its video driver from this
    // variable when video starts. The 1 replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    HostWindowParams params;
    params.width = 300;
    params.height = 200;
    std::string why;
    HostWindow* window = HostWindow_Open(params, "sdl", &why);
    // A machine where SDL video cannot start skips the test instead of failing it.
    if (!window) GTEST_SKIP() << "SDL video cannot start here: " << why;
    EXPECT_STREQ(HostWindow_DriverName(window), "sdl");
    HostMessage m;
    ASSERT_TRUE(HostWindow_PeekMessage(window, &m));
    EXPECT_EQ(m.message, kMsgSize);
    while (HostWindow_PeekMessage(window, &m)) {}  // whatever the driver said about the new window

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    // The window ID is what leads an event to its window. Without the right one it would be
    // dropped, like the copy pushed below.
    e.key.windowID = SDL_GetWindowID(HostWindow_GetSdlWindow(window));
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    // SDL_PushEvent returns 1 when the event was queued, and 0 when a filter took it out.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    e.key.windowID = 12345;  // no window of ours: dropped
    SDL_PushEvent(&e);
    std::vector<uint32_t> ids;
    while (HostWindow_PeekMessage(window, &m)) ids.push_back(m.message);
    // One press gives the key message and its character. The copy with the foreign ID would have
    // added a second pair.
    EXPECT_EQ(ids, (std::vector<uint32_t>{kMsgKeyDown, kMsgChar}));

    // The graphics device draws into this window (and keeps the driver loaded for the process).
    GpuDeviceParams gpu;
    gpu.window = window;
    gpu.present.width = 300;
    gpu.present.height = 200;
    // Where OpenGL is not available the device is null and the block is skipped, so the window
    // checks after it still run.
    if (CGpuDevice* device = GpuDevice_CreateOpenGL(gpu, &why)) {
        EXPECT_STREQ(device->Name(), "opengl");
        delete device;
    }

    HostWindow_SetTitle(window, "caption");
    EXPECT_STREQ(SDL_GetWindowTitle(HostWindow_GetSdlWindow(window)), "caption");
    HostWindow_SetCursor(window, kHostCursorHand);
    EXPECT_EQ(HostWindow_GetCursor(window), kHostCursorHand);
    HostScreenInfo screen;
    EXPECT_TRUE(HostScreen_GetInfo("sdl", &screen));
    EXPECT_GT(screen.width, 0);
    EXPECT_TRUE(screen.bitsPerPixel == 16 || screen.bitsPerPixel == 32);
    HostWindow_Destroy(window);
}

TEST(SdlWindow, PushedFingersArriveAsPointerMessages) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    HostWindowParams params;
    params.width = 400;
    params.height = 200;
    std::string why;
    HostWindow* window = HostWindow_Open(params, "sdl", &why);
    if (!window) GTEST_SKIP() << "SDL video cannot start here: " << why;
    HostMessage m;
    while (HostWindow_PeekMessage(window, &m)) {}
    const Uint32 id = SDL_GetWindowID(HostWindow_GetSdlWindow(window));
    // SDL gives finger positions as shares of the window from 0 to 1, and the translation scales
    // them by the client size. An ASSERT in here leaves the lambda and not the test.
    const auto push = [id](Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.windowID = id;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    // Fingers get the lowest free pointer number; a lifted one frees its number.
    push(SDL_FINGERDOWN, 70, 0.25f, 0.5f);
    push(SDL_FINGERDOWN, 71, 0.5f, 0.25f);
    push(SDL_FINGERMOTION, 71, 0.75f, 0.25f);
    push(SDL_FINGERUP, 70, 0.25f, 0.5f);
    push(SDL_FINGERDOWN, 72, 1.0f, 1.0f);
    push(SDL_FINGERMOTION, 99, 0.5f, 0.5f);  // never went down: dropped
    struct Expected {
        uint32_t message;
        uintptr_t pointer;
        int x, y;
    };
    // Finger 70 takes number 0 and 71 takes 1. Lifting 70 frees 0, which 72 then gets although 71
    // is still down. Positions are shares of 400 x 200: (0.25, 0.5) becomes (100, 100) and (0.75,
    // 0.25) becomes (300, 50).
    constexpr Expected kExpected[] = {
        {kMsgPointerDown, 0, 100, 100}, {kMsgPointerDown, 1, 200, 50}, {kMsgPointerUpdate, 1, 300, 50},
        {kMsgPointerUp, 0, 100, 100},   {kMsgPointerDown, 0, 400, 200},
    };
    std::vector<HostMessage> got;
    while (HostWindow_PeekMessage(window, &m)) got.push_back(m);
    // The count must match before the loop, which indexes both lists together. It also shows that
    // finger 99 left no message.
    ASSERT_EQ(got.size(), std::size(kExpected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].message, kExpected[i].message);
        EXPECT_EQ(got[i].wParam, kExpected[i].pointer);
        // Each coordinate is a signed 16-bit half of lParam, x low and y high.
        EXPECT_EQ(int16_t(got[i].lParam & 0xFFFF), kExpected[i].x);
        EXPECT_EQ(int16_t(got[i].lParam >> 16 & 0xFFFF), kExpected[i].y);
    }
    // A graphics device keeps the driver loaded for the process, so its own allocations stay named.
    GpuDeviceParams gpu;
    gpu.window = window;
    gpu.present.width = 400;
    gpu.present.height = 200;
    // Deleting a null pointer does nothing in C++, so a device that could not be made needs no
    // check.
    delete GpuDevice_CreateOpenGL(gpu, &why);
    HostWindow_Destroy(window);
}

}  // namespace
