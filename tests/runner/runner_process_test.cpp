// tests/runner/runner_process_test.cpp: the runner program as a process: exit status and messages of whole runs, and the headless crash report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/compiled_code.h"
#include "core/game_header.h"
#include "core/pending_room.h"
#include "host/system/system_signal.h"
#include "runner/crash_filter.h"
#include "runner/game_loader.h"
#include "runner/startup.h"
#include "tests/core/env_scope.h"
#include "tests/fixtures/game_code.h"
#include "tests/fixtures/hostile_files.h"
#include "tests/fixtures/process_run.h"
#include "tests/room/room_fixture.h"
#include "tests/sound/wave_bytes.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"

namespace {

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
    ProcessRun Run(std::vector<std::string> arguments) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        return ProcessRun_Start(RUNNER_EXECUTABLE, std::move(arguments), folder, std::chrono::seconds(120));
    }

    std::string folder;
};

TEST_F(RunnerProcess, HeadlessRunEndsWithStatusZeroOnceItsFirstRoomIsBuilt) {
    const std::string game = Write("game.win", room_test::Game({}, {room_test::Room("rm_first")}, {0}).Build());
    const ProcessRun r = Run({"-game", game, "-headless"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");  // headless runs write nothing on standard output
}

// LeakSanitizer runs at the end of the process in sanitizer builds: the script objects, prototypes
// and the global object must all be gone by then.
TEST_F(RunnerProcess, AGameThatMadeScriptObjectsEndsWithoutLeaks) {
    FormWriter game = room_test::Game({}, {room_test::Room("rm_first", {}, 0)}, {0});
    game.header.infoFlags |= kHeaderFlagScriptObjects;
    // Two objects that hold each other, one of them kept by a global.
    const char* kCreation = R"(
    call.i @@NewObject@@ 0
    pop.v.v global.a
    push.v global.a
    push.s "other"
    conv.s.v
    call.i @@NewObject@@ 2
    pop.v.v global.b
    push.v global.b
    push.s "other"
    conv.s.v
    call.i @@NewObject@@ 2
    popz.v
)";
    for (const char* text : {kCreation, "push.v global.pad_a\npush.v global.pad_b\npush.v global.pad_c\n"}) {
        FormCode code;
        code.name = game.codes.empty() ? "gml_RoomCC_rm_first_Create" : "pad";
        std::string why;
        ASSERT_TRUE(Bytecode_Assemble(text, &code, &game.stringTable, &why)) << why;
        game.codes.push_back(code);
    }
    const ProcessRun r = Run({"-game", Write("objects.win", game.Build()), "-headless"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
}

TEST_F(RunnerProcess, DataWinBesideTheProgramIsNotNeededWhenAGameIsNamedRelatively) {
    Write("game.win", room_test::Game({}, {room_test::Room("rm_first")}, {0}).Build());
    const ProcessRun r = Run({"-headless", "-game", "game.win"});  // relative to the working directory
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST_F(RunnerProcess, MissingGameDataSaysSoAndEndsWithStatusOne) {
    const ProcessRun named = Run({"-game", "missing.win"});
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find("Unable to find game!!: " + folder + "missing.win"), std::string::npos) << named.err;

    const ProcessRun none = Run({});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("Unable to find game!!: "), std::string::npos) << none.err;
}

TEST_F(RunnerProcess, RefusedGameDataEndsWithAFailureStatus) {
    std::vector<uint8_t> bytes = room_test::Game({}, {room_test::Room("rm_first")}, {0}).Build();
    bytes[4] ^= 0x40;  // the container's size no longer matches
    const ProcessRun r = Run({"-game", Write("bad.win", bytes), "-headless"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.status, -1) << "the runner crashed";
}

// A chunk added at the end of a built container, its FORM size kept in step.
std::vector<uint8_t> WithChunk(std::vector<uint8_t> bytes, const char (&tag)[5], const std::vector<uint8_t>& data) {
    bytes.insert(bytes.end(), tag, tag + 4);
    const uint32_t size = uint32_t(data.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(size >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    Form_Write32(bytes, 4, uint32_t(bytes.size()) - 8);
    return bytes;
}

std::vector<uint8_t> DuplicateHeader() {
    FormLayout layout;
    const std::vector<uint8_t> bytes = room_test::Game({}, {room_test::Room("rm_first")}, {0}).Build(&layout);
    const FormChunkSpan* gen8 = FormLayout_Find(layout, "GEN8");
    return WithChunk(bytes, "GEN8", std::vector<uint8_t>(bytes.begin() + gen8->dataOffset,
                                                         bytes.begin() + gen8->dataOffset + gen8->size));
}

std::vector<uint8_t> ZeroWidthSpriteWithMask() {
    FormWriter game = room_test::Game({}, {room_test::Room("rm_first")}, {0});
    FormSprite sprite;
    sprite.name = "spr_empty";
    sprite.width = 0;
    sprite.frames = {-1};
    sprite.masks = {{}};
    game.sprites.push_back(sprite);
    return game.Build();
}

// One object, one room and the script "scr_one" with neither text nor code: its bytes and layout.
std::vector<uint8_t> OneScriptGame(FormLayout* layout) {
    FormObject object;
    object.name = "obj_one";
    FormWriter game = room_test::Game({object}, {room_test::Room("rm_first")}, {0});
    game.scripts.push_back(FormScript{"scr_one", 0});
    return game.Build(layout);
}

std::vector<uint8_t> ScriptEntryOutsideItsChunk() {
    FormLayout layout;
    std::vector<uint8_t> bytes = OneScriptGame(&layout);
    // The entry now names the object's entry: it starts with a name as a script's does, so only the
    // script reader sees that it lies outside its chunk.
    const uint32_t objectEntry = Form_Read32(bytes, FormLayout_Find(layout, "OBJT")->dataOffset + 4);
    Form_Write32(bytes, FormLayout_Find(layout, "SCPT")->dataOffset + 4, objectEntry);
    return bytes;
}

TEST_F(RunnerProcess, CraftedGameDataIsRefusedWithItsReasonAndAFailureStatus) {
    const std::vector<uint8_t> base = room_test::Game({}, {room_test::Room("rm_first")}, {0}).Build();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    const Case cases[] = {
        {"second header chunk", DuplicateHeader(), "Game data refused: GEN8: a second header chunk"},
        {"zero-width sprite with a mask", ZeroWidthSpriteWithMask(), "Game data refused: SPRT: masks on a sprite without pixels"},
        {"script entry outside its chunk", ScriptEntryOutsideItsChunk(), "Game data refused: SCPT: entry outside the chunk"},
        {"no room to start", room_test::Game({}, {room_test::Room("rm_first")}, {3}).Build(),
         "No room to start: the room order's first room 3 does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string log = folder + "log.txt";
        std::remove(log.c_str());
        const ProcessRun r = Run({"-game", Write("crafted.win", c.bytes), "-headless", "-debugoutput", log, "-output", log});
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.status, -1) << "the runner crashed";
        const std::string text = ProcessRun_ReadAll(log);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << "a control byte from the data reached the log";
    }
    // An empty chunk whose tag is letters is skipped, as before.
    EXPECT_EQ(Run({"-game", Write("skipped.win", WithChunk(base, "ZZZZ", {})), "-headless"}).status, 0);
}

TEST_F(RunnerProcess, AGameFileThatIsNoRegularFormFileIsRefusedBeforeItIsRead) {
    const std::string pipe = folder + "pipe.win";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::vector<uint8_t> wrongSize = room_test::Game({}, {room_test::Room("rm_first")}, {0}).Build();
    wrongSize.push_back(0);
    struct Case {
        std::string path, message;
    };
    const Case cases[] = {
        {pipe, "Game file refused (not a regular file): " + pipe},  // opening it for reading would block
        {Write("text.win", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}), "Game file refused (not a FORM container): "},
        {Write("short.win", {'F', 'O', 'R'}), "Game file refused (not a FORM container): "},
        {Write("size.win", wrongSize), "Game file refused (its FORM size does not match the file): "},
        // The chunk headers are walked before the file is read; nothing of the tag reaches the text.
        {Write("tag.win", WithChunk(room_test::Game({}, {room_test::Room("rm_first")}, {0}).Build(), "\x1b[2J", {})),
         "Game file refused (malformed chunk tag): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ProcessRun r = Run({"-game", c.path, "-headless"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a control byte from the data reached the text";
    }
}

// Each file the runner reads beside itself (and the recording "-playback" names), replaced by what
// a hostile user may put there: every run ends in bounded time, refused (status 1, its reason on
// standard error) when the game data itself is unusable, else with its first room built.
TEST_F(RunnerProcess, HostileFilesBesideTheProgramEndOrRunOnInBoundedTime) {
    namespace fs = std::filesystem;
    const std::string program = folder + "runner";
    fs::copy_file(RUNNER_EXECUTABLE, program);
    fs::permissions(program, fs::perms::owner_all);
    const std::vector<uint8_t> game = room_test::Game({}, {room_test::Room("rm_first")}, {0}).Build();
    const std::string ini = "[Windows]\nSleepMargin=4\n";
    struct File {
        const char* name;
        std::vector<uint8_t> valid;
        bool isGame;
    };
    const File files[] = {
        {"data.win", game, true},
        {"options.ini", std::vector<uint8_t>(ini.begin(), ini.end()), false},
        {"data.vxdebug", std::vector<uint8_t>(game.begin(), game.begin() + 64), false},
        {"play.rec", std::vector<uint8_t>(6068, 0), false},
    };
    for (const File& file : files) {
        for (HostileKind kind : kHostileKinds) {
            SCOPED_TRACE(std::string(file.name) + ": " + HostileKind_Name(kind));
            if (!file.isGame) Write("data.win", game);
            ASSERT_TRUE(HostileFile_Make(folder + file.name, kind, file.valid));
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            const ProcessRun r = ProcessRun_Start(program, {"-headless", "-playback", folder + "play.rec"}, folder,
                                                  std::chrono::seconds(60));
            EXPECT_FALSE(r.timedOut) << "blocked or read without end";
            EXPECT_EQ(r.status, file.isGame ? 1 : 0) << r.err;
            if (file.isGame) {
                EXPECT_NE(r.err, "") << "no reason given";
            }
        }
        fs::remove_all(folder + file.name);
    }
}

// A sparse file of 2 GiB - 1 whose FORM size matches: its chunk headers are checked as it arrives,
// so it is refused at its first chunk instead of being read whole.
TEST_F(RunnerProcess, AHugeFileThatOnlyStartsLikeAContainerIsRefusedAtItsFirstChunk) {
    const std::string path = folder + "huge.win";
    const uint64_t length = (uint64_t(1) << 31) - 1;
    {
        std::ofstream out(path, std::ios::binary);
        const uint32_t formSize = uint32_t(length - 8);
        const uint8_t head[8] = {'F', 'O', 'R', 'M', uint8_t(formSize), uint8_t(formSize >> 8), uint8_t(formSize >> 16),
                                 uint8_t(formSize >> 24)};
        out.write(reinterpret_cast<const char*>(head), 8);
    }
    std::filesystem::resize_file(path, length);
    const ProcessRun r = Run({"-game", path, "-headless"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Game file refused (malformed chunk tag): " + path), std::string::npos) << r.err;
}

// Refused by a reader after the sound and group tables were read: the exact status also says that
// the leak checker of sanitizer builds found nothing of them left behind.
TEST_F(RunnerProcess, ARefusedContainerSaysWhyOnStandardErrorInHeadlessRuns) {
    FormObject object;
    object.name = "obj_one";
    FormWriter game = room_test::Game({object}, {room_test::Room("rm_first")}, {0});
    game.options.bits |= kFormOptionNewAudio;
    game.audioGroups = {"audiogroup_default", "ag_sfx"};
    game.scripts.push_back(FormScript{"scr_one", 0});
    FormLayout layout;
    std::vector<uint8_t> bytes = game.Build(&layout);
    ASSERT_LT(FormLayout_Find(layout, "AGRP")->dataOffset, FormLayout_Find(layout, "SCPT")->dataOffset);
    const uint32_t objectEntry = Form_Read32(bytes, FormLayout_Find(layout, "OBJT")->dataOffset + 4);
    Form_Write32(bytes, FormLayout_Find(layout, "SCPT")->dataOffset + 4, objectEntry);
    const std::string path = Write("refused.win", bytes);
    for (bool headless : {true, false}) {
        SCOPED_TRACE(headless);
        const ProcessRun r = headless ? Run({"-game", path, "-headless"}) : Run({"-game", path});
        EXPECT_EQ(r.status, 1) << r.err;
        if (headless) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_NE(r.err.find("Failed to load the game: SCPT: entry outside the chunk\n"), std::string::npos) << r.err;
        // The status stays 1 when the leak checker reports: its report is looked for instead.
        EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
    }
}

// Refusals inside the group table and of a chunk no reader knows: each says why, and the leak
// checker of sanitizer builds finds nothing left of the tables read before.
TEST_F(RunnerProcess, ARefusedGroupTableOrUnknownChunkSaysWhyAndLeavesNothing) {
    FormObject object;
    object.name = "obj_one";
    FormWriter game = room_test::Game({object}, {room_test::Room("rm_first")}, {0});
    game.options.bits |= kFormOptionNewAudio;
    game.audioGroups = {"audiogroup_default", "ag_sfx"};
    FormLayout layout;
    const std::vector<uint8_t> good = game.Build(&layout);
    std::vector<uint8_t> badGroup = good;
    // The second group's entry points past the container.
    Form_Write32(badGroup, FormLayout_Find(layout, "AGRP")->dataOffset + 8, 0xFFFFFF00u);
    std::vector<uint8_t> unknown = good;
    for (const char b : {'Z', 'Z', 'Z', 'Z', '\4', '\0', '\0', '\0', '\1', '\2', '\3', '\4'}) unknown.push_back(uint8_t(b));
    Form_Write32(unknown, 4, uint32_t(unknown.size() - 8));
    const struct {
        const char* what;
        const std::vector<uint8_t>& bytes;
        const char* reason;
    } cases[] = {
        {"group entry outside", badGroup, "Failed to load the game: AGRP: "},
        {"unknown chunk", unknown, "Failed to load the game: ZZZZ: unknown chunk\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessRun r = Run({"-game", Write("refused.win", c.bytes), "-headless"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
    }
}

// A script entry with neither text nor code leaves the game data whole: the load goes on and the
// script step stops the start, naming the script. A text that lies past the data is refused.
TEST_F(RunnerProcess, AScriptWithoutTextOrCodeFailsTheScriptStepInsteadOfTheLoad) {
    FormLayout layout;
    std::vector<uint8_t> bytes = OneScriptGame(&layout);
    ASSERT_EQ(FormLayout_Find(layout, "CODE"), nullptr);
    const std::string log = folder + "empty.log";
    const ProcessRun empty = Run({"-game", Write("empty.win", bytes), "-headless", "-output", log});
    EXPECT_EQ(empty.status, 1) << empty.out << empty.err;
    const std::string said = ProcessRun_ReadAll(log) + empty.err;
    EXPECT_EQ(said.find("refused"), std::string::npos) << said;
    EXPECT_NE(said.find("COMPILATION ERROR in Script: scr_one\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Failed to compile the scripts."), std::string::npos) << said;

    const uint32_t entry = Form_Read32(bytes, FormLayout_Find(layout, "SCPT")->dataOffset + 4);
    Form_Write32(bytes, entry + 4, uint32_t(bytes.size()));
    const ProcessRun outside = Run({"-game", Write("outside.win", bytes), "-headless"});
    EXPECT_EQ(outside.status, 1) << outside.err;
    EXPECT_NE(outside.err.find("Failed to load the game: SCPT: script text outside the game data\n"), std::string::npos)
        << outside.err;
    EXPECT_EQ(outside.out.find("COMPILATION ERROR"), std::string::npos) << outside.out;
}

// With no display and no driver asked for, SDL would fall back to a driver that draws nowhere: the
// start fails at once instead of playing unseen. A headless run needs no display.
TEST_F(RunnerProcess, WithoutADisplayTheStartSaysSoAndEndsWithStatusOne) {
    const std::string game = Write("game.win", room_test::Game({}, {room_test::Room("rm_first")}, {0}).Build());
    EnvScope display("DISPLAY", ""), wayland("WAYLAND_DISPLAY", ""), driver("SDL_VIDEODRIVER", "");
    EnvScope data("XDG_DATA_HOME", folder.c_str());
    const ProcessRun r = ProcessRun_Start(RUNNER_EXECUTABLE, {"-game", game}, folder, std::chrono::seconds(60));
    EXPECT_FALSE(r.timedOut) << "the game ran on without a window";
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Failed to create mainwindow\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no display to show the window on"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("GetClientRect failed"), std::string::npos) << r.out;
    const ProcessRun headless = ProcessRun_Start(RUNNER_EXECUTABLE, {"-game", game, "-headless"}, folder, std::chrono::seconds(60));
    EXPECT_EQ(headless.status, 0) << headless.err;
}

// Before the main loop a termination signal ends the process as its default would; once the game
// runs, it ends the loop and the run closes in order.
TEST_F(RunnerProcess, ATerminationSignalWhileTheGameRunsEndsItInOrder) {
    const std::string game = Write("game.win", room_test::Game({}, {room_test::Room("rm_first")}, {0}).Build());
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const std::string log = folder + "log.txt";
    const ProcessRun r =
        ProcessRun_Start(RUNNER_EXECUTABLE, {"-game", game, "-debugoutput", log}, folder, std::chrono::seconds(60), SIGTERM,
                         [&] { return ProcessRun_ReadAll(log).find("Run_Start\n") != std::string::npos; });
    EXPECT_FALSE(r.timedOut) << "the signal was lost";
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(TerminationSignal, EndsTheProcessUntilDeferredThenIsOnlyRecorded) {
    EXPECT_EXIT(
        {
            System_InstallTerminationHandler();
            std::raise(SIGTERM);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(
        {
            System_InstallTerminationHandler();
            System_DeferTermination(true);
            std::raise(SIGTERM);
            std::exit(System_TakeTerminationRequest() && !System_TakeTerminationRequest() ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
    // A game stuck in a script never takes the first: the second ends the process.
    EXPECT_EXIT(
        {
            System_InstallTerminationHandler();
            System_DeferTermination(true);
            std::raise(SIGINT);
            std::raise(SIGINT);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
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

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers a fault reaches their report after the filter's frames: it is not hidden.
TEST(CrashFilter, SanitizerBuildsHandTheFaultToTheSanitizer) {
    EXPECT_EXIT(
        {
            Platform_InstallCrashFilter();
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(1), "AddressSanitizer");
}
#endif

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

namespace {

// Assembles one code of the bytecode game; a text that does not assemble fails the test.
size_t CountLines(const std::string& out, const std::string& line) {
    size_t n = 0;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) n += l == line;
    return n;
}

}  // namespace

TEST_F(RunnerProcess, ABytecodeGameMakesInstancesRunsTheirEventsAndEndsItself) {
    FormWriter game;
    // Create events, a step event, the room's creation code and a with-block, all in bytecode.
    game.codes.push_back(GameCode("spawner_create", R"(
        pushi 1
        conv.i.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        call.i instance_create 3
        popz.v
        pushi 1
        conv.i.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        call.i instance_create 3
        popz.v
        pushi 0
        pop.v.i global.steps
        pushi 0
        pop.v.i global.drawn
    )", &game.stringTable));
    game.codes.push_back(GameCode("spawner_step", R"(
        push.v global.steps
        pushi 1
        add.i.v
        pop.v.v global.steps
        push.v global.steps
        pushi 3
        set.i.v eq
        bf done
        pushi 1
        pushenv leave
    body:
        push.s "with child"
        pop.v.s self.said
        push.v self.said
        call.i show_debug_message 1
        popz.v
    leave:
        popenv body
        push.s "end"
        pop.v.s global.said
        push.v global.said
        call.i show_debug_message 1
        popz.v
        call.i game_end 0
        popz.v
    done:
    )", &game.stringTable));
    game.codes.push_back(GameCode("child_create", R"(
        push.s "child"
        pop.v.s self.said
        push.v self.said
        call.i show_debug_message 1
        popz.v
    )", &game.stringTable));
    game.codes.push_back(GameCode("room_creation", R"(
        push.s "room"
        pop.v.s global.said
        push.v global.said
        call.i show_debug_message 1
        popz.v
    )"
    // Every operator family, each result turned into text and joined to one line.
    R"(
        push.s "ops"
        push.s " "
        add.s.s
        pushi 7
        pushi 6
        mul.i.i
        conv.i.s
        add.s.s
        push.s " "
        add.s.s
        pushi 7
        pushi 2
        div.i.i
        conv.i.s
        add.s.s
        push.s " "
        add.s.s
        pushi -7
        pushi 2
        rem.i.i
        conv.i.s
        add.s.s
        push.s " "
        add.s.s
        push.d 7.5
        pushi 2
        mod.i.d
        conv.d.s
        add.s.s
        push.s " "
        add.s.s
        pushi 5
        push.d 0.5
        sub.d.i
        conv.d.s
        add.s.s
        push.s " "
        add.s.s
        pushi 12
        pushi 10
        and.i.i
        pushi 6
        or.i.i
        pushi 3
        xor.i.i
        conv.i.s
        add.s.s
        push.s " "
        add.s.s
        pushi 1
        pushi 4
        shl.i.i
        pushi -64
        pushi 3
        shr.i.i
        add.i.i
        conv.i.s
        add.s.s
        push.s " "
        add.s.s
        pushi 5
        neg.i.i
        conv.i.s
        add.s.s
        push.s " "
        add.s.s
        pushi 0
        conv.i.b
        not.b.b
        conv.b.s
        add.s.s
        push.s " "
        add.s.s
        push.d 0.3
        push.d 0.1
        push.d 0.2
        add.d.d
        set.d.d eq
        conv.b.s
        add.s.s
        push.s " "
        add.s.s
        push.s "3.5e2"
        conv.s.d
        conv.d.s
        add.s.s
        push.s " "
        add.s.s
        pushi 2
        push.s "ab"
        mul.s.i
        add.s.s
        push.s " "
        add.s.s
        pushi 3
        conv.i.l
        pushi 40
        shl.i.l
        conv.l.s
        add.s.s
        pop.v.s global.said
        push.v global.said
        call.i show_debug_message 1
        popz.v
    )", &game.stringTable));
    // Draws a rectangle and text each frame, and reads in the second frame a key it pressed in the first.
    game.codes.push_back(GameCode("spawner_draw", R"(
        push.i 255
        conv.i.v
        call.i draw_set_colour 1
        popz.v
        pushi 0
        conv.i.v
        pushi 20
        conv.i.v
        pushi 20
        conv.i.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        call.i draw_rectangle 5
        popz.v
        push.s "bytecode"
        conv.s.v
        pushi 4
        conv.i.v
        pushi 4
        conv.i.v
        call.i draw_text 3
        popz.v
        push.v global.drawn
        pushi 1
        add.i.v
        pop.v.v global.drawn
        push.v global.drawn
        pushi 1
        set.i.v eq
        bf check
        pushi 65
        conv.i.v
        call.i keyboard_key_press 1
        popz.v
    check:
        push.v global.drawn
        pushi 2
        set.i.v eq
        bf done
        push.s "drew, key "
        pushi 65
        conv.i.v
        call.i keyboard_check 1
        conv.v.s
        add.s.s
        pop.v.s global.said
        push.v global.said
        call.i show_debug_message 1
        popz.v
    done:
    )", &game.stringTable));
    FormObject spawner;
    spawner.name = "spawner";
    spawner.events = {{0, 0, 0}, {3, 0, 1}, {8, 0, 4}};
    FormObject child;
    child.name = "child";
    child.events = {{0, 0, 2}};
    game.objects = {spawner, child};
    FormRoom room;
    room.name = "rm_bytecode";
    room.creationCode = 3;
    room.instances = {FormRoomInstance{}};
    room.instances[0].id = 100001;
    game.rooms = {room};
    game.header.roomOrder = {0};
    game.header.lastInstanceId = 100001;

    const ProcessRun r = Run({"-game", Write("bytecode.win", game.Build())});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(CountLines(r.out, "child"), 2u) << r.out;
    EXPECT_EQ(CountLines(r.out, "room"), 1u) << r.out;
    EXPECT_EQ(CountLines(r.out, "with child"), 2u) << r.out;
    EXPECT_EQ(CountLines(r.out, "end"), 1u) << r.out;
    EXPECT_EQ(CountLines(r.out, "ops 42 3 -3 1.5 4.5 13 8 -5 true true 350 abab 3298534883328"), 1u) << r.out;
    EXPECT_EQ(CountLines(r.out, "drew, key 1"), 1u) << r.out;
}

TEST_F(RunnerProcess, ABytecodeChainOutsideTheCodeEndsWithStatusOne) {
    FormWriter game;
    game.codes.push_back(GameCode("main", "push.v global.x\npopz.v\n", &game.stringTable));
    game.rooms = {room_test::Room("rm_first")};
    game.header.roomOrder = {0};
    FormLayout layout;
    std::vector<uint8_t> bytes = game.Build(&layout);
    Form_Write32(bytes, FormLayout_Find(layout, "VARI")->dataOffset + 12 + 16, 8);
    const ProcessRun r = Run({"-game", Write("chain.win", bytes), "-headless"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
}

// Code whose stack types do not hold is refused at load, with the reason, before any of it runs.
TEST_F(RunnerProcess, IllTypedBytecodeIsRefusedWithItsReason) {
    FormWriter game;
    game.codes.push_back(GameCode("room_creation", "push.i 5\nconv.i.v\nconv.s.v\npopz.v\n", &game.stringTable));
    FormRoom room = room_test::Room("rm_first");
    room.creationCode = 0;
    game.rooms = {room};
    game.header.roomOrder = {0};
    const ProcessRun r = Run({"-game", Write("illtyped.win", game.Build())});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("Failed to load the game: CODE: room_creation: at offset 12: conv expects s on the stack, which holds v"),
              std::string::npos)
        << r.err;
}

// A VM error in a running game ends it with the error's status; the exit frees what the run made,
// so the leak checker of sanitizer builds leaves the status alone.
TEST_F(RunnerProcess, AVMErrorEndsTheGameWithItsStatusAndNoLeak) {
    FormWriter game;
    game.codes.push_back(GameCode("room_creation", "push.v global.never\npopz.v\n", &game.stringTable));
    game.options.bits |= kFormOptionNewAudio;
    game.audioGroups = {"audiogroup_default", "ag_sfx"};
    FormRoom room = room_test::Room("rm_first");
    room.creationCode = 0;
    game.rooms = {room};
    game.header.roomOrder = {0};
    const ProcessRun r = Run({"-game", Write("vmerror.win", game.Build())});
    EXPECT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
}

// The same error while a looping sound plays: the shutdown quits the sound layer and frees its
// tables, and their rows at exit find them freed: nothing is freed twice and nothing is left behind.
TEST_F(RunnerProcess, AVMErrorWhileASoundPlaysEndsWithTheSoundTablesFreedOnce) {
    FormWriter game;
    game.codes.push_back(GameCode("room_creation", R"(
        pushi 1
        conv.i.v
        pushi 1
        conv.i.v
        pushi 0
        conv.i.v
        call.i audio_play_sound 3
        call.i audio_is_playing 1
        call.i string 1
        call.i show_debug_message 1
        popz.v
        push.v global.never
        popz.v
    )", &game.stringTable));
    game.options.bits |= kFormOptionNewAudio;
    game.audioGroups = {"audiogroup_default"};
    FormSound sound;
    sound.name = "snd_loop";
    sound.fileName = "snd_loop.wav";
    sound.audoIndex = 0;
    game.sounds = {sound};
    game.audio = {wave_bytes::File({{"fmt ", wave_bytes::Format(1, 1, 22050, 16)}, {"data", std::vector<uint8_t>(44100, 0x11)}})};
    FormRoom room = room_test::Room("rm_first");
    room.creationCode = 0;
    game.rooms = {room};
    game.header.roomOrder = {0};
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const ProcessRun r = Run({"-game", Write("vmsound.win", game.Build())});
    EXPECT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_NE(r.out.find("\n1\n"), std::string::npos) << "the sound was not playing: " << r.out;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}
