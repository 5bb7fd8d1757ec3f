// tests/runner/command_line_test.cpp: splitting the command line, every switch, the launch argument and the options file's "Windows" keys.
#include "runner/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/code.h"
#include "core/game_options.h"
#include "core/runner_settings.h"
#include "core/vm_switches.h"
#include "graphics/gr_d3d.h"
#include "graphics/texture_page.h"
#include "graphics/vertex_batch.h"
#include "library/dll_functions.h"
#include "library/ini_file.h"
#include "physics/physics_world.h"
#include "runner/startup.h"

namespace {

// Every option a parse may touch, back to its start value.
void ResetOptions() {
    // These options are globals that outlive a test, so one missing from this list would carry its
    // value into the next case. Most start off or empty; error reports and code execution start
    // on, the batch mode is the ring, and the sleep margin is 10.
    RunOptions = RunOptionsData{};
    GameFilePath.clear();
    RunnerHeadless = false;
    RunnerShowErrors = true;
    ExternalCallsOff = false;
    CodeExecutionOn = true;
    RunnerSettings.inAWindow = false;
    GraphicsDevice.softwareSwitch = false;
    GraphicsDevice.manualClears = false;
    GraphicsDevice.alternateSync = false;
    VertexBatch.mode = kBatchModeRing;
    VertexBatch.intelWorkaround = false;
    TexturePages.compress = false;
    TexturePages.onDemand = false;
    RunnerSettings.sleepMargin = 10;
    VM_Switches = VMSwitchesData{};
    Extension_CallsDisabled = false;
}

// The options are reset on both sides: before, so that a test doesn't depend on what ran earlier,
// and after, so that its switches don't reach other tests in the same program.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { ResetOptions(); }
    void TearDown() override { ResetOptions(); }
};

// Parsing acts on the switches too, not just on the text, so a split of "-headless" also changes
// the option. The list is returned by value, and a later parse can't alter it.
std::vector<std::string> Split(const std::string& text) {
    Runner_ParseCommandLine(text);
    return Runner_Arguments();
}

TEST_F(CommandLineTest, ArgumentsSplitAtBlanksAndQuotesGroupWithoutBeingKept) {
    struct Case {
        const char* text;
        std::vector<std::string> arguments;
    };
    // The first word is not dropped as a program name: "runner" stays in the list like the others.
    // Blanks in a row count as one break, and blanks at either end add no empty argument.
    const Case kCases[] = {
        {"runner -game data.win", {"runner", "-game", "data.win"}},
        {"  \t runner   -headless  ", {"runner", "-headless"}},
        {"-game \"my games/a b.win\" -exit x", {"-game", "my games/a b.win", "-exit", "x"}},
        {"a\"b c\"d", {"ab cd"}},  // quotes may sit inside an argument
        {"", {}},
    };
    for (const Case& c : kCases) EXPECT_EQ(Split(c.text), c.arguments) << c.text;
}

