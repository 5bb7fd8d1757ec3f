// tests/game/mincery_process_test.cpp: the mincery program as a process, played from a recorded input file to its own quit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runner/io_record.h"
#include "tests/game/play_harness.h"

extern char** environ;

namespace play_test {
namespace {

using namespace mincery;

struct RunResult {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    bool timedOut = false;
    std::string out, err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
    RunResult Run(std::vector<std::string> arguments, std::chrono::seconds limit) {
        arguments.insert(arguments.begin(), MINCERY_EXECUTABLE);
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = folder + "stdout.txt", err = folder + "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        pid_t pid = 0;
        RunResult result;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            const auto deadline = std::chrono::steady_clock::now() + limit;
            int wstatus = 0;
            pid_t done = 0;
            while ((done = waitpid(pid, &wstatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (done == 0) {
                result.timedOut = true;
                kill(pid, SIGKILL);
                waitpid(pid, &wstatus, 0);
            } else {
                result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
            }
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = ReadAll(out);
        result.err = ReadAll(err);
        return result;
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

    const RunResult r = Run({"-playback", record}, std::chrono::seconds(60));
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
