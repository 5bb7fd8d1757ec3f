// tests/host/dialog_windows_test.cpp: the SDL dialogs on a real X server: the button box and the
// entry window answered with real keys, clicks and close requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/dialogs/dialogs.h"
#include "tests/host/x_display.h"

namespace {

class DialogWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.Running())
            GTEST_SKIP() << "Xvfb could not start (" << server_.Failure() << "): dialog windows not tested";
        HostDialogs_Select("sdl");
    }
    void TearDown() override { HostDialogs_Select("null"); }

    // Runs `show` while the driver answers; the titles of the windows it answered.
    std::vector<std::string> Answer(const std::function<void(XDriver&)>& script, const std::function<void()>& show) {
        std::string failure;
        std::vector<std::string> titles = XDriver_Answer(server_.Display(), script, show, &failure);
        EXPECT_EQ(failure, "");
        return titles;
    }

    XvfbServer server_;
};

// The button box knows Return, Escape and the close box; four buttons as the error dialog has.
TEST_F(DialogWindows, ButtonBoxAnswersReturnEscapeAndClose) {
    const char* const buttons[] = {"Abort", "Ignore", "Copy", "Clear"};
    const struct {
        const char* name;
        std::function<void(XDriver&)> act;
        int defaultButton, escapeButton, pressed;
    } kCases[] = {
        {"Return", [](XDriver& x) { x.Key("Return"); }, 0, 1, 0},
        {"Return, other default", [](XDriver& x) { x.Key("Return"); }, 2, 1, 2},
        {"Escape", [](XDriver& x) { x.Key("Escape"); }, 0, 1, 1},
        {"close box", [](XDriver& x) { x.Close(); }, 0, 3, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        int pressed = -2;
        const auto titles = Answer(c.act, [&] {
            pressed = HostDialog_Buttons("Code Error", "Something failed", buttons, 4, c.defaultButton, c.escapeButton);
        });
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(titles, std::vector<std::string>{"Code Error"});
    }
}

// An error report wider and taller than the screen (1024 x 768 here) is shown whole: its long lines
// wrap within the window, which stays on the screen, and its end is reached by scrolling.
TEST_F(DialogWindows, ALongTextWrapsAndScrollsToItsLastCharacter) {
    std::string text = "\r\n___________________________________________\r\n";
    text += "ERROR in\r\naction number 1\r\nof Step Event0\r\nfor object obj_player:\r\n\r\n";
    for (int i = 0; i < 60; ++i) text += "#  line " + std::to_string(i) + " of a frame that goes on: " + std::string(120, 'x') + "\r\n";
    text += std::string(300, 'y') + " and the very last word";
    const char* const buttons[] = {"Abort", "Copy", "Clear"};
    const struct {
        const char* name;
        std::function<void(XDriver&)> act;
    } kCases[] = {
        {"End key", [](XDriver& x) { x.Key("End").Key("Return"); }},
        {"page by page", [](XDriver& x) {
             for (int i = 0; i < 40; ++i) x.Key("Next");
             x.Key("Return");
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Answer(c.act, [&] { HostDialog_Buttons("Code Error", text.c_str(), buttons, 3, 0, 0); });
        const HostDialogLayout& l = HostDialog_LastLayout();
        ASSERT_FALSE(l.lines.empty());
        // Nothing was cut: every character but the breaks is in the lines, in order.
        std::string shown, wanted;
        for (const std::string& line : l.lines) shown += line;
        for (char ch : text)
            if (ch != '\r' && ch != '\n' && ch != ' ') wanted += ch;
        shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
        EXPECT_EQ(shown, wanted);
        EXPECT_LE(l.widestLine, l.textWidth);
        EXPECT_LE(l.windowWidth, 1024);
        EXPECT_LE(l.windowHeight, 768);
        // Scrolled to the end: the last line, with the text's last character, is shown.
        EXPECT_LT(l.shownCount, int(l.lines.size()));
        EXPECT_EQ(l.firstShown + l.shownCount, int(l.lines.size()));
        EXPECT_EQ(l.lines.back().back(), 'd');
    }
}

// The OK and Cancel buttons' centres, from the window's right and bottom edges.
constexpr int kOkX = -144, kCancelX = -56, kButtonsY = -29;

TEST_F(DialogWindows, EntryWindowTakesTypedTextOnlyWhenAccepted) {
    const struct {
        const char* name;
        const char* preset;
        std::function<void(XDriver&)> act;
        int answer;
        const char* text;
    } kCases[] = {
        {"typed, Return", "", [](XDriver& x) { x.Type("Ann Lee").Key("Return"); }, 1, "Ann Lee"},
        {"typed after the preset", "12", [](XDriver& x) { x.Type("3").Key("KP_Enter"); }, 1, "123"},
        // Backspace drops a whole UTF-8 character.
        {"backspace", "n\xC3\xA9", [](XDriver& x) { x.Key("BackSpace").Type("o").Key("Return"); }, 1, "no"},
        {"OK clicked", "x", [](XDriver& x) { x.Type("y").Click(kOkX, kButtonsY); }, 1, "xy"},
        {"Cancel clicked", "x", [](XDriver& x) { x.Type("y").Click(kCancelX, kButtonsY); }, 0, "x"},
        {"Escape", "x", [](XDriver& x) { x.Type("y").Key("Escape"); }, 0, "x"},
        {"close box", "x", [](XDriver& x) { x.Type("y").Close(); }, 0, "x"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        HostDialogField field{nullptr, false, c.preset};
        int answer = -2;
        const auto titles = Answer(c.act, [&] { answer = HostDialog_Entry("Name", "Who are you?", &field, 1); });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(field.text, c.text);
        EXPECT_EQ(titles, std::vector<std::string>{"Name"});
    }
}

TEST_F(DialogWindows, EntryWindowTabMovesBetweenFields) {
    HostDialogField fields[2] = {{"Username", false, ""}, {"Password", true, "old"}};
    int answer = -2;
    Answer([](XDriver& x) { x.Type("bo").Key("Tab").Key("BackSpace").Type("K!").Key("Tab").Type("b").Key("Return"); },
           [&] { answer = HostDialog_Entry("Login", "", fields, 2); });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(fields[0].text, "bob");
    EXPECT_EQ(fields[1].text, "olK!");
}

}  // namespace
