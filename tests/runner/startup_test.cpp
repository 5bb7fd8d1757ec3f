// tests/runner/startup_test.cpp: the order of the built-in families, the relaunch command lines, the error text and the moved "@" files.
#include "runner/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/builtin_registry.h"
#include "core/console.h"
#include "core/platform_paths.h"
#include "core/runner_settings.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"
#include "library/ds/ds_builtins.h"
#include "library/ds/ds_grid.h"
#include "library/ds/ds_tables.h"
#include "graphics/surface.h"
#include "runner/command_line.h"
#include "runner/input/io_state.h"
#include "runner/main_loop.h"
#include "runner/shell_services.h"
#include "runner/unflatten_files.h"
#include "tests/core/builtin_call.h"
#include "tests/core/fatal_capture.h"

namespace {

// Checks how the runner sets up and leaves a run: registering the built-in families, building the
// next command line for a relaunch, clearing run globals, swapping checked built-ins for fast
// ones, formatting error text and moving files with "@" in their names into folders. Nearly all of
// it works through process-wide state such as the built-in table, ProcessState and RunOptions. A
// test therefore puts that state into a known form before it acts, and most tests or their
// fixtures restore it afterwards so that later tests don't inherit it.
int IdOf(const char* name) {
    // Starting at -1 means a lookup that writes no id gives a value the ASSERT_GE below rejects.
    int id = -1;
    Builtin_ResolveName(name, &id);
    return id;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(BuiltinFamilies, RegisterInTheirFixedOrderAndLabelEachFamily) {
    const std::string log = ::testing::TempDir() + "families.log";
    // A log left by an earlier run could already hold the labels, so it goes before anything is
    // registered.
    std::remove(log.c_str());
    Console_SetLogFile(TConsole::kDebugLog, log.c_str());
    Console_EnableStartupOutput(true);
    // Registration keeps a table that is already filled, so it must be emptied here or the labels
    // and ids would not come from this call.
    Builtin_FreeAll();
    InitQuillFunctions();
    Console_EnableStartupOutput(false);
    Console_SetLogFile(TConsole::kDebugLog, nullptr);

    // Ids follow the families: game, then graphics (window), then miscellaneous, whose event
    // built-ins come before its variable built-ins.
    const int game = IdOf("room_goto"), graphic = IdOf("window_set_caption"), misc = IdOf("event_inherited");
    ASSERT_GE(game, 0);
    EXPECT_LT(game, graphic);
    EXPECT_LT(graphic, misc);
    EXPECT_EQ(IdOf("event_perform"), misc + 1);
    // The offsets pin the table's layout: 95 means exactly 94 ids lie between event_inherited and
    // game_get_speed. Adding or removing a built-in in that stretch changes this number.
    EXPECT_EQ(IdOf("game_get_speed"), misc + 95);
    EXPECT_EQ(IdOf("variable_global_get"), IdOf("variable_global_exists") + 1);

    const std::string text = ReadAll(log);
    const char* labels[] = {"HighScore..", "Game..",       "Math..",      "Graphic..", "Action..",
                            "File..",      "Resource..",   "Interaction..", "3D..",    "Particle..",
                            "Misc..",      "DS..",         "Sound..",     "Physics..", "Gamepad..",
                            "Buffers..",   "Networking..", "Shaders..",   "InitPushFunctions...", "Vexo.."};
    // The labels are joined with nothing between them, as in "HighScore..Game..Math..", and
    // searched for as one piece. Other text may stand before or after it, but output in the middle
    // or a swapped family fails.
    std::string expected;
    for (const char* label : labels) expected += label;
    expected += "Fini\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;

    // A second header asks again: the table keeps one copy, until it is emptied.
    const int count = Builtin_Count();
    InitQuillFunctions();
    EXPECT_EQ(Builtin_Count(), count);
    // Emptying and filling again must give the same count, which shows that the equal count above
    // was not just a table that could no longer grow.
    Builtin_FreeAll();
    InitQuillFunctions();
    EXPECT_EQ(Builtin_Count(), count);
    Builtin_FreeAll();
    std::remove(log.c_str());
}

TEST(Relaunch, LaunchRequestAndExitGameMakeTheNextCommandLine) {
    ProcessState = ProcessStateData{};
    RunOptions = RunOptionsData{};
    LaunchedGameMode = false;

    // A launch with a game to come back to.
    ProcessState.launchRequested = true;
    ProcessState.launchGame = "/g/second.win";
    ProcessState.launchReturnGame = "/g/first.win";
    ProcessState.launchSaveRoot = "/saves/first/";
    ProcessState.launchSaveFolder = "/saves/first/second";
    PlatformPaths_ClearGameName();
    // Taken while no game name is set and before the relaunch redirects saving, to be compared
    // once the launched game has ended.
    const std::string ownSaveArea = Platform_GetSaveDirectory();
    Runner_PrepareRelaunch();
    EXPECT_TRUE(ProcessState.relaunch);
    EXPECT_TRUE(LaunchedGameMode);
    // The request is used up by the call, so a later call does not launch the same game again.
    EXPECT_FALSE(ProcessState.launchRequested);
    EXPECT_EQ(ProcessState.commandLine, "-game \"/g/second.win\" -exit \"/g/first.win\"");
    // The launched game saves in the folder it was given and may read the launcher's.
    EXPECT_EQ(Platform_GetSaveDirectory(), "/saves/first/second/");
    // A game name set after the launch must not move the save folder away from the one the
    // launcher gave.
    PlatformPaths_SetGameName("named_by_its_header");
    EXPECT_EQ(Platform_GetSaveDirectory(), "/saves/first/second/");
    EXPECT_EQ(ProcessState.parentSaveFolder, "/saves/first/");

    // The launched game ends: back to the game named by "-exit".
    ProcessState.relaunch = false;
    // The command line just built goes back through the parser, as the next run would receive it,
    // so the two halves are checked against each other.
    Runner_ParseCommandLine(ProcessState.commandLine);
    Runner_PrepareRelaunch();
    EXPECT_TRUE(ProcessState.relaunch);
    EXPECT_FALSE(LaunchedGameMode);
    EXPECT_EQ(ProcessState.commandLine, "-game \"/g/first.win\"");
    // With the return game consumed, the third call below finds neither a request nor a game to go
    // back to.
    EXPECT_TRUE(RunOptions.exitGame.empty());
    EXPECT_EQ(Platform_GetSaveDirectory(), ownSaveArea);  // worked out again, from no game name
    EXPECT_EQ(ProcessState.parentSaveFolder, "");

    // Nothing waits: no relaunch.
    ProcessState.relaunch = false;
    Runner_PrepareRelaunch();
    EXPECT_FALSE(ProcessState.relaunch);

    ProcessState = ProcessStateData{};
    RunOptions = RunOptionsData{};
    GameFilePath.clear();
    LaunchedGameMode = false;
}

TEST(RunGlobals, ARunStartsWithoutTheLastRunsPointersAndEndsWithoutItsLoadNameOrSurface) {
    // One low and one high slot are filled, so a reset that clears only the first entries would
    // show.
    IO_LiveState.pointers[0] = IO_Pointer{kIoPointerMouseHeld, 12, 34};
    IO_LiveState.pointers[127] = IO_Pointer{kIoPointerActive, 1, 2};
    Runner_Init();
    EXPECT_EQ(IO_LiveState.pointers[0].flags, 0u);
    EXPECT_EQ(IO_LiveState.pointers[0].x, 0);
    EXPECT_EQ(IO_LiveState.pointers[127].flags, 0u);

    // Each value differs from the one expected after the call, so a field that Runner_FreeGlobals
    // leaves alone fails its check.
    QueuedLoadName = "slot.sav";
    ApplicationSurface.id = 3;
    ApplicationSurface.width = 640;
    ApplicationSurface.drawEnabled = false;
    Runner_FreeGlobals();
    EXPECT_TRUE(QueuedLoadName.empty());
    EXPECT_EQ(ApplicationSurface.id, kNoApplicationSurface);
    EXPECT_EQ(ApplicationSurface.width, -1);
    EXPECT_TRUE(ApplicationSurface.drawEnabled);
}

// Registers just the data structure and vertex families, and reads reported errors through
// FatalCapture. What the tests create is released in TearDown, so helpers may leave formats,
// buffers and grids behind.
class ReleaseMode : public FatalCapture {
protected:
    void SetUp() override {
        FatalCapture::SetUp();
        Builtin_FreeAll();
        RegisterDataStructureFunctions();
        RegisterVertexFunctions();
        RegisterVertexFormatFunctions();
    }
    void TearDown() override {
        // True selects the checked set. It comes back first, so a test that stopped while the fast
        // set was in use doesn't pass it on.
        Runner_SetReleaseMode(true);
        ProcessState = ProcessStateData{};
        VertexBuffer_FreeAll();
        VertexFormat_ReleaseAll();
        Ds_FreeAll();
        Builtin_FreeAll();
        FatalCapture::TearDown();
    }
    // Calls a built-in by name with numbers only and returns its number, such as the id of a new
    // buffer or grid.
    static double Num(const char* name, std::vector<double> args = {}) {
        std::vector<RValue> values;
        for (double d : args) values.push_back(builtin_test::Real(d));
        return builtin_test::CallReal(name, values);
    }
    // For calls whose result doesn't matter; it is still released, in case it holds memory.
    static void Run(const char* name, std::vector<double> args) {
        std::vector<RValue> values;
        for (double d : args) values.push_back(builtin_test::Real(d));
        RValue r = builtin_test::Call(name, values);
        RValue_FreeIfNeeded(&r);
    }
    // A buffer of one vertex of a position and a colour, its elements written in the given order.
    static std::vector<float> OneVertex(bool colourFirst) {
        Run("vertex_format_begin", {});
        Run("vertex_format_add_position", {});
        Run("vertex_format_add_colour", {});
        const double format = Num("vertex_format_end");
        const double buffer = Num("vertex_create_buffer");
        Run("vertex_begin", {buffer, format});
        // Just one of the two vertex_argb lines runs, so the colour is written once, either before
        // or after the position.
        if (colourFirst) Run("vertex_argb", {buffer, 0x11223344});
        Run("vertex_position", {buffer, 5, 6});
        if (!colourFirst) Run("vertex_argb", {buffer, 0x11223344});
        Run("vertex_end", {buffer});
        const VertexBuffer* b = VertexBuffer_Get(int32_t(buffer));
        EXPECT_EQ(b->vertexCount, 1);
        // The vertex is 12 bytes: x, y and the colour's 32 bits, copied as three floats so that
        // one vector can be compared.
        std::vector<float> words(3);
        std::memcpy(words.data(), b->data, 12);
        return words;
    }
};

TEST_F(ReleaseMode, TheFastSetWritesInTheFormatsOrderWithoutReportsAndTheCheckedSetComesBack) {
    // The colour's bits are viewed as a float, not converted to one. This pattern is not a NaN, so
    // == works on it.
    const float colour = [] {
        uint32_t argb = 0x11223344;
        float f;
        std::memcpy(&f, &argb, 4);
        return f;
    }();
    // Checked: each element finds its place by its type.
    EXPECT_EQ(OneVertex(true), (std::vector<float>{5, 6, colour}));
    // The argument's sense is reversed from the setting: false turns the checks off and picks the
    // fast set.
    Runner_SetReleaseMode(false);  // "quill_release_mode" with 1
    EXPECT_FALSE(ProcessState.releaseMode);
    EXPECT_FALSE(DsGrid_RuntimeChecks);
    // Fast: the next element in the format's order, whatever was called.
    const std::vector<float> blind = OneVertex(true);
    // The colour was written first and took the position's place at word 0. The position then
    // began at the colour's place, word 2, so its x of 5 is found there.
    EXPECT_EQ(blind[2], 5.0f);
    EXPECT_EQ(OneVertex(false), (std::vector<float>{5, 6, colour}));
    // Nothing is reported, and a buffer that is not there is not written.
    Run("vertex_position", {7777, 0, 0});
    // Too few arguments on purpose: the fast set doesn't report the count either.
    Run("vertex_position", {0});
    const double grid = Num("ds_grid_create", {2, 2});
    // Cell 5,5 lies outside the 2 by 2 grid; with DsGrid_RuntimeChecks off this stays silent.
    Run("ds_grid_set", {grid, 5, 5, 1});
    EXPECT_EQ(TakeFatal(), "");

    Runner_SetReleaseMode(true);  // "quill_release_mode" with 0
    EXPECT_TRUE(ProcessState.releaseMode);
    EXPECT_TRUE(DsGrid_RuntimeChecks);
    // The same call that was silent above reports again, so the built-in itself was switched back
    // and not just the flags.
    Run("vertex_position", {7777, 0, 0});
    EXPECT_EQ(TakeFatal(), "VERTEX BUILDER: Illegal vertex buffer specified.");
}

TEST(ErrorDialogText, LinesBreakWithCrLfAndTabsBecomeSpaces) {
    const std::string rule = "\r\n" + std::string(43, '_') + "\r\n";
    struct Case {
        const char* message;
        std::string text;
    };
    // In the third case "\n\r" is one break, while "\n\n\n" is two: the first LF takes the second,
    // and the third stands alone.
    const Case kCases[] = {
        {"first\r\nsecond", rule + "first\r\nsecond"},
        {"a\nb\rc", rule + "a\r\nb\r\nc"},
        {"a\n\rb\n\n\nc", rule + "a\r\nb\r\n\r\nc"},  // a break takes one CR or LF after it
        {"\tx", rule + "       x"},
        {"", rule},
    };
    for (const Case& c : kCases) EXPECT_EQ(ErrorDialog_FormatText(c.message), c.text) << c.message;
}

class UnflattenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/unflattenXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Names are appended directly to the folder, so it has to end in a slash.
        folder = std::string(pattern) + "/";
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next step looks at it.
    void Touch(const std::string& name) { std::ofstream(folder + name) << "x"; }
    bool Exists(const std::string& name) {
        struct stat info {};
        return stat((folder + name).c_str(), &info) == 0;
    }
    std::string folder;
};

TEST_F(UnflattenTest, SignsBecomeFoldersAndNothingLeavesTheFolder) {
    Touch("a@b@c.txt");
    Touch("plain.txt");
    // Split at the sign, this name would mean "../escape.txt", one level above the test folder.
    Touch("..@escape.txt");
    Touch("a@@double.txt");
    Platform_UnflattenFiles(folder);
    EXPECT_TRUE(Exists("a/b/c.txt"));
    EXPECT_FALSE(Exists("a@b@c.txt"));
    EXPECT_TRUE(Exists("plain.txt"));
    // Parts that are empty or lead upwards keep the file where it is.
    EXPECT_TRUE(Exists("..@escape.txt"));
    EXPECT_TRUE(Exists("a@@double.txt"));
}

}  // namespace
