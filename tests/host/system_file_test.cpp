// tests/host/system_file_test.cpp: regular-file opens refuse pipes, devices and folders without blocking; whole-file reads are bounded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/system/system_file.h"

namespace {

// Gives each test an empty folder of its own under /tmp and removes it with its contents
// afterwards. The path ends in a slash, so tests append bare file names.
class SystemFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array and not a pointer to a literal: mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/systemfileXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
    }
    // Symbolic links are removed as links, so the one to /dev/zero does not touch the device.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
};

TEST_F(SystemFile, OnlyRegularFilesOpenAndNothingElseBlocksOrReadsWithoutEnd) {
    ASSERT_EQ(mkfifo((folder + "pipe").c_str(), 0600), 0);  // no writer: a blocking open would never return
    // Reading this has no end, so the type check must look at the link's target.
    std::filesystem::create_symlink("/dev/zero", folder + "zero");
    std::filesystem::create_directory(folder + "folder");
    // The temporary stream creates the file and closes it in the same statement.
    std::ofstream(folder + "empty");
    std::ofstream(folder + "file") << "four";
    struct Case {
        const char* name;
        bool opens;
        const char* whyNot;
    };
    const Case cases[] = {
        {"pipe", false, "not a regular file"}, {"zero", false, "not a regular file"},
        {"folder", false, "not a regular file"}, {"missing", false, nullptr},
        {"empty", true, nullptr},                {"file", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + c.name;
        uint64_t size = 99;
        // Preset so that the call must write it: null is expected on success, and also for a
        // missing file, where no reason is given. EXPECT_STREQ treats null as equal to null alone.
        const char* whyNot = "unset";
        const int fd = System_OpenRegularFile(path.c_str(), &size, &whyNot);
        EXPECT_EQ(fd >= 0, c.opens);
        EXPECT_STREQ(whyNot, c.whyNot);
        if (fd >= 0) close(fd);
        EXPECT_EQ(System_IsReadableFile(path.c_str()), c.opens);
        std::vector<uint8_t> bytes;
        // An empty file counts as read even though no bytes arrive.
        EXPECT_EQ(System_ReadFile(path.c_str(), &bytes), c.opens);
    }
}

TEST_F(SystemFile, WholeFileReadsStopAtTheLimit) {
    std::ofstream(folder + "file") << "four";
    // One byte is already there, to show that a successful read appends after it.
    std::vector<uint8_t> bytes = {1};
    EXPECT_FALSE(System_ReadFile((folder + "file").c_str(), &bytes, 3));
    EXPECT_EQ(bytes.size(), 1u) << "a refused read appends nothing";
    // The limit is inclusive: four bytes pass at 4 and are refused at 3.
    ASSERT_TRUE(System_ReadFile((folder + "file").c_str(), &bytes, 4));
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.end()), "four");
}

}  // namespace
