// tests/game/mincery_process_test.cpp: the mincery program as a process, played from a recorded input file to its own quit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "runner/input/io_record.h"
#include "tests/fixtures/hostile_files.h"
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

// Each file mincery reads beside itself, replaced by what a hostile user may put there: the game
// still starts (headless: it builds its first room and ends with status 0), in bounded time.
TEST_F(MinceryProcess, HostileFilesBesideTheProgramNeitherBlockNorBreakTheStart) {
    namespace fs = std::filesystem;
    const fs::path built = fs::path(MINCERY_EXECUTABLE).parent_path();
    const std::string program = folder + "mincery";
    fs::copy_file(MINCERY_EXECUTABLE, program);
    fs::permissions(program, fs::perms::owner_all);
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string ini = "[Windows]\nSleepMargin=4\n";
    const std::vector<uint8_t> form = {'F', 'O', 'R', 'M', 8, 0, 0, 0, 'S', 'T', 'R', 'G', 0, 0, 0, 0};
    struct File {
        const char* name;
        std::vector<uint8_t> valid;
    };
    const File files[] = {
        {"audiogroup1.dat", read(built / "audiogroup1.dat")},
        {"options.ini", std::vector<uint8_t>(ini.begin(), ini.end())},
        {"mincery.vxdebug", form},
    };
    for (const File& file : files) {
        for (HostileKind kind : kHostileKinds) {
            SCOPED_TRACE(std::string(file.name) + ": " + HostileKind_Name(kind));
            ASSERT_TRUE(HostileFile_Make(folder + file.name, kind, file.valid));
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            const ProcessRun r = ProcessRun_Start(program, {"-headless"}, folder, std::chrono::seconds(60));
            EXPECT_FALSE(r.timedOut) << "blocked or read without end";
            EXPECT_EQ(r.status, 0) << r.err;
        }
        fs::remove_all(folder + file.name);
    }
}

}  // namespace
}  // namespace play_test
