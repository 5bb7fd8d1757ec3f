// tests/core/fatal_capture.h: a fixture in which a fatal error ends only the game, with its message at hand.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/error_report.h"
#include "core/pending_room.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"

class FatalCapture : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        RunnerHeadless = true;
        LaunchedGameMode = true;
    }
    void TearDown() override {
        Reset();
        LaunchedGameMode = false;
    }
    static void Reset() {
        Error_ResetState();
        PendingRoom = kPendingNone;
    }
    // The message of the fatal error reported since the last call ("" when none); then resets, so
    // the next error is reported again.
    static std::string TakeFatal() {
        std::string text = ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : "";
        Reset();
        // The message sits between the heading's blank lines and the closing line of hashes.
        size_t start = text.find(":\n\n\n");
        if (start == std::string::npos) return text;
        start += 4;
        size_t end = text.find("\n#", start);
        return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
};
