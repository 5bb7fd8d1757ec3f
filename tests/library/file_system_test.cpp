// tests/library/file_system_test.cpp: path parts, folder trees, deletion without following links, searches, program starts.
#include "library/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/shell_hooks.h"
#include "tests/library/temp_root.h"
#include "tests/core/env_scope.h"

namespace fs = std::filesystem;

namespace {

// A directory comes back without its trailing separator, so /file has an empty one. The extension
// runs from the last dot of the whole path, even when a separator follows it: a.b/c gives .b/c.
TEST(FileSystem, PathParts) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
        const char* drive;
    };
    constexpr Case kCases[] = {
        {"dir/sub\\file.txt", "dir/sub", "file.txt", ".txt", ""},
        {"file.txt", "", "file.txt", ".txt", ""},
        {"/file", "", "file", "", ""},
        {"D:\\a\\b.txt", "D:\\a", "b.txt", ".txt", "D:"},
        {"a.b/c", "a.b", "c", ".b/c", ""},
        {"name", "", "name", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(File_GetDirectoryPart(c.path), c.directory);
        EXPECT_EQ(File_GetNamePart(c.path), c.name);
        EXPECT_EQ(File_GetExtension(c.path), c.extension);
        EXPECT_EQ(File_GetDrivePart(c.path), c.drive);
    }
}

TEST(FileSystem, StripTrailingSeparator) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Both separators split paths here, so either one is stripped; a lone one stays.
    constexpr Case kCases[] = {{"D:\\a\\", "D:\\a"}, {"\\", "\\"}, {"/", "/"}, {"a/", "a"}, {"a", "a"}};
    for (const Case& c : kCases) {
        // The routine edits the string in place, so each case works on its own copy.
        std::string path = c.in;
        File_StripTrailingBackslash(&path);
        EXPECT_EQ(path, c.out) << c.in;
    }
}

// A backslash escapes only next to a quote: two of them before a quote fold into one and the quote
// still opens, so a\\"b c" becomes the single word a\b c, while back\slash keeps its backslash.
// Empty quotes still make a word, an empty one.
TEST(FileSystem, SplitArgumentsLikeACommandLine) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case kCases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"two words\" x", {"two words", "x"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"back\\slash", {"back\\slash"}},
        {"\"\"", {""}},
        {"; rm -rf $HOME", {";", "rm", "-rf", "$HOME"}},
    };
    for (const Case& c : kCases) EXPECT_EQ(File_SplitArguments(c.text), c.words) << c.text;
}

TEST(FileSystem, TempDirectoryFromEnvironment) {
    {
        EnvScope tmp("TMPDIR", "/var/tmp/x");
        EXPECT_EQ(File_InitTempDirectory(), "/var/tmp/x");
        unsetenv("TMPDIR");
        EXPECT_EQ(File_InitTempDirectory(), "/tmp");
        EXPECT_EQ(File_GetTempDirectory(), "/tmp");
    }
    // Runs after the block's EnvScope is gone, so that the directory is worked out again and the
    // block's /tmp is not left for later tests.
    File_InitTempDirectory();
}

using FileTree = TempRoot;

TEST_F(FileTree, CreateTreeAndExistence) {
    const std::string deep = At("work/a/b/c");
    // The trailing slash must not stop the last folder from being made, nor count as a folder of
    // its own.
    EXPECT_TRUE(File_CreateDirectoryTree(deep + "/"));
    EXPECT_TRUE(File_DirectoryExists(deep.c_str()));
    EXPECT_FALSE(File_Exists(deep.c_str()));
    EXPECT_TRUE(File_CreateDirectoryTree(deep));  // already there
    // A bare name has no parent chain to create it from.
    EXPECT_FALSE(File_CreateDirectoryTree("bare"));
    EXPECT_FALSE(fs::exists(At("work/bare")));
    EXPECT_FALSE(File_CreateDirectoryTree(""));

    WriteText(deep + "/f.txt", "x");
    EXPECT_TRUE(File_Exists((deep + "/f.txt").c_str()));
    EXPECT_FALSE(File_DirectoryExists((deep + "/f.txt").c_str()));
    // The path exists but is a device, and File_Exists answers only for regular files, as it did
    // for the folder above.
    EXPECT_FALSE(File_Exists("/dev/null"));
}

