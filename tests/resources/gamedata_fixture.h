// tests/resources/gamedata_fixture.h: a loader test fixture: every console line in one log, message boxes caught, state reset after.
#pragma once

#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/compiled_code.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/game_options.h"
#include "core/object_base.h"
#include "core/pending_room.h"
#include "core/runner_settings.h"
#include "core/script.h"
#include "core/variable_names.h"
#include "graphics/texture_slots.h"
#include "host/system/system.h"
#include "resources/debug_info.h"
#include "resources/languages.h"
#include "resources/sprites/sprite_table.h"
#include "runner/game_loader.h"
#include "tests/fixtures/game_data_release.h"
#include "tests/fixtures/image_fixtures.h"
#include "tools/packer/formwriter.h"
#include "world/object_table.h"

// A w x h RGBA PNG whose pixel i has red i and alpha 255.
inline Bytes GameDataTest_Png(int w, int h) {
    Bytes rows;
    for (int i = 0; i < w * h; ++i) rows.insert(rows.end(), {uint8_t(i), 0, 0, 255});
    return Fixture_Png({w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, rows, {}, {}});
}

class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunnerHeadless = true;
        // One log per process: CTest runs these tests side by side.
        logPath = ::testing::TempDir() + "gamedata_log_" + std::to_string(getpid()) + ".txt";
        std::remove(logPath.c_str());
        Console_SetLogFile(TConsole::kDebugLog, logPath.c_str());
        Console_EnableStartupOutput(true);
        Messages.clear();
        System_SetMessageBoxHandler(CaptureMessage);
    }
    void TearDown() override {
        Test_ReleaseGameData();
        ActiveCompiledCode = nullptr;
        CompiledCodeInitRoutine = nullptr;
        VxObjectBase_FreePool();
        BuiltinVariable_FreeAll();
        Builtin_FreeAll();
        CodeChunk = {false, 0};
        CompiledCodeMode = true;
        RunnerSettings.inAWindow = false;
        ExternalCallsOff = false;
        LaunchedGameMode = false;
        PendingRoom = kPendingNone;
        System_SetMessageBoxHandler(nullptr);
        Console_EnableStartupOutput(false);
        Console_SetLogFile(TConsole::kDebugLog, nullptr);
    }

    // Both passes, as the shell runs them; the result of the full pass.
    static bool Load(const std::vector<uint8_t>& bytes) {
        LoadGameHeader(bytes.data(), uint32_t(bytes.size()));
        return ProcessChunks(bytes.data(), uint32_t(bytes.size()));
    }

    std::string Log() const {
        std::ifstream in(logPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::istringstream in(Log());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Lines of the log that begin with the prefix, in order.
    std::vector<std::string> LogLinesStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : LogLines()) {
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        }
        return found;
    }
    // Emptied, not removed: the console keeps the file open.
    void ClearLog() const { std::ofstream(logPath, std::ios::trunc); }

    static void CaptureMessage(const char*, const char* text) { Messages.push_back(text); }
    static inline std::vector<std::string> Messages;

    std::string logPath;
};
