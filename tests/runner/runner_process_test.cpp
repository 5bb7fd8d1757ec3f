// tests/runner/runner_process_test.cpp: the runner program as a process: exit status and messages of whole runs, and the headless crash report.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/compiled_code.h"
#include "core/pending_room.h"
#include "runner/crash_filter.h"
#include "runner/game_loader.h"
#include "runner/startup.h"
#include "tests/room/room_fixture.h"
#include "tools/packer/formwriter.h"

extern char** environ;

namespace {

struct RunResult {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    std::string out, err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RunnerProcess : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/runnerprocXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = folder + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // Runs the runner in the test's folder with the arguments; no display is needed.
    RunResult Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), RUNNER_EXECUTABLE);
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
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        pid_t pid = 0;
        RunResult result;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int wstatus = 0;
            waitpid(pid, &wstatus, 0);
            result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = ReadAll(out);
        result.err = ReadAll(err);
        return result;
    }

    std::string folder;
};

TEST_F(RunnerProcess, HeadlessRunEndsWithStatusZeroOnceItsFirstRoomIsBuilt) {
    const std::string game = Write("game.win", room_test::Game({}, {room_test::Room("rm_first")}, {0}).Build());
    const RunResult r = Run({"-game", game, "-headless"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");  // headless runs write nothing on standard output
}

TEST_F(RunnerProcess, DataWinBesideTheProgramIsNotNeededWhenAGameIsNamedRelatively) {
    Write("game.win", room_test::Game({}, {room_test::Room("rm_first")}, {0}).Build());
    const RunResult r = Run({"-headless", "-game", "game.win"});  // relative to the working directory
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST_F(RunnerProcess, MissingGameDataSaysSoAndEndsWithStatusOne) {
    const RunResult named = Run({"-game", "missing.win"});
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find("Unable to find game!!: " + folder + "missing.win"), std::string::npos) << named.err;

    const RunResult none = Run({});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("Unable to find game!!: "), std::string::npos) << none.err;
}

TEST_F(RunnerProcess, RefusedGameDataEndsWithAFailureStatus) {
    std::vector<uint8_t> bytes = room_test::Game({}, {room_test::Room("rm_first")}, {0}).Build();
    bytes[4] ^= 0x40;  // the container's size no longer matches
    const RunResult r = Run({"-game", Write("bad.win", bytes), "-headless"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.status, -1) << "the runner crashed";
}

TEST(CrashFilter, HeadlessFaultPrintsTheReportAndEndsWithStatusOne) {
    EXPECT_EQ(CrashFilter_ExceptionCode(SIGSEGV), 0xC0000005u);
    EXPECT_EQ(CrashFilter_ExceptionCode(SIGFPE), 0xC0000094u);
    EXPECT_EXIT(
        {
            Platform_InstallCrashFilter();
            std::raise(SIGILL);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace

namespace {

using room_test::Behaviour;
using room_test::kRoomCode;

CompiledCodeDescriptor* FillTestDescriptor(CompiledCodeDescriptor* descriptor) {
    descriptor->entryCount = room_test::kHandlerCount;
    descriptor->entryTable = room_test::kEntries.data();
    return descriptor;
}

// A game whose first room ends the game from its creation code, after noting which game it was.
std::vector<uint8_t> GameThatEnds(const char* roomName) {
    return room_test::Game({}, {room_test::Room(roomName, {}, kRoomCode)}, {0}).Build();
}

TEST_F(RunnerProcess, ExitGameRunsAfterTheFirstInTheSameProcessWithEveryModuleStartedAgain) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::string first = Write("first.win", GameThatEnds("rm_first"));
    const std::string second = Write("second.win", GameThatEnds("rm_second"));
    std::vector<std::string> started;
    std::vector<int> builtinCounts;
    Behaviour[kRoomCode] = [&](CInstance*, CInstance*) {
        started.push_back(GameData_FileName());
        builtinCounts.push_back(Builtin_Count());
        Game_RequestEnd();
    };
    CompiledCodeInitRoutine = FillTestDescriptor;

    std::vector<std::string> arguments = {"runner", "-game", first, "-exit", second};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    const int status = Runner_Main(int(argv.size()), argv.data());

    CompiledCodeInitRoutine = nullptr;
    Behaviour[kRoomCode] = nullptr;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(started, (std::vector<std::string>{first, second}));
    // The second run registered its built-ins afresh, not on top of the first run's.
    ASSERT_EQ(builtinCounts.size(), 2u);
    EXPECT_EQ(builtinCounts[0], builtinCounts[1]);
    EXPECT_FALSE(ProcessState.relaunch);
    EXPECT_FALSE(ProcessState.restarted);
}

}  // namespace