TEST_F(FileTree, DeleteTreeRemovesContentsButNeverFollowsLinks) {
    const std::string victim = At("work/victim");
    WriteText(victim + "/sub/locked.txt", "x");
    // On POSIX, removing a file needs write permission on its folder, not on the file, so a
    // read-only file must not stop the deletion.
    chmod((victim + "/sub/locked.txt").c_str(), 0444);
    // Links inside point at a folder and a file that must survive.
    WriteText(At("keep/precious.txt"), "keep");
    fs::create_directory_symlink(At("keep"), victim + "/folder_link");
    fs::create_symlink(At("keep/precious.txt"), victim + "/sub/file_link");

    // True is expected although the tree holds links: the links themselves go, and their targets
    // stay.
    EXPECT_TRUE(File_DeleteDirectoryTree(victim.c_str()));
    EXPECT_FALSE(fs::exists(victim));
    EXPECT_TRUE(fs::exists(At("keep/precious.txt")));

    // A path that is itself a link is not followed into its target.
    fs::create_directory_symlink(At("keep"), At("work/link"));
    EXPECT_FALSE(File_DeleteDirectoryTree(At("work/link").c_str()));
    EXPECT_TRUE(fs::exists(At("keep/precious.txt")));
    EXPECT_FALSE(File_DeleteDirectoryTree(At("work/missing").c_str()));
}

// Refused are the save folder, data/game and data, also when the path is spelled through "..", so
// comparing the plain text of paths would not be enough. A folder inside the save folder may still
// be deleted.
TEST_F(FileTree, DeleteTreeLeavesTheSaveArea) {
    WriteText(Save() + "slot.sav", "x");
    for (const std::string& path : {Save(), At("data/game"), At("data"), At("data/game/../game")}) {
        EXPECT_FALSE(File_DeleteDirectoryTree(path.c_str())) << path;
        EXPECT_TRUE(fs::exists(Save() + "slot.sav")) << path;
    }
    fs::create_directories(Save() + "inner");
    EXPECT_TRUE(File_DeleteDirectoryTree((Save() + "inner").c_str()));
}

