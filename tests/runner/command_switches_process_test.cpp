// tests/runner/command_switches_process_test.cpp: start-up settings in whole runs of the runner program: the code runner's switches ("-trace", "-vmtrace", "-ext") and the options' colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "tests/fixtures/game_code.h"
#include "tests/fixtures/process_run.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"

namespace {

// Builds small games in memory, plays each in a run of the real runner program, and judges it by
// its exit status and the lines it prints. OneRoomGame packs assembly text into a game whose room
// creation code does the work, and the fixture's Run writes that game to a temporary folder and
// starts the runner on it. The switch tests play one game with and without the switch, so a
// difference in output comes from the switch. Lines are compared whole, so a text inside a longer
// line doesn't count.
bool HasLine(const std::string& out, const std::string& line) {
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (l == line) return true;
    }
    return false;
}

// One room whose creation code runs `text` and ends the game; `scripts` become scripts 0, 1, ...
// (codes 1, 2, ...).
std::vector<uint8_t> OneRoomGame(const char* text, const std::vector<std::pair<const char*, const char*>>& scripts = {},
                                 bool scriptObjects = false, const FormOptions& options = FormOptions{}) {
    FormWriter game;
    game.options = options;
    if (scriptObjects) game.header.infoFlags |= kHeaderFlagScriptObjects;
    // This code must be pushed first, because the room names it by index 0. The call to game_end
    // is added behind the test's text so that each game stops by itself.
    game.codes.push_back(GameCode("gml_RoomCC_rm_first_Create", (std::string(text) + R"(
        call.i game_end 0
        popz.v
    )").c_str(), &game.stringTable));
    for (const auto& [name, body] : scripts) {
        // The size is read before the code is pushed, so it is the index that code will get: 1 for
        // the first script, after the room's code at 0.
        game.scripts.push_back(FormScript{name, uint32_t(game.codes.size())});
        game.codes.push_back(GameCode((std::string("gml_Script_") + name).c_str(), body, &game.stringTable));
    }
    FormRoom room;
    room.name = "rm_first";
    room.creationCode = 0;
    game.rooms = {room};
    game.header.roomOrder = {0};
    return game.Build();
}

class CommandSwitches : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/switchesXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
    }
    // GoogleTest calls this even when the assertion in SetUp failed; the folder is then still an
    // empty string.
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    ProcessRun Run(const std::vector<uint8_t>& game, std::vector<std::string> switches) {
        const std::string path = folder + "game.win";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the runner starts.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(game.data()), std::streamsize(game.size()));
        // SDL's offscreen driver lets the runner open its window on a machine without a display.
        // The data folder below points into the test's own, so files saved there are removed with
        // it.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        // The switches are taken by value because the game's path is put in front of them here.
        switches.insert(switches.begin(), {"-game", path});
        return ProcessRun_Start(RUNNER_EXECUTABLE, std::move(switches), folder, std::chrono::seconds(120));
    }

    std::string folder;
};

TEST_F(CommandSwitches, TracePrintsEachCodeRunAndEachScriptCall) {
    const std::vector<uint8_t> game = OneRoomGame(R"(
        call.i scr_hello 0
        popz.v
    )", {{"scr_hello", R"(
        push.s "hi"
        conv.s.v
        call.i show_debug_message 1
        popz.v
    )"}});
    for (const bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "-trace" : "without -trace");
        const ProcessRun r = Run(game, trace ? std::vector<std::string>{"-trace"} : std::vector<std::string>{});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(HasLine(r.out, "hi")) << r.out;
        // Comparing with the flag checks both ways at once: the line must be there with "-trace"
        // and must be missing without it.
        EXPECT_EQ(HasLine(r.out, "script = gml_RoomCC_rm_first_Create"), trace) << r.out;
        EXPECT_EQ(HasLine(r.out, "script call = scr_hello"), trace) << r.out;
    }
}

// Object bases made under "-vmtrace" keep their creation's call stack; the run is otherwise the
// same, and every text goes with its object (the sanitizer build reports leaks at exit).
TEST_F(CommandSwitches, VmTraceRunsAScriptObjectGameAlike) {
    // The game makes an object, stores 3 in its field n and prints the field read back. The object
    // is pushed right before each access, which takes its target from the stack.
    const std::vector<uint8_t> game = OneRoomGame(R"(
        call.i @@NewObject@@ 0
        pop.v.v global.a
        pushi 3
        conv.i.v
        push.v global.a
        pop.v.v -9.n
        push.v global.a
        push.v -9.n
        call.i show_debug_message 1
        popz.v
    )", {}, true);
    for (const bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "-vmtrace" : "without -vmtrace");
        const ProcessRun r = Run(game, trace ? std::vector<std::string>{"-vmtrace"} : std::vector<std::string>{});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(HasLine(r.out, "3")) << r.out;
        // Looked for as its own text so that a leak report is named plainly; a build without the
        // sanitizer passes this line in any case.
        EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
    }
}

TEST_F(CommandSwitches, ExtReturnsFromNativeCallsWithoutCallingThem) {
    // The game names the library by its bare file name, so a copy is put beside the game file.
    std::filesystem::copy_file(NATIVE_SAMPLE_PATH, folder + "native_sample.so");
    // Arguments are pushed last to first: the library's name, pushed last, is the first one
    // external_define gets, and the function's name the second.
    const std::vector<uint8_t> game = OneRoomGame(R"(
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        push.s "sample_pi"
        conv.s.v
        push.s "native_sample.so"
        conv.s.v
        call.i external_define 5
        pop.v.v global.pi
        push.s "pi "
        push.v global.pi
        call.i external_call 1
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
    )");
    for (const bool ext : {false, true}) {
        SCOPED_TRACE(ext ? "-ext" : "without -ext");
        const ProcessRun r = Run(game, ext ? std::vector<std::string>{"-ext"} : std::vector<std::string>{});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // The sample function answers 3.25. With "-ext" the call gives 0 instead, and the game
        // still runs on to its end.
        EXPECT_TRUE(HasLine(r.out, ext ? "pi 0" : "pi 3.25")) << r.out;
    }
}

// The options' window colour is the window's, and "@@DrawColour" the colour the game starts drawing in.
TEST_F(CommandSwitches, TheOptionsColoursReachTheWindowAndTheDrawColour) {
    FormOptions options;
    options.windowColour = 0x0f1020;  // six digits: the text of a number keeps six
    // The draw colour travels as a named constant holding text, while the window colour is a
    // number in the options.
    options.constants = {FormConstant{"@@DrawColour", "0x00ff80"}};
    const std::vector<uint8_t> game = OneRoomGame(R"(
        push.s "window "
        call.i window_get_colour 0
        conv.v.s
        add.s.s
        push.s " draw "
        add.s.s
        call.i draw_get_colour 0
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
    )", {}, false, options);
    const ProcessRun r = Run(game, {});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The numbers print in decimal, so the line is "window 987168 draw 65408".
    EXPECT_TRUE(HasLine(r.out, "window " + std::to_string(0x0f1020) + " draw " + std::to_string(0x00ff80))) << r.out;
}

}  // namespace
