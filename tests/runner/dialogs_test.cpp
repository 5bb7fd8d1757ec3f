// tests/runner/dialogs_test.cpp: the dialog built-ins where no dialog can be shown (headless), and
// on a real X server answered with keys and close requests: what each answers, and the
// "async_load" maps their requests deliver, in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "graphics/window_state.h"
#include "host/dialogs/dialogs.h"
#include "library/async_requests.h"
#include "library/ds/ds_map.h"
#include "runner/dialogs.h"
#include "runner/interaction_builtins.h"
#include "tests/core/builtin_call.h"
#include "tests/host/x_display.h"
#include "tests/runner/map_entry.h"

namespace {

using builtin_test::Call;
using builtin_test::CallPrepared;
using builtin_test::Real;
using builtin_test::Text;

// Each delivered event as "event: key=value ..." over the keys asked for.
std::vector<std::string> Delivered;
// The map keys Record prints, in this order. The fixture clears Delivered between tests but not
// this list, so a test that compares deliveries sets it first.
std::vector<const char*> Keys;

// The callback handed to AsyncRequests_Perform. It turns the map into text while the event is
// being delivered, so the tests can compare plain strings later. Strings appear in quotes and
// numbers bare, as in "63: id=4 result='742' value=742".
void Record(int32_t eventNumber, int32_t map) {
    std::string line = std::to_string(eventNumber) + ":";
    for (const char* key : Keys) line += std::string(" ") + key + "=" + MapEntry(map, key);
    Delivered.push_back(line);
}

// Selects the host that shows no dialogs and registers the interaction built-ins anew for each
// test. DialogWindows builds on it and only swaps the host, so both sets of tests share the
// registration, Delivered and the cleanup.
class HeadlessDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        HostDialogs_Select("null");
        Builtin_FreeAll();
        RegisterInteractionFunctions();
        Delivered.clear();
    }
    void TearDown() override {
        // A test that stops early may leave requests undelivered; they must not turn up in the
        // next test's Delivered.
        AsyncRequests_Clear();
        Builtin_FreeAll();
    }
};

// The result's text; "<none>" for a string value with no text, "unset:N" for an untouched number.
std::string Answer(const char* name, std::vector<RValue> args) {
    // The 7 is put in the result before the call, so a built-in that writes nothing is told apart
    // from one that answers 0. A genuine answer of 7 would also read "unset:7", so expected
    // answers have to avoid it.
    RValue r = CallPrepared(name, 7, args);
    for (RValue& a : args) RValue_FreeIfNeeded(&a);
    std::string out;
    if (r.Kind() == kKindString) out = RValue_StringText(&r) ? RValue_StringText(&r) : "<none>";
    else out = (r.real == 7 ? "unset:" : "") + std::to_string(int(r.real));
    // Only now may the result go: the text has been copied into the string returned.
    RValue_FreeIfNeeded(&r);
    return out;
}

