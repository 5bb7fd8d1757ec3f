// tests/library/save_area_test.cpp: the save-area and bundle resolvers in a temporary root, escapes included, and the file routines.
#include "library/save_area.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/memory_manager.h"
#include "library/path_list.h"
#include "tests/library/temp_root.h"

namespace fs = std::filesystem;

namespace {

using SaveArea = TempRoot;

TEST_F(SaveArea, ResolvesNamesIntoTheSaveArea) {
    fs::create_directory(At("data/game2"));
    struct Case {
        std::string name, expected;  // "" expected: refused
    };
    const Case kCases[] = {
        {"a.txt", Save() + "a.txt"},
        {"sub\\dir/b.txt", Save() + "sub/dir/b.txt"},
        {"./x/../c.txt", Save() + "c.txt"},
        {At("work/d.txt"), Save() + "d.txt"},
        {At("gamefolder/e.txt"), Save() + "e.txt"},     // the recorded game folder
        {Save() + "f.txt", Save() + "f.txt"},           // already in the save area
        {"../outside.txt", ""},                         // climbs out of the working folder
        {"/etc/passwd", ""},
        {At("data/game2/x"), ""},                       // a sibling that shares the prefix
        {At("data/game/../game2/x"), ""},
        {At("workshop/x"), ""},                         // shares the prefix of "work"
    };
    for (const Case& c : kCases) EXPECT_EQ(SaveAreaPath(c.name.c_str()), c.expected) << c.name;
    EXPECT_EQ(SaveAreaPath(nullptr), "");
}

TEST_F(SaveArea, RefusesLinksThatLeadOut) {
    fs::create_directories(At("elsewhere"));
    fs::create_directories(Save() + "inner");
    fs::create_directory_symlink(At("elsewhere"), Save() + "out");
    fs::create_directory_symlink(Save() + "inner", Save() + "in");
    fs::create_symlink(At("elsewhere/new.txt"), Save() + "dangling.txt");
    EXPECT_EQ(SaveAreaPath("out/x.txt"), "");
    EXPECT_EQ(SaveAreaPath("dangling.txt"), "");
    EXPECT_EQ(SaveAreaPath("in/x.txt"), Save() + "in/x.txt");
    EXPECT_FALSE(LoadSave_WriteFile("out/x.txt", "x", 1));
    EXPECT_FALSE(fs::exists(At("elsewhere/x.txt")));
    EXPECT_FALSE(LoadSave_WriteFile("dangling.txt", "x", 1));
    EXPECT_FALSE(fs::exists(At("elsewhere/new.txt")));
}

TEST_F(SaveArea, WhitelistAndParentSaveFolder) {
    const std::string outside = At("temprloc/file.bin");
    EXPECT_EQ(SaveAreaPath(outside.c_str()), "");
    PathList_Add(&PrefixWhitelist, At("temprloc").c_str(), true);
    EXPECT_EQ(SaveAreaPath(outside.c_str()), outside);
    // A whitelisted path under the working folder is still redirected.
    PathList_Add(&PrefixWhitelist, At("work").c_str(), true);
    EXPECT_EQ(SaveAreaPath(At("work/w.txt").c_str()), Save() + "w.txt");

    static std::string parent;
    parent = At("parentsave/");
    SaveArea_Hooks.parentSaveFolder = [] { return parent; };
    EXPECT_EQ(SaveAreaPath(At("parentsave/p.sav").c_str()), At("parentsave/p.sav"));
    EXPECT_EQ(SaveAreaPath(At("parentsave2/p.sav").c_str()), "");
}

TEST_F(SaveArea, BundlePaths) {
    struct Case {
        std::string name, expected;
    };
    const Case kCases[] = {
        {"a.txt", Bundle + "a.txt"},
        {"dir\\b.txt", Bundle + "dir/b.txt"},
        {At("gamefolder/c.txt"), Bundle + "c.txt"},
        {"../../etc/passwd", ""},
        {At("other/x.txt"), ""},
    };
    for (const Case& c : kCases) EXPECT_EQ(BundlePath(c.name.c_str()), c.expected) << c.name;

    // A path into the bundle under the working folder is read in place.
    fs::current_path(root);
    EXPECT_EQ(BundlePath("bundle/d.txt"), Bundle + "d.txt");
    fs::current_path(At("work"));

    // A file the user picked is read where it is; letter case does not matter for that list.
    PathList_Add(&PickedFileList, At("Other/X.txt").c_str(), false);
    EXPECT_EQ(BundlePath(At("other/x.txt").c_str()), At("other/x.txt"));
    EXPECT_EQ(SaveAreaPath(At("other/x.txt").c_str()), "");
}

TEST_F(SaveArea, WholeFileRoutines) {
    EXPECT_TRUE(LoadSave_WriteFile("deep/er/slot.sav", "hello", 5));
    EXPECT_TRUE(LoadSave_SaveFileExists("deep/er/slot.sav"));
    EXPECT_FALSE(LoadSave_BundleFileExists("deep/er/slot.sav"));
    size_t size = 0;
    uint8_t* block = LoadSave_ReadSaveFile("deep/er/slot.sav", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), size), "hello");
    MemoryManager_Free(block);

    EXPECT_TRUE(LoadSave_WriteFile("empty", nullptr, 0));
    block = LoadSave_ReadSaveFile("empty", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0u);
    MemoryManager_Free(block);

    WriteText(Bundle + "shipped.txt", "ship");
    block = LoadSave_ReadBundleFile("shipped.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 4u);
    MemoryManager_Free(block);
    EXPECT_EQ(LoadSave_ReadSaveFile("shipped.txt", &size), nullptr);

    EXPECT_FALSE(LoadSave_SaveFileExists("deep/er"));  // a folder is no file
    EXPECT_TRUE(LoadSave_DeleteSaveFile("deep/er/slot.sav"));
    EXPECT_FALSE(LoadSave_SaveFileExists("deep/er/slot.sav"));
    EXPECT_FALSE(LoadSave_DeleteSaveFile("deep/er/slot.sav"));
    EXPECT_FALSE(LoadSave_WriteFile("/etc/m14-refused", "x", 1));
}

TEST_F(SaveArea, FailedWriteIsReported) {
    // Every byte is refused by this device when it is flushed.
    PathList_Add(&PrefixWhitelist, "/dev/full", true);
    EXPECT_FALSE(LoadSave_WriteFile("/dev/full", "data", 4));
}

}  // namespace