TEST_F(CommandLineTest, EverySwitchSetsItsOption) {
    struct Case {
        const char* text;
        // Run after the parse to look at the globals, so one case can check several options or, as
        // with "-Headless", that nothing was set.
        std::function<bool()> holds;
    };
    const Case kCases[] = {
        {"-game /tmp/g.win", [] { return GameFilePath == "/tmp/g.win"; }},
        {"-exit /tmp/back.win", [] { return RunOptions.exitGame == "/tmp/back.win"; }},
        {"-dir /somewhere", [] { return RunOptions.directory == "/somewhere"; }},
        {"-trace", [] { return VM_Switches.trace; }},
        {"-vmtrace", [] { return VM_Switches.vmTrace; }},
        {"-ext", [] { return Extension_CallsDisabled; }},
        {"-noerrors", [] { return !RunnerShowErrors; }},
        {"-oldexec", [] { return !CodeExecutionOn; }},
        {"-noaudio", [] { return RunOptions.audioOff; }},
        {"-inawindow", [] { return RunnerSettings.inAWindow; }},
        {"-steam", [] { return ExternalCallsOff; }},
        {"-software", [] { return GraphicsDevice.softwareSwitch; }},
        {"-intel", [] { return GraphicsDevice.manualClears && VertexBatch.intelWorkaround; }},
        {"-audiodebug", [] { return RunOptions.overlayDebugFlags == 0x10; }},
        {"-networkdebug", [] { return RunOptions.networkDebug; }},
        {"-vanillaGFX", [] { return RunOptions.vanillaGraphics; }},
        {"-headless", [] { return RunnerHeadless; }},
        {"-profiledump prof.txt 5",
         [] { return RunOptions.profileDumpFile == "prof.txt" && RunOptions.profileDumpSeconds == 5; }},
        {"-sleepmargin 3", [] { return RunnerSettings.sleepMargin == 3 && RunOptions.sleepMarginSet; }},
        {"-multivb", [] { return VertexBatch.mode == kBatchModePool && RunOptions.vertexBufferMethodSet; }},
        {"-novb", [] { return VertexBatch.mode == kBatchModeMemory && RunOptions.vertexBufferMethodSet; }},
        {"-compresstextures", [] { return TexturePages.compress; }},
        {"-manualvsync", [] { return GraphicsDevice.alternateSync; }},
        {"-nodirectinput", [] { return RunOptions.noDirectInput; }},
        {"-debug", [] { return RunOptions.overlayDebugFlags == 2; }},
        // The later of the two wins; they share the file name.
        {"-record in.rec -playback out.rec",
         [] { return RunOptions.inputRecord == InputRecordMode::Playback && RunOptions.inputRecordFile == "out.rec"; }},
        // Switches match exactly and by case; anything else is only kept.
        {"-Headless -GAME x", [] { return !RunnerHeadless && GameFilePath.empty(); }},
        // A value missing at the end reads as empty.
        {"-game", [] { return GameFilePath.empty() && Runner_Arguments().size() == 1; }},
    };
    for (const Case& c : kCases) {
        // Needed because a parse keeps a game path that is already set. Without it, "/tmp/g.win"
        // from the first case would still be there at "-debug", which is ignored once a game is
        // known, and at "-GAME x", which expects an empty path.
        ResetOptions();
        Runner_ParseCommandLine(c.text);
        EXPECT_TRUE(c.holds()) << c.text;
    }
}

TEST_F(CommandLineTest, DebugIsIgnoredOnceAGameIsKnown) {
    // ResetOptions doesn't cover this flag, so the test clears it itself, here and at the end.
    Physics_AssertHookInstalled = false;
    GameFilePath = "/prog/data.win";  // "data.win" beside the program
    Runner_ParseCommandLine("-debug");
    EXPECT_EQ(RunOptions.overlayDebugFlags, 0);
    // The path is cleared by hand before each step, since otherwise the game known from the step
    // before would again turn "-debug" off.
    GameFilePath.clear();
    // A game named earlier on the same line counts as known too, so the order of the two switches
    // matters.
    Runner_ParseCommandLine("-game other.win -debug");
    EXPECT_EQ(RunOptions.overlayDebugFlags, 0);
    EXPECT_EQ(GameFilePath, "other.win");
    EXPECT_FALSE(Physics_AssertHookInstalled);
    GameFilePath.clear();
    Runner_ParseCommandLine("-debug");
    EXPECT_EQ(RunOptions.overlayDebugFlags, 2);
    // The hook follows the switch: it stays out while "-debug" is ignored and is installed once it
    // takes effect.
    EXPECT_TRUE(Physics_AssertHookInstalled);
    Physics_AssertHookInstalled = false;
}

