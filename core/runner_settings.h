// core/runner_settings.h: process-wide run settings that the command line, the options and the header set.
#pragma once

#include <cstdint>

struct RunnerSettingsData {
    int sleepMargin = 10;  // milliseconds; kept for the game to read back: the frame wait sleeps to its end
    bool showCursor = true;
    bool altEnterFullscreen = true;
    bool freezeWhenInactive = false;
    bool inAWindow = false;  // "-inawindow": the header's and the options' full-screen settings are cleared when read
};
extern RunnerSettingsData RunnerSettings;

extern bool RunnerHeadless;    // "-headless": no dialogs, no console output, no message boxes
extern bool RunnerShowErrors;  // cleared by "-noerrors"
extern bool LaunchedGameMode;  // this run is a game started by another game
extern bool ExternalCallsOff;  // "-steam": no external-call built-ins or constants
