// tests/room/room_commands_test.cpp: room change requests and their pending codes, the room and game built-ins, the screen save and zip extraction.
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/console.h"
#include "core/platform_paths.h"
#include "host/system/system.h"
#include "room/archive_unzip.h"
#include "room/game_functions.h"
#include "tests/core/builtin_call.h"
#include "tests/room/room_fixture.h"

namespace room_test {
namespace {

using builtin_test::Real;

namespace fs = std::filesystem;

// Loads a small game whose room table has four slots with slot 2 empty, and whose room order is 3,
// 0, 1. Order and index differ on purpose, so a next or previous that merely added or subtracted
// one would give wrong answers.
class RoomCommands : public RoomFixture {
protected:
    void SetUp() override {
        RoomFixture::SetUp();
        // Nothing here starts a room; reports then show no window.
        RunnerHeadless = true;
        Load(Game({}, {Room("rm_a"), Room("rm_b"), std::nullopt, Room("rm_d")}, {3, 0, 1}));
    }
};

// Puts each request through a known starting state and checks the code it leaves in PendingRoom.
// The requests only record what is wanted; no room is changed here.
TEST_F(RoomCommands, RequestsSetThePendingCodeOrRefuseWithTheQuitCode) {
    struct Case {
        const char* what;
        int32_t current;
        // A plain function pointer holds both the named routines and the small lambdas, which
        // capture nothing.
        void (*request)();
        int32_t pending;
        const char* fatal;
    };
    // In the order 3, 0, 1 the room after 3 is 0 and the one before 1 is also 0. Room 1 is last
    // and room 3 first, so going past either is an error. Slot 2 is inside the table but empty and
    // fails just as slot 4 beyond it does.
    const Case kCases[] = {
        {"goto", 3, [] { Room_Goto(1); }, 1, ""},
        {"goto empty slot", 3, [] { Room_Goto(2); }, kPendingQuitAfterError, "Unexisting room number: 2"},
        {"goto past the table", 3, [] { Room_Goto(4); }, kPendingQuitAfterError, "Unexisting room number: 4"},
        {"next", 3, Room_GotoNext, 0, ""},
        {"next after last", 1, Room_GotoNext, kPendingQuitAfterError, "Moving to next room after the last room."},
        {"previous", 1, Room_GotoPrevious, 0, ""},
        {"previous before first", 3, Room_GotoPrevious, kPendingQuitAfterError,
         "Moving to previous room before the first room."},
        {"restart", 0, Room_Restart, 0, ""},
        {"restart of a missing room", 2, Room_Restart, kPendingQuitAfterError, "Unexisting room number: 2"},
        {"game end", 0, Game_RequestEnd, kPendingEndGame, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PendingRoom = kPendingNone;
        CurrentRoomIndex = c.current;
        // Any value other than 0 would do here; it makes the reset to 0 checked below visible.
        TransitionKind = 5;
        c.request();
        EXPECT_EQ(PendingRoom, c.pending);
        EXPECT_EQ(TakeFatal(), c.fatal);
        // A pending value of 0 or more is a room number, and only for those must the transition
        // have been cleared.
        if (c.pending >= 0) {
            EXPECT_EQ(TransitionKind, 0);
        }
    }
}

// Calls the registered routine straight, with a result the caller set to 1234.
RValue Call(const char* name, std::vector<RValue> args) {
    // A result that is still 1234 after the call shows that the routine wrote none.
    return builtin_test::CallPrepared(name, 1234, std::move(args));
}

// A clock that moves on by what is slept and by a microsecond each time it is read.
int64_t FakeMicroseconds = 0;
// Gives the present value and then moves on by one, so a loop that waits by reading the clock
// comes to an end.
int64_t FakeNow() { return FakeMicroseconds++; }
void FakeSleep(int64_t microseconds) { FakeMicroseconds += microseconds; }

// Checks two sorts of built-in: questions, which write a result, and commands, which only set
// PendingRoom.
TEST_F(RoomCommands, BuiltinsAnswerFromTheOrderAndSetTheCodes) {
    Builtin_FreeAll();
    RegisterGameFunctions();
    struct Case {
        const char* name;
        double argument;
        double result;
    };
    // Order 3, 0, 1: the first has no previous and the last no next; missing rooms give -1.
    const Case kCases[] = {{"room_next", 3, 0},     {"room_next", 1, -1},     {"room_next", 2, -1},
                           {"room_previous", 1, 0}, {"room_previous", 3, -1}, {"room_previous", 9, -1},
                           {"transition_define", 1, -1}, {"transition_exists", 0, -1}};
    for (const Case& c : kCases) {
        const RValue r = Call(c.name, {Real(c.argument), Real(0)});
        EXPECT_EQ(r.real, c.result) << c.name << "(" << c.argument << ")";
    }

    // The commands leave the caller's result alone.
    EXPECT_EQ(Call("room_goto", {Real(1)}).real, 1234);
    EXPECT_EQ(PendingRoom, 1);
    Call("game_restart", {});
    EXPECT_EQ(PendingRoom, kPendingRestart);
    Call("game_end", {});
    EXPECT_EQ(PendingRoom, kPendingEndGame);
    // The restart asks for the current room again, so with room 0 current the pending code becomes
    // 0.
    CurrentRoomIndex = 0;
    Call("room_restart", {});
    EXPECT_EQ(PendingRoom, 0);

    // The argument is taken as an integer: 1.7 waits 1000 microseconds; waits stop at three seconds.
    SystemClock_SetSource(FakeNow, FakeSleep);
    // 5000 milliseconds would be 5,000,000 microseconds, but the wait is cut to 3,000,000.
    for (const auto& [argument, waited] : {std::pair{1.7, 1000}, std::pair{5000.0, 3000000}}) {
        SCOPED_TRACE(argument);
        const int64_t before = FakeMicroseconds;
        Call("sleep", {Real(argument)});
        EXPECT_GE(FakeMicroseconds - before, waited);
        EXPECT_LE(FakeMicroseconds - before, waited + 8);  // the clock's own reads
    }
    // The fake clock is taken out again so that it does not stay in use after this test.
    SystemClock_SetSource(nullptr, nullptr);
    Builtin_FreeAll();
}

// A refused name must fail before anything is written. Empty and null names end in a fatal report,
// while names outside the save area are only logged.
TEST_F(RoomCommands, ScreenSaveRefusesEmptyNamesAndNamesOutsideTheSaveArea) {
    EXPECT_FALSE(Screen_Save(""));
    EXPECT_EQ(TakeFatal(), "Trying to save screen to empty image file name.");
    EXPECT_FALSE(Screen_Save(nullptr));
    EXPECT_EQ(TakeFatal(), "Trying to save screen to empty image file name.");

    const std::string log = ::testing::TempDir() + "room_screen_log.txt";
    // Removes the log of an earlier run, whose lines could otherwise satisfy the search below.
    std::remove(log.c_str());
    Console_SetLogFile(TConsole::kOutputLog, log.c_str());
    // The names try a parent folder, an absolute path, and backslashes that go down one folder and
    // up two.
    for (const char* name : {"../escape.png", "/tmp/outside.png", "shots\\..\\..\\escape.png"}) {
        EXPECT_FALSE(Screen_Save(name)) << name;
    }
    // The log file is detached before it is read back.
    Console_SetLogFile(TConsole::kOutputLog, nullptr);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Error! not allowing save with filename '/tmp/outside.png'."), std::string::npos)
        << text.str();
    // Without a device there is nothing to read: a name inside the save area writes nothing either.
    EXPECT_FALSE(Screen_Save("shot.png"));
    EXPECT_FALSE(fs::exists(PlatformPaths_InSaveArea("shot.png")));
}

// Gives each test its own folder holding the archive, the log and a target folder. What lies
// beside the target can then be checked for files that escaped it.
class ArchiveUnzip : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test runs that share the temporary folder apart.
        root = fs::path(::testing::TempDir()) / ("room_unzip_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "target");
        RunnerHeadless = true;
        logPath = (root / "log.txt").string();
        Console_SetLogFile(TConsole::kOutputLog, logPath.c_str());
    }
    void TearDown() override {
        // The log is detached first, since its file lies in the folder about to be removed.
        Console_SetLogFile(TConsole::kOutputLog, nullptr);
        fs::remove_all(root);
    }

    // A zip made with libzip: each entry a name and its bytes, or a folder for a name ending in "/".
    std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string path = (root / "test.zip").string();
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(z, nullptr);
        for (const auto& [name, data] : entries) {
            if (!name.empty() && name.back() == '/') {
                EXPECT_GE(zip_dir_add(z, name.c_str(), ZIP_FL_ENC_UTF_8), 0) << name;
                continue;
            }
            // The final 0 leaves the bytes with the caller. libzip reads them only in zip_close,
            // so the entries have to live until then; the loop binds references and makes no
            // copies.
            zip_source_t* source = zip_source_buffer(z, data.data(), data.size(), 0);
            EXPECT_GE(zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
        }
        // The archive is written to disk here, so a failure in any entry's data would show up at
        // this call.
        EXPECT_EQ(zip_close(z), 0);
        return path;
    }

    std::string Log() const {
        std::ifstream in(logPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path root;
    std::string logPath;
};

// Follows folders, a longer file, an empty file and a plain file from the archive to disk, and
// checks the names handed back.
TEST_F(ArchiveUnzip, FilesLandInTheTargetFolderWithTheirFolders) {
    const std::string zip = MakeZip({{"dir/", ""}, {"dir/a.txt", "alpha"}, {"dir/b.txt", std::string(100000, 'b')},
                                     {"empty.txt", ""}, {"top.bin", "t"}});
    const std::string target = (root / "target").string();
    char names[5][64];
    // The result counts all five entries, although there was room to hand back only three names of
    // 64 characters each.
    EXPECT_EQ(Archive_Unzip(zip.c_str(), target.c_str(), &names[0][0], 3, 64), 5);
    EXPECT_EQ(Read(root / "target/dir/a.txt"), "alpha");
    EXPECT_EQ(Read(root / "target/dir/b.txt"), std::string(100000, 'b'));
    EXPECT_EQ(Read(root / "target/top.bin"), "t");
    // An entry without any bytes counts in the result but leaves no file.
    EXPECT_FALSE(fs::exists(root / "target/empty.txt"));
    EXPECT_EQ(std::string(names[0]), target + "/dir/");
    EXPECT_EQ(std::string(names[2]), target + "/dir/b.txt");
}

// Mixes four names that lead outside with one that contains a parent step but stays inside, so
// refusing every name with two dots in it would fail this test too.
TEST_F(ArchiveUnzip, EntriesLeadingOutOfTheTargetAreRefused) {
    const std::string zip = MakeZip({{"../escape.txt", "x"},
                                     {"/abs.txt", "x"},
                                     {"dir/../../escape2.txt", "x"},
                                     {"dir\\..\\..\\escape3.txt", "x"},
                                     {"ok/../fine.txt", "fine"}});
    const std::string target = (root / "target").string();
    char names[5][200];
    // Refused entries are still counted, hence 5 and not 1.
    EXPECT_EQ(Archive_Unzip(zip.c_str(), target.c_str(), &names[0][0], 5, 200), 5);
    // The last path catches the backslash name being written as one odd file name inside the
    // target, on systems where a backslash is an ordinary character.
    for (const char* escaped : {"escape.txt", "escape2.txt", "escape3.txt", "target/dir\\..\\..\\escape3.txt"}) {
        EXPECT_FALSE(fs::exists(root / escaped)) << escaped;
    }
    EXPECT_FALSE(fs::exists("/abs.txt"));
    // Only what lies inside was written, and only it is named back.
    std::vector<std::string> written;
    for (const auto& e : fs::recursive_directory_iterator(root / "target")) {
        if (e.is_regular_file()) written.push_back(fs::relative(e.path(), root / "target").string());
    }
    EXPECT_EQ(written, std::vector<std::string>{"fine.txt"});
    // A refused entry keeps its row as an empty string, so rows stay in step with the archive: the
    // fifth entry is found in names[4].
    EXPECT_STREQ(names[0], "");
    EXPECT_STREQ(names[3], "");
    EXPECT_EQ(std::string(names[4]), target + "/fine.txt");
    EXPECT_NE(Log().find("UNZIP: refusing entry ../escape.txt"), std::string::npos) << Log();
}

// The entry names themselves are harmless here; it is what already lies in the target that would
// lead the writing elsewhere.
TEST_F(ArchiveUnzip, NothingIsWrittenThroughALinkAlreadyInTheTarget) {
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", root / "target/linked");
    // The file this link points to does not exist, so writing through the link would create it and
    // the folder would no longer be empty.
    fs::create_symlink(root / "elsewhere/victim.txt", root / "target/file.txt");
    const std::string zip = MakeZip({{"linked/a.txt", "x"}, {"file.txt", "y"}, {"plain.txt", "z"}});
    // No names are asked for, so the buffer is null with zero rows; the count still includes the
    // refused entries.
    EXPECT_EQ(Archive_Unzip(zip.c_str(), (root / "target").string().c_str(), nullptr, 0, 0), 3);
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
    EXPECT_EQ(Read(root / "target/plain.txt"), "z");
    EXPECT_NE(Log().find("UNZIP: refusing entry linked/a.txt: it leads through a symbolic link\n"), std::string::npos) << Log();
}

// Tries one limit at a time, with the other set too high to matter. Entries before the limit stay
// on disk.
TEST_F(ArchiveUnzip, ExtractionStopsAtTheLimitsOfEntriesAndBytes) {
    const std::string zip = MakeZip({{"a.txt", "aaaa"}, {"b.txt", "bbbb"}, {"c.txt", "cccc"}});
    const std::string target = (root / "target").string();
    Archive_UnzipWithin(zip.c_str(), target.c_str(), nullptr, 0, 0, ArchiveLimits{2, 1000});
    EXPECT_TRUE(fs::exists(root / "target/b.txt"));
    EXPECT_FALSE(fs::exists(root / "target/c.txt"));
    EXPECT_NE(Log().find("UNZIP: stopping after 2 entries\n"), std::string::npos) << Log();

    // Removing the target keeps the files of the first run from satisfying the second. It also
    // shows that extraction makes the target folder when it is missing.
    fs::remove_all(root / "target");
    Archive_UnzipWithin(zip.c_str(), target.c_str(), nullptr, 0, 0, ArchiveLimits{100, 8});
    // The first two files come to 4 + 4 = 8 bytes, so reaching the limit exactly is allowed.
    EXPECT_TRUE(fs::exists(root / "target/b.txt"));
    EXPECT_FALSE(fs::exists(root / "target/c.txt"));  // 12 bytes in all would pass the 8 allowed
    EXPECT_NE(Log().find("UNZIP: stopping at entry c.txt: more than 8 bytes in all\n"), std::string::npos) << Log();
}

// A missing archive gives 0, and the log line names the path that could not be opened.
TEST_F(ArchiveUnzip, MissingArchiveGivesZeroAndSaysWhich) {
    const std::string missing = (root / "none.zip").string();
    EXPECT_EQ(Archive_Unzip(missing.c_str(), (root / "target").string().c_str(), nullptr, 0, 0), 0);
    EXPECT_NE(Log().find("Unable to open " + missing + " for decompression\n"), std::string::npos) << Log();
}

}  // namespace
}  // namespace room_test
