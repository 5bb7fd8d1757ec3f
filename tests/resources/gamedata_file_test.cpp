// tests/resources/gamedata_file_test.cpp: finding the game data: a named file with its options and debug-info files, none, or embedded.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/error_report.h"
#include "core/platform_paths.h"
#include "core/stack_trace.h"
#include "library/save_area.h"
#include "runner/input/io_state.h"
#include "runner/input/io_virtual_buttons.h"
#include "tests/resources/gamedata_fixture.h"
#include "tests/core/env_scope.h"

namespace {

namespace fs = std::filesystem;

// Runs the search for the game data against real files in a temporary folder and against bytes
// held in memory. Each test prepares its source, calls RunnerLoadGame, and then looks at GameData,
// the recorded log or messages, and the paths derived from the game's name. Where the content
// matters too, LoadGameHeader and LoadGameData follow, in that order. The last test uses the same
// loading to see which stack trace chain an error report walks.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

class GameDataFile : public GameDataTest {
protected:
    // Static because the hooks set below are lambdas without captures, which cannot reach the
    // fixture's own folder member. It ends in a slash, as the logged working directory does.
    static inline std::string GameFolder;

    void SetUp() override {
        GameDataTest::SetUp();
        // The process id keeps test processes running side by side out of each other's folder; the
        // removal below clears what an earlier process with the same id may have left.
        folder = fs::path(::testing::TempDir()) / ("gamedata_file_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The files beside the game are found in the bundle, as the runner's hooks would say.
        GameFolder = folder.string() + "/";
        SaveArea_Hooks.bundleFolder = [] { return GameFolder; };
        SaveArea_Hooks.gameFolder = [] { return GameFolder; };
    }
    void TearDown() override {
        // The hooks, the debug option and the file name are global, so they are put back here;
        // otherwise the next test would start with this one's folder and options.
        SaveArea_Hooks = SaveAreaHooks{};
        GameDataTest::TearDown();
        GameOptions.debugMode = false;
        GameData_SetFileName(nullptr);
        fs::remove_all(folder);
    }
    fs::path folder;
};

TEST_F(GameDataFile, ANamedFileIsReadWithTheOptionsAndDebugInfoBesideIt) {
    FormLayout layout;
    const std::vector<uint8_t> game = FormWriter{}.Build(&layout);
    const std::string path = (folder / "game.win").string();
    WriteFile(path, game);
    WriteFile(folder / "options.ini", TextBytes("[DEFAULT]\nDebug=1\n"));
    WriteFile(folder / "game.vxdebug", FormDebugInfo{}.Build());

    GameData_SetFileName(path.c_str());
    // False does not mean that the load failed here: the bytes are in GameData.base, and the
    // checks look there for the outcome.
    EXPECT_FALSE(RunnerLoadGame());
    ASSERT_NE(GameData.base, nullptr);
    ASSERT_EQ(GameData.size, game.size());
    EXPECT_TRUE(std::equal(game.begin(), game.end(), GameData.base));
    EXPECT_STREQ(GameData_FileName(), path.c_str());
    EXPECT_TRUE(GameOptions.debugMode);
    EXPECT_TRUE(DebugInfo_IsLoaded());
    const std::string options = (folder / "options.ini").string();
    // The order matters: the options come first, then the debug-info file's chunks, and the game
    // file itself is read last.
    const std::vector<std::string> expected = {
        "RunnerLoadGame: " + path,
        "RunnerLoadGame() - " + path,
        "####!!!!$$$$$$ pwd - " + folder.string() + "/",
        "VXQ Game launching. Game file: " + path,
        "Checking if INIFile exists at " + options,
        "INIFile " + options + " Exists, loading....",
        // the debug-info file's pass
        "Process Chunk: DBGI   4",
        "Process Chunk: SCPT   4",
        "Process Chunk: INST   4",
        "Process Chunk: STRG   4",
        "Reading File " + path,
        "Loaded File " + path + "(" + std::to_string(game.size()) + ")",
        "IFF wad found",
    };
    std::vector<std::string> lines = LogLines();
    // The banner lines of 73 hashes are dropped before comparing, so their number and places are
    // not checked.
    lines.erase(std::remove(lines.begin(), lines.end(), std::string(73, '#')), lines.end());
    EXPECT_EQ(lines, expected);

    LoadGameHeader(GameData.base, GameData.size);
    EXPECT_TRUE(LoadGameData());

    // The working directory and the first game file stay those of the first game of the process.
    FreeGameData();
    // Freeing lets go of the debug info together with the game, so nothing of the first game is
    // loaded when the second is named.
    EXPECT_EQ(GameData.base, nullptr);
    EXPECT_FALSE(DebugInfo_IsLoaded());
    const fs::path other = folder / "other";
    fs::create_directories(other);
    WriteFile(other / "second.win", game);
    const std::string second = (other / "second.win").string();
    GameData_SetFileName(second.c_str());
    RunnerLoadGame();
    EXPECT_STREQ(GameData_FileName(), second.c_str());
    EXPECT_STREQ(GameData_FirstFileName(), path.c_str());
    EXPECT_EQ(GameData_WorkingDirectory(), folder.string() + "/");
    // Unlike the working directory, the options path follows the current game file, even though no
    // options file was written there.
    EXPECT_STREQ(GameData_OptionsFilePath(), (other / "options.ini").c_str());
}

// The options file is read before input starts; its buttons take their slots when IO_Init makes them.
TEST_F(GameDataFile, TheOptionsFilesVirtualButtonsArriveWithTheInputState) {
    const std::string path = (folder / "game.win").string();
    WriteFile(path, FormWriter{}.Build(nullptr));
    WriteFile(folder / "options.ini",
              TextBytes("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n[IO_BUTTON_0]\nX=4\nW=10\nKEY=k\n"));
    GameData_SetFileName(path.c_str());
    RunnerLoadGame();
    IO_Init();
    ASSERT_NE(IO_VirtualButtons.slots, nullptr);
    EXPECT_EQ(IO_VirtualButtons.slots[0].flags, kVirtualButtonInUse);
    // The right edge is X plus W: 4 + 10 = 14.
    EXPECT_EQ(IO_VirtualButtons.slots[0].right, 14);
    EXPECT_EQ(IO_VirtualButtons.slots[0].key, 'k');
    // The button from the file holds slot 0, so the first free one is 1.
    EXPECT_EQ(IO_FindFreeVirtualButton(), 1);
    IO_End();
}

TEST_F(GameDataFile, WithoutGameDataALaunchedGameEnds) {
    const std::string saveArea = (folder / "data").string();
    // Moves the save area into the test's folder, so the lookup cannot meet a real file and
    // TearDown removes whatever is created.
    EnvScope xdg("XDG_DATA_HOME", saveArea.c_str());
    LaunchedGameMode = true;

    // Not in the program folder: looked for in the save area, and not there either.
    GameData_SetFileName("nowhere.win");
    RunnerLoadGame();
    const std::string saveDirectory = Platform_GetSaveDirectory();
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for the prefix.
    EXPECT_EQ(saveDirectory.rfind(saveArea + "/", 0), 0u);
    EXPECT_EQ(Messages, std::vector<std::string>{"Unable to find game!!: " + saveDirectory + "nowhere.win"});
    EXPECT_EQ(PendingRoom, kPendingEndGame);
    EXPECT_EQ(GameData.base, nullptr);
    // With a null base and no game, the header step must still be callable, and the load then
    // reports false.
    LoadGameHeader(GameData.base, GameData.size);
    EXPECT_FALSE(LoadGameData());

    // No name at all and nothing embedded.
    PendingRoom = kPendingNone;
    Messages.clear();
    GameData_SetFileName("");
    RunnerLoadGame();
    EXPECT_EQ(PendingRoom, kPendingEndGame);
    // No file can be chosen: the player is told that nothing was found.
    EXPECT_EQ(Messages, std::vector<std::string>{"Unable to find game!!: "});
}

// Kept at file scope because the init routine is a plain function that receives nothing but the
// descriptor. The descriptor points into this vector, so it must not be resized while a game is
// loaded from it.
std::vector<uint8_t> Embedded;
CompiledCodeDescriptor* FillDescriptor(CompiledCodeDescriptor* d) {
    d->gameData = Embedded.data();
    d->gameDataSize = int32_t(Embedded.size());
    return d;
}

TEST_F(GameDataFile, AnEmbeddedContainerIsCopiedOnceAndItsFilesAreLookedForBesideTheProgram) {
    FormWriter game;
    game.texturePages.push_back({0, 0, GameDataTest_Png(1, 1)});
    game.pageEntries.push_back({0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0});
    const uint32_t placeholder = 0xFF000000;
    GR_Texture_CreateFromPixels(1, 1, &placeholder, 4);  // the page's slot is then 1, not 0
    Embedded = game.Build();
    // Taken before loading, to tell later whether the program's bytes or the copy were changed.
    const std::vector<uint8_t> pristine = Embedded;
    CompiledCodeInitRoutine = FillDescriptor;

    RunnerLoadGame();
    ASSERT_NE(ActiveCompiledCode, nullptr);
    EXPECT_EQ(ActiveCompiledCode->gameData, Embedded.data());
    ASSERT_NE(GameData.base, nullptr);
    EXPECT_NE(GameData.base, Embedded.data());
    const uint8_t* copy = GameData.base;
    const std::string exe = Platform_GetExecutablePath();
    EXPECT_STREQ(GameData_FileName(), exe.c_str());
    EXPECT_EQ(GameData_OptionsFilePath(), PlatformPaths_ProgramFolder() + "options.ini");
    // The extension is added to the whole program path here, while for a named file it takes the
    // place of the old one: game.win goes with game.vxdebug.
    EXPECT_EQ(GameData_DebugInfoFilePath(), exe + ".vxdebug");
    EXPECT_EQ(LogLinesStartingWith("IFF wad found").size(), 1u);

    LoadGameHeader(GameData.base, GameData.size);
    ASSERT_TRUE(LoadGameData());
    // The page entries were rewritten in the copy; the program's own bytes stay as built.
    EXPECT_EQ(Embedded, pristine);
    // This relies on the placeholder texture made above: had the page received slot 0, a rewritten
    // entry could hold the same value as before and the two would not differ.
    EXPECT_FALSE(std::equal(pristine.begin(), pristine.end(), copy));

    FreeGameData();
    EXPECT_EQ(ActiveCompiledCode, nullptr);
    RunnerLoadGame();
    // The same address after a free and a second load: the first copy is used again, so
    // FreeGameData must not release it.
    EXPECT_EQ(GameData.base, copy);
}

// A compiled game whose units link their records to a head of their own.
StackTraceRecord* OwnHead = nullptr;
CompiledCodeDescriptor* FillDescriptorWithOwnHead(CompiledCodeDescriptor* d) {
    FillDescriptor(d);
    // The descriptor gets the address of the head, not its value, so a record linked later is seen
    // as well.
    d->stackTraceHead = &OwnHead;
    return d;
}

TEST_F(GameDataFile, TheErrorReportWalksTheStackTraceChainTheCompiledGameNames) {
    Embedded = FormWriter{}.Build();
    StackTraceRecord own{nullptr, "quill_Script_own", 3}, engine{nullptr, "quill_Script_engine", -1};
    OwnHead = &own;
    StackTraceHead = &engine;
    const auto report = [] {
        // Starts each report from an empty state, so the second text cannot contain names from the
        // first.
        Error_ResetState();
        Error_BuildReport("look", 0);
        return std::string(ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : "");
    };
    CompiledCodeInitRoutine = FillDescriptorWithOwnHead;
    RunnerLoadGame();
    std::string text = report();
    EXPECT_NE(text.find("called from - quill_Script_own (line 3)\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("quill_Script_engine"), std::string::npos) << text;
    // Freeing clears the active descriptor, and with it the game's own head, so the next report
    // walks the engine's chain.
    FreeGameData();
    text = report();
    EXPECT_NE(text.find("called from - quill_Script_engine\n"), std::string::npos) << text;
    // Both heads point at records local to this test, so they are cleared before those go out of
    // scope.
    StackTraceHead = nullptr;
    OwnHead = nullptr;
    Error_ResetState();
}

}  // namespace