// The three built-ins cancel differently: get_string returns a string value without text,
// get_integer leaves its result untouched, and show_question writes 0. The default "12" is never
// the answer.
TEST_F(HeadlessDialogs, ModalDialogsCountAsCancelledOrNo) {
    const struct {
        const char* builtin;
        const char* answer;
    } kCases[] = {
        {"get_string", "<none>"},
        {"get_integer", "unset:7"},
        {"show_question", "0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.builtin);
        EXPECT_EQ(Answer(c.builtin, {Text("Prompt"), Text("12")}), c.answer);
    }
    EXPECT_EQ(Answer("get_open_filename", {Text("Text|*.txt"), Text("a.txt")}), "<none>");
    EXPECT_EQ(Answer("get_save_filename_ext", {Text("Text|*.txt"), Text("a"), Text("/tmp"), Text("Save")}), "<none>");
}

// The request id a built-in returns; the arguments are freed.
int Id(const char* name, std::vector<RValue> args) {
    const int id = int(builtin_test::CallReal(name, args));
    for (RValue& a : args) RValue_FreeIfNeeded(&a);
    return id;
}

TEST_F(HeadlessDialogs, AsynchronousRequestsAnswerInOrderWithTheirMaps) {
    const int first = Id("get_string_async", {Text("Name?"), Text("Ann")});
    const int second = Id("show_question_async", {Text("Sure?")});
    const int third = Id("show_message_async", {Text("Hello")});
    const int fourth = Id("get_login_async", {Text("user"), Text("secret")});
    // Ids are compared with each other and not with fixed numbers, so the test does not depend on
    // where the counting starts.
    EXPECT_EQ(second, first + 1);
    Keys = {"id", "result", "value", "status", "username", "password"};
    // One request answers per pass: each waits until the one before it has been delivered.
    for (int frame = 0; frame < 8; ++frame) {
        // Delivery comes before showing, so an answer given at the end of one pass is delivered in
        // the next. If the first request is answered in pass 0, the fourth is delivered in pass 4;
        // eight passes leave room to spare.
        AsyncRequests_Perform(Record);
        DialogQueue_ShowPending();
    }
    // Fatal on a mismatch, because the lines below index four entries.
    ASSERT_EQ(Delivered.size(), 4u);
    EXPECT_EQ(Delivered[0], "63: id=" + std::to_string(first) + " result='' value=0 status=0 username=- password=-");
    EXPECT_EQ(Delivered[1], "63: id=" + std::to_string(second) + " result='' value=0 status=0 username=- password=-");
    // A message has nothing to refuse, so it reports status 1 even where no dialog can be shown,
    // unlike the other three kinds.
    EXPECT_EQ(Delivered[2], "63: id=" + std::to_string(third) + " result=- value=- status=1 username=- password=-");
    EXPECT_EQ(Delivered[3],
              "63: id=" + std::to_string(fourth) + " result=- value=- status=0 username='' password=''");
}

// Delivers the answered asynchronous requests frame by frame, as the main loop does.
void DeliverFrames(int frames) {
    // The frame count must exceed the number of requests, since the last answer needs one more
    // pass to be delivered.
    for (int frame = 0; frame < frames; ++frame) {
        AsyncRequests_Perform(Record);
        DialogQueue_ShowPending();
    }
}

// The same built-ins with real windows on a private X server; each window is answered by the
// driver with real key presses or the window manager's close request.
class DialogWindows : public HeadlessDialogs {
protected:
    void SetUp() override {
        // The skip returns before the base set-up, but googletest still runs TearDown, which
        // therefore has to work without it.
        if (!server_.Running())
            GTEST_SKIP() << "Xvfb could not start (" << server_.Failure() << "): dialog windows not tested";
        HeadlessDialogs::SetUp();
        // Must follow the base SetUp, which selects "null".
        HostDialogs_Select("sdl");
        // Dialogs without a title of their own show this caption, which the title checks rely on.
        Window_State.caption = "Atelox";
    }
    void TearDown() override {
        Window_State.caption.clear();
        HostDialogs_Select("null");
        HeadlessDialogs::TearDown();
    }
    // Runs `show` while the driver answers the windows as `script` says; their titles.
    std::vector<std::string> Drive(const std::function<void(XDriver&)>& script, const std::function<void()>& show) {
        // The failure check is not fatal, so the caller still compares the answer and titles and
        // reports those too.
        std::string failure;
        std::vector<std::string> titles = XDriver_Answer(server_.Display(), script, show, &failure);
        EXPECT_EQ(failure, "");
        return titles;
    }

    // Built with the fixture, so each test gets a server of its own, already started when SetUp
    // asks about it.
    XvfbServer server_;
};

// Typing adds to the default "12": " and more" gives "12 and more". For get_integer, BackSpace
// leaves "1" and typing makes "15.5"; Answer prints whole numbers, so "15" does not show whether
// the fraction was kept.
TEST_F(DialogWindows, ModalDialogsAnswerWhatWasTypedOrPressed) {
    const struct {
        const char* builtin;
        std::function<void(XDriver&)> act;
        const char* answer;
    } kCases[] = {
        {"get_string", [](XDriver& x) { x.Type(" and more").Key("Return"); }, "12 and more"},
        {"get_string", [](XDriver& x) { x.Type("x").Key("Escape"); }, "<none>"},
        {"get_string", [](XDriver& x) { x.Close(); }, "<none>"},
        {"get_integer", [](XDriver& x) { x.Key("BackSpace").Type("5.5").Key("Return"); }, "15"},
        {"get_integer", [](XDriver& x) { x.Key("Escape"); }, "unset:7"},
        {"show_question", [](XDriver& x) { x.Key("Return"); }, "1"},
        {"show_question", [](XDriver& x) { x.Key("Escape"); }, "0"},
        {"show_question", [](XDriver& x) { x.Close(); }, "0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.builtin);
        std::string answer;
        const auto titles = Drive(c.act, [&] { answer = Answer(c.builtin, {Text("Prompt"), Text("12")}); });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(titles, std::vector<std::string>{"Atelox"});
    }
}

// Each request is answered in its own window, shown only once the one before it was delivered.
TEST_F(DialogWindows, AsynchronousRequestsDeliverAcceptedCancelledAndClosedAnswers) {
    Keys = {"id", "result", "value", "status", "username", "password"};
    // The whole script is laid down before Start, with Next moving on to the following window. Its
    // twelve windows must come in the order the requests are made below.
    XDriver driver(server_.Display());
    ASSERT_EQ(driver.Failure(), "");
    driver.Type("42").Key("Return").Next().Key("Escape").Next().Close();  // three input queries
    driver.Next().Key("Return").Next().Key("Escape").Next().Close();        // three questions
    driver.Next().Key("Return").Next().Close();                             // two messages
    driver.Next().Type("ab").Key("Tab").Type("pw").Key("Return");          // four logins
    driver.Next().Key("Tab").Type("pw").Key("Return").Next().Key("Escape").Next().Close();
    driver.Start();
    // Kept in request order, so that entry i of Delivered, ids and kMaps all belong to the same
    // window.
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(Id("get_string_async", {Text("Name?"), Text("7")}));
    for (int i = 0; i < 3; ++i) ids.push_back(Id("show_question_async", {Text("Sure?")}));
    for (int i = 0; i < 2; ++i) ids.push_back(Id("show_message_async", {Text("Hello")}));
    for (int i = 0; i < 4; ++i) ids.push_back(Id("get_login_async", {Text(""), Text("")}));
    // Twelve requests need thirteen passes when one is answered in each; sixteen leave a margin.
    DeliverFrames(16);
    const std::vector<std::string> titles = driver.Finish();
    EXPECT_EQ(driver.Failure(), "");
    EXPECT_EQ(titles, (std::vector<std::string>{"Atelox", "Atelox", "Atelox", "Atelox", "Atelox", "Atelox", "Atelox",
                                                 "Atelox", "Login", "Login", "Login", "Login"}));
    // The first query appends "42" to its default "7", giving '742' as text and 742 as a number.
    // Closing a message counts the same as Return. Of the logins, the one with both fields typed
    // reports status 3; the one where Tab skips the user name reports 0, though its password is
    // still delivered.
    const char* const kMaps[] = {
        " result='742' value=742 status=1 username=- password=-",
        " result='' value=0 status=0 username=- password=-",
        " result='' value=0 status=0 username=- password=-",
        " result='1' value=1 status=1 username=- password=-",
        " result='' value=0 status=0 username=- password=-",
        " result='' value=0 status=0 username=- password=-",
        " result=- value=- status=1 username=- password=-",
        " result=- value=- status=1 username=- password=-",
        " result=- value=- status=3 username='ab' password='pw'",
        " result=- value=- status=0 username='' password='pw'",
        " result=- value=- status=0 username='' password=''",
        " result=- value=- status=0 username='' password=''",
    };
    // Fatal, because the loop runs over Delivered and would otherwise read past the end of ids and
    // kMaps.
    ASSERT_EQ(Delivered.size(), std::size(kMaps));
    for (size_t i = 0; i < Delivered.size(); ++i)
        EXPECT_EQ(Delivered[i], "63: id=" + std::to_string(ids[i]) + kMaps[i]) << i;
}

// Return is "Abort", Escape and the close box "Ignore" where the error may continue, else "Abort".
TEST_F(DialogWindows, ErrorDialogAbortsOrIgnores) {
    const struct {
        bool mayContinue;
        std::function<void(XDriver&)> act;
        int32_t result;
    } kCases[] = {
        {true, [](XDriver& x) { x.Key("Return"); }, 1},
        {true, [](XDriver& x) { x.Key("Escape"); }, 0},
        {true, [](XDriver& x) { x.Close(); }, 0},
        {false, [](XDriver& x) { x.Key("Escape"); }, 1},
    };
    for (const auto& c : kCases) {
        // Neither of the expected results, so a dialog that never returned an answer fails the
        // check.
        int32_t result = -2;
        const auto titles = Drive(c.act, [&] { result = ErrorDialog_Run("ERROR in action", c.mayContinue); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(titles, std::vector<std::string>{"Code Error"});
    }
}

// An open dialog asks again until the file exists; a save dialog adds the filter's extension.
TEST_F(DialogWindows, FileNameDialogsCheckWhatWasTyped) {
    // The process id in the name keeps test runs at the same time out of each other's files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("dialogs_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "there.txt") << "x";
    std::string opened, saved, cancelled;
    // One script serves three dialogs but four windows, as the missing file makes the first dialog
    // open twice.
    const auto titles = Drive(
        [](XDriver& x) {
            // The second window starts with the rejected name still in its field: "missing.txt"
            // has 11 characters, hence the 11 BackSpace presses before the new name is typed.
            x.Type("missing.txt").Key("Return").Next();
            x.Key("BackSpace").Key("BackSpace").Key("BackSpace").Key("BackSpace").Key("BackSpace").Key("BackSpace");
            x.Key("BackSpace").Key("BackSpace").Key("BackSpace").Key("BackSpace").Key("BackSpace");
            x.Type("there.txt").Key("Return").Next();
            // "out" becomes "out.txt" through the filter. No such file exists, and the save dialog
            // accepts it without asking again; the Escape then answers the last open dialog.
            x.Type("out").Key("Return").Next().Key("Escape");
        },
        [&] {
            opened = Answer("get_open_filename_ext", {Text("Text|*.txt"), Text(""), Text(folder.c_str()), Text("Pick")});
            saved = Answer("get_save_filename_ext", {Text("Text|*.txt"), Text(""), Text(folder.c_str()), Text("")});
            cancelled = Answer("get_open_filename_ext", {Text(""), Text(""), Text(folder.c_str()), Text("")});
        });
    EXPECT_EQ(opened, (folder / "there.txt").string());
    EXPECT_EQ(saved, (folder / "out.txt").string());
    EXPECT_EQ(cancelled, "<none>");
    EXPECT_EQ(titles, (std::vector<std::string>{"Pick", "Pick", "Save As", "Open"}));
    std::filesystem::remove_all(folder);
}

}  // namespace
