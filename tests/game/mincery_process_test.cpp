// tests/game/mincery_process_test.cpp: the mincery program as a process, played from a recorded input file to its own quit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runner/io_record.h"
#include "tests/fixtures/process_run.h"
#include "tests/game/play_harness.h"

namespace play_test {
namespace {

using namespace mincery;

class MinceryProcess : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/minceryprocXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
        // Saved progress of either run stays in the test's folder.
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // Runs mincery in the test's folder on SDL's offscreen and dummy drivers; killed after the limit.
    ProcessRun Run(std::vector<std::string> arguments, std::chrono::seconds limit) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        return ProcessRun_Start(MINCERY_EXECUTABLE, std::move(arguments), folder, limit);
    }

    std::string folder;
};

// Clicks the button and lets the next room settle.
void Press(PlayHarness& game, int32_t button) {
    ASSERT_TRUE(game.ClickObject(button)) << "no clickable instance of object " << button;
    game.Settle();
}

TEST_F(MinceryProcess, APlaybackFromTheMenuIntoTheSecondLevelAndBackEndsByQuitWithStatusZero) {
    const std::string record = folder + "play.rec";
    std::uintmax_t beforeQuit = 0;
    {
        // Recorded as a player clicks through, in process.
        PlayHarness game;
        ASSERT_TRUE(game.Start(false, {"-record", record})) << "the game did not start";
        game.Settle();
        ASSERT_EQ(game.Room(), rm_menu);
        Press(game, btn_start);
        ASSERT_EQ(game.Room(), rm_explain);
        Press(game, btn_ok);
        ASSERT_EQ(game.Room(), rm_lev1);
        ASSERT_TRUE(game.ClickObject(obj_beef));  // the first level's one chop
        game.Step(2);
        ASSERT_TRUE(game.HasText("Congrats!"));
        Press(game, btn_nextlevel);
        ASSERT_EQ(game.Room(), rm_lev2);
        Press(game, btn_menu);
        ASSERT_EQ(game.Room(), rm_menu);
        beforeQuit = std::filesystem::file_size(record);
        ASSERT_TRUE(game.ClickObject(btn_quit));
        game.Step(2);
        EXPECT_FALSE(game.Step()) << "the quit did not stop the loop";
        game.Stop();
    }
    const std::uintmax_t bytes = std::filesystem::file_size(record);
    ASSERT_GT(beforeQuit, 0u);
    ASSERT_GT(bytes, beforeQuit);
    ASSERT_EQ(bytes % kIoRecordBytes, 0u);

    const ProcessRun r = Run({"-playback", record}, std::chrono::seconds(60));
    ASSERT_FALSE(r.timedOut) << "mincery did not end by itself (" << bytes / kIoRecordBytes << " frames recorded)\n"
                             << r.out << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const char* report : {"ERROR", "runtime error"}) {
        EXPECT_EQ(r.out.find(report), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find(report), std::string::npos) << r.err;
    }

    // Without the quit's click the game goes on: the end came from the file, not from its running out.
    std::filesystem::resize_file(record, beforeQuit);
    EXPECT_TRUE(Run({"-playback", record}, std::chrono::seconds(8)).timedOut) << "mincery ended without the quit";
}

}  // namespace
}  // namespace play_test
