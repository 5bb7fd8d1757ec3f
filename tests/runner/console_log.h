// tests/runner/console_log.h: what the debug console printed while an instance of this class lived.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/console.h"

// Points the debug console at a temporary file for as long as the object lives, so that a test can
// check what was printed. The process id keeps parallel test processes apart, but two instances in
// one process would share the path and the console's single log setting.
class DebugConsoleLog {
public:
    DebugConsoleLog() : path(::testing::TempDir() + "debug_console_" + std::to_string(getpid()) + ".log") {
        std::remove(path.c_str());
        Console_SetLogFile(TConsole::kDebugLog, path.c_str());
    }
    ~DebugConsoleLog() {
        Console_SetLogFile(TConsole::kDebugLog, nullptr);
        std::remove(path.c_str());
    }
    DebugConsoleLog(const DebugConsoleLog&) = delete;
    DebugConsoleLog& operator=(const DebugConsoleLog&) = delete;

    // Everything written so far; the log restarts empty.
    std::string Take() {
        // Reading and deleting happen while the console is detached, so nothing is written in
        // between.
        Console_SetLogFile(TConsole::kDebugLog, nullptr);
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        std::remove(path.c_str());
        Console_SetLogFile(TConsole::kDebugLog, path.c_str());
        return text;
    }

private:
    std::string path;
};