TEST_F(CommandLineTest, EachParseStartsFromTheDefaults) {
    // This line moves six options off their defaults and the next names none of them. No
    // ResetOptions runs in between, so the defaults checked below are put back by the second parse
    // itself.
    Runner_ParseCommandLine("-oldexec -inawindow -audiodebug -record x.rec -noaudio -ext");
    Runner_ParseCommandLine("-game y.win");
    EXPECT_TRUE(CodeExecutionOn);
    EXPECT_FALSE(RunnerSettings.inAWindow);
    EXPECT_EQ(RunOptions.overlayDebugFlags, 0);
    EXPECT_EQ(RunOptions.inputRecord, InputRecordMode::Off);
    EXPECT_FALSE(RunOptions.audioOff);
    EXPECT_FALSE(Extension_CallsDisabled);
    // The kept arguments are replaced as well, not added to those of the first parse.
    EXPECT_EQ(Runner_Arguments(), (std::vector<std::string>{"-game", "y.win"}));
}

TEST_F(CommandLineTest, LaunchArgumentLosesItsPrefixAndClosingSlash) {
    struct Case {
        const char* argument;
        const char* text;
    };
    const Case kCases[] = {
        {"lrplayer://abc/", "abc"},
        {"lrplayer:abc", "abc"},
        {"lrplayer://x", "x"},
    };
    for (const Case& c : kCases) {
        ResetOptions();
        // This entry takes a list that is already split, with the program's name first.
        Runner_ParseArguments({"runner", c.argument});
        EXPECT_TRUE(RunOptions.hasLaunchArguments) << c.argument;
        EXPECT_EQ(RunOptions.launchArguments, c.text) << c.argument;
    }
}

TEST_F(CommandLineTest, ArgumentListKeepsAtMostOneHundredButActsOnAll) {
    // With the switch added there are 151 arguments, and "-headless" sits at index 150, well past
    // the part that is kept. It must still take effect.
    std::vector<std::string> arguments(150, "x");
    arguments.push_back("-headless");
    Runner_ParseArguments(arguments);
    EXPECT_EQ(int(Runner_Arguments().size()), kMaxArguments);
    EXPECT_TRUE(RunnerHeadless);
}

TEST_F(CommandLineTest, WindowsSectionOfTheOptionsFile) {
    CIniFile ini;
    // Method 2 is the memory mode that "-novb" also picks. The margin of -5 is there for the lower
    // limit and comes out as 0.
    ini.OpenFromString("[Windows]\nCreateTexturesOnDemand=1\nVertexBufferMethod=2\nAlternateSyncMethod=1\nSleepMargin=-5\n");
    Runner_ReadIniOptions(&ini);
    EXPECT_TRUE(TexturePages.onDemand);
    EXPECT_EQ(VertexBatch.mode, kBatchModeMemory);
    EXPECT_TRUE(GraphicsDevice.alternateSync);
    EXPECT_EQ(RunnerSettings.sleepMargin, 0);  // 0 or less is 0

    // Switches keep the keys from being read.
    ResetOptions();
    // The margin of 0 is on purpose: what holds off the key's 25 is the mark that the switch was
    // given, not the value, which could pass for unset. In the same way "-multivb" keeps the pool
    // mode against method 2.
    Runner_ParseCommandLine("-sleepmargin 0 -multivb");
    CIniFile other;
    other.OpenFromString("[Windows]\nVertexBufferMethod=2\nSleepMargin=25\n");
    Runner_ReadIniOptions(&other);
    EXPECT_EQ(RunnerSettings.sleepMargin, 0);
    EXPECT_EQ(VertexBatch.mode, kBatchModePool);

    // Unknown methods change nothing.
    ResetOptions();
    CIniFile odd;
    odd.OpenFromString("[Windows]\nVertexBufferMethod=7\n");
    Runner_ReadIniOptions(&odd);
    // The ring mode comes from ResetOptions, so 7 left it as it was.
    EXPECT_EQ(VertexBatch.mode, kBatchModeRing);
}

}  // namespace
