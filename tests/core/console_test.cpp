// tests/core/console_test.cpp: the console's log file and what it lets through to its outputs.
#include "core/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/runner_settings.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ConsoleLog, OpenedOnceAndControlBytesFromTextAreEscaped) {
    RunnerHeadless = true;
    const std::string log = ::testing::TempDir() + "console_log_" + std::to_string(getpid()) + ".txt";
    const std::string moved = log + ".moved";
    std::remove(log.c_str());
    std::remove(moved.c_str());
    Console_SetLogFile(TConsole::kDebugLog, log.c_str());
    DebugConsole->Output("first %s\n", "line");
    // The open file follows the rename: a console that reopened per line would make a new one.
    ASSERT_EQ(std::rename(log.c_str(), moved.c_str()), 0);
    DebugConsole->Output("tag %s\tend\r\n", "\x1b[2J\x07\x7f\xc2\x9b" "caf\xc3\xa9");
    Console_SetLogFile(TConsole::kDebugLog, nullptr);
    DebugConsole->Output("not logged\n");

    EXPECT_FALSE(std::ifstream(log).good());
    EXPECT_EQ(ReadAll(moved), "first line\ntag \\x1B[2J\\x07\\x7F\\xC2\\x9Bcaf\xc3\xa9\tend\r\n");
    std::remove(moved.c_str());
}

}  // namespace
