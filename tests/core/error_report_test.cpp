// tests/core/error_report_test.cpp: the error report's text, its display and the fatal paths.
#include "core/error_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/console.h"
#include "core/event_context.h"
#include "core/game_options.h"
#include "core/pending_room.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "core/stack_trace.h"
#include "runner/runner_hooks.h"

namespace {

class ErrorReport : public ::testing::Test {
protected:
    // HeadingVariants also calls this before each case, since a fatal error leaves its flags, its
    // text and the pending room behind.
    void SetUp() override {
        Runner_InstallHooks();
        Error_ResetState();
        RunnerHeadless = true;
        LaunchedGameMode = false;
        GameOptions.abortOnError = false;
        PendingRoom = kPendingNone;
        EventContext = {0, 0, 0, 0};
        // The records are local variables of the tests, so a head left over from an earlier one
        // would point into a dead stack frame.
        StackTraceHead = nullptr;
    }
    void TearDown() override {
        Error_ResetState();
        LaunchedGameMode = false;
        GameOptions.abortOnError = false;
        StackTraceHead = nullptr;
        EventContext = {0, 0, 0, 0};
        Console_SetLogFile(TConsole::kOutputLog, nullptr);
    }
    // An absent error and one without text both give an empty string; a test that needs to tell
    // them apart looks at ErrorState.lastError.
    static std::string LastError() {
        return ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : "";
    }
};

TEST_F(ErrorReport, ReportTextWithEventHeadingAndCallChain) {
    EventContext = {3, 3, 0, 0};  // Step event 0 of object 3, first action
    // The records are linked, not copied, so they must stay in scope until popped, innermost
    // first. The report lists the newest first, and a line of -1 is left out of its text.
    StackTraceRecord outer, inner;
    StackTrace_Push(&outer, "quill_Script_outer", -1);
    StackTrace_Push(&inner, "quill_Script_inner", 12);
    Error_BuildReport("Something went wrong.", 0);
    StackTrace_Pop(&inner);
    StackTrace_Pop(&outer);

    const std::string hashes(92, '#'), dashes(92, '-');
    const std::string expected = hashes + "\n" +
                                 "ERROR in\naction number 1\nof  Step Event0\nfor object <undefined>:\n\n\n"
                                 "Something went wrong.\n" +
                                 hashes + "\n" + dashes + "\n" +
                                 "called from - quill_Script_inner (line 12)\n"
                                 "called from - quill_Script_outer\n";
    EXPECT_EQ(LastError(), expected);
    EXPECT_TRUE(ErrorState.errorOccurred);
    EXPECT_EQ(PendingRoom, kPendingNone);  // a non-fatal error lets the game go on
}

TEST_F(ErrorReport, HeadingVariants) {
    struct Case {
        EventContextData context;
        int fatal;
        const char* headingStart;
    };
    // The last field counts actions from 0 and is printed from 1, so 2 reads as "action number 3".
    // The second field picks the wording: 2 is an alarm, 100000 a time line step, and 12 has no
    // name here.
    const Case cases[] = {
        {{0, 2, 11, 2}, 1, "FATAL ERROR in\naction number 3\nof Alarm Event for alarm 11\nfor object <undefined>:"},
        {{4, 100000, 25, 0}, 0, "ERROR in\naction number 1\nat time step25\nof time line <undefined>:"},
        {{0, 12, 0, 0}, 0, "ERROR in\naction number 1\nof <Unknown Event>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headingStart);
        SetUp();
        // Set after SetUp, which would zero it again.
        EventContext = c.context;
        if (c.fatal) {
            LaunchedGameMode = true;  // ends the game, not the process
            Error_Fatal("boom %d", 7);
            EXPECT_EQ(PendingRoom, kPendingEndGame);
        } else {
            Error_BuildReport("boom 7", 0);
        }
        const std::string text = LastError();
        // The heading follows the line of 92 hashes and its line break, so it starts at offset 93.
        EXPECT_EQ(text.find(c.headingStart), 93u) << text;
        EXPECT_NE(text.find("\n\n\nboom 7\n"), std::string::npos);
    }
}

TEST_F(ErrorReport, AbortOnErrorQuitsAndSilencesLaterErrors) {
    GameOptions.abortOnError = true;
    Error_BuildReport("first", 0);
    EXPECT_EQ(PendingRoom, kPendingQuitAfterError);
    EXPECT_TRUE(ErrorState.quittingAfterError);
    const std::string first = LastError();
    // Once the game is quitting, even a fatal report returns without replacing the first text.
    Error_BuildReport("second", 1);
    EXPECT_EQ(LastError(), first);
}

TEST_F(ErrorReport, SwallowedErrorsOnlyMarkTheCode) {
    // The caller finds the failure through codeError alone. No text is stored, and with a fatal
    // error the process still goes on.
    ErrorState.swallowErrors = true;
    Error_Fatal("hidden");
    EXPECT_TRUE(ErrorState.codeError);
    EXPECT_FALSE(ErrorState.errorOccurred);
    EXPECT_EQ(ErrorState.lastError, nullptr);
}

TEST_F(ErrorReport, FatalEndsTheProcessWithStatusOne) {
    // The fatal call runs in a child process, so its exit does not end the test run. The empty
    // pattern accepts any error output.
    EXPECT_EXIT(Error_Fatal("fatal %s", "now"), ::testing::ExitedWithCode(1), "");
}

TEST_F(ErrorReport, LogFileGetsTheTextUnchanged) {
    const std::string path = ::testing::TempDir() + "error_report_log.txt";
    std::remove(path.c_str());
    Console_SetLogFile(TConsole::kOutputLog, path.c_str());
    // The percent sign would be taken as a conversion if the finished text were passed on as a
    // format string.
    Error_BuildReport("100% sure", 0);
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    // A search limited to position 0 matches only if the log begins with this prefix.
    EXPECT_EQ(all.str().rfind("ERROR!!! :: ", 0), 0u);
    EXPECT_NE(all.str().find("100% sure"), std::string::npos);
    std::remove(path.c_str());
}

TEST(StackText, CapturesFrames) {
    char* text = Debug_CaptureStackText();
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find(": "), std::string::npos);
    // The caller owns the captured text and releases it with free.
    std::free(text);
}

}  // namespace