// The search takes two masks, one for the save folder and one for the bundle, and merges the
// names. It returns 0 when something matched and -1 with an empty list when nothing did.
TEST_F(FileTree, FindMatchingByAttributes) {
    WriteText(Save() + "a.txt", "");
    WriteText(Save() + ".hidden", "");
    WriteText(Save() + "noext", "");
    fs::create_directories(Save() + "folder");
    WriteText(Bundle + "a.txt", "");
    WriteText(Bundle + "b.txt", "");
    struct Case {
        const char* mask;
        // With 0 the list holds files, hidden ones included, but no folders; 16 adds folders to
        // them; 2 narrows the list to hidden entries. The number arrives as a double, so a
        // fraction such as 16.9 must be accepted.
        double attributes;
        std::vector<std::string> names;
    };
    const Case kCases[] = {
        {"*.txt", 0, {"a.txt", "b.txt"}},  // a.txt is in both places and listed once
        {"*.*", 0, {".hidden", "a.txt", "b.txt", "noext"}},
        {"*", 16, {".hidden", "a.txt", "b.txt", "folder", "noext"}},
        {"*", 2, {".hidden"}},
        {"?.txt", 16.9, {"a.txt", "b.txt"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mask);
        std::vector<std::string> list;
        EXPECT_EQ(File_FindMatching(&list, (Save() + c.mask).c_str(), (Bundle + c.mask).c_str(), c.attributes), 0);
        // A folder listing has no promised order, so the names are sorted before they are
        // compared; the expected lists are written in byte order, with the dot ahead of letters.
        std::sort(list.begin(), list.end());
        EXPECT_EQ(list, c.names);
    }
    std::vector<std::string> list;
    EXPECT_EQ(File_FindMatching(&list, (Save() + "*.sav").c_str(), (Bundle + "*.sav").c_str(), 0), -1);
    EXPECT_TRUE(list.empty());
}

// Each answer must equal one flag exactly, so no other bit may be set beside it. A leading dot is
// what makes a file hidden, and a missing path gives 0 rather than an error.
TEST_F(FileTree, Attributes) {
    WriteText(At("work/ro.txt"), "");
    chmod(At("work/ro.txt").c_str(), 0444);
    WriteText(At("work/.dot"), "");
    EXPECT_EQ(File_GetAttributes(At("work/ro.txt").c_str(), false), kFileReadOnly);
    EXPECT_EQ(File_GetAttributes(At("work/.dot").c_str(), false), kFileHidden);
    EXPECT_EQ(File_GetAttributes(At("work").c_str(), false), kFileDirectory);
    EXPECT_EQ(File_GetAttributes(At("work/none").c_str(), false), 0);
}

// Kept at namespace scope because the hook's lambda captures nothing and could not reach a local
// counter.
int PumpCount = 0;

// A program started without waiting has done its work within a few seconds.
bool EventuallyExists(const std::string& path) {
    // At most 500 sleeps of 10 ms, about 5 seconds. The check after the loop still counts a file
    // that appears during the last sleep.
    for (int i = 0; i < 500 && !fs::exists(path); ++i) usleep(10000);
    return fs::exists(path);
}

TEST_F(FileTree, ExecuteWaitsOnlyWhenAsked) {
    const std::string marker = At("work/marker");
    // The program gets its arguments as words: the quoted script reaches sh as one.
    const std::string script = "\"sleep 0.2; echo done > '" + marker + "'\"";
    PumpCount = 0;
    Shell_Hooks.processMessages = [] { ++PumpCount; };
    // The script sleeps 0.2 seconds before it writes the marker, so a marker present right after
    // the call proves that the call waited. The pump count shows that messages were still handled
    // meanwhile.
    EXPECT_TRUE(File_Execute("sh", ("-c " + script).c_str(), nullptr, true));
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_GT(PumpCount, 0);

    // Without this the first run's marker would pass for the second run's.
    fs::remove(marker);
    EXPECT_TRUE(File_Execute("/bin/sh", ("-c " + script).c_str(), At("work").c_str(), false));
    // The script is still in its sleep here, so an absent marker shows that the call came back at
    // once.
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(EventuallyExists(marker));
    // Puts the default hook back, so that later tests do not run the counting one.
    Shell_Hooks.processMessages = ShellHooks{}.processMessages;

    // A missing program, a missing working folder and a null program name must each be reported as
    // false, the first two even though starting a process is involved.
    EXPECT_FALSE(File_Execute("/no/such/program", "", nullptr, true));
    EXPECT_FALSE(File_Execute("sh", "-c true", At("work/no/such/folder").c_str(), true));
    EXPECT_FALSE(File_Execute(nullptr, "", nullptr, false));
}

// The names given to touch are relative, so finding the files under work also proves that the
// program ran in the folder passed to it.
TEST_F(FileTree, ExecuteRunsInTheFolderWithoutAShell) {
    // Shell syntax in the arguments stays text: touch makes a file with that very name.
    EXPECT_TRUE(File_Execute("touch", "\"$(id); x\"", At("work").c_str(), true));
    EXPECT_TRUE(fs::exists(At("work/$(id); x")));
    // With parameters, the shell's open action starts the file as a program taking them.
    EXPECT_TRUE(File_ShellOpen("touch", "opened", At("work").c_str()));
    // The file is polled for, because opening is not expected to wait for the program to end.
    EXPECT_TRUE(EventuallyExists(At("work/opened")));
}

}  // namespace
