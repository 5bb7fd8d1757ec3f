// core/runner_globals.h: the run-state globals a game starts from: score, lives, health and their captions.
#pragma once

#include <cstdint>
#include <string>

// The built-in variables of the same names read and write these. Main thread only.
struct RunnerGlobalsData {
    double score = 0, lives = -1, health = 100;
    bool showScore = true, showLives = false, showHealth = false, captionShown = false;
    std::string captionScore, captionLives, captionHealth = "Health: ";
    int32_t cursorSprite = -1;
    int32_t viewCurrent = 0;
    int32_t gameId = 0;
    int32_t transitionSteps = 0;
    bool argumentRelative = false;  // a drag-and-drop action runs with its relative option
    int32_t asyncLoadMap = -1;      // ds_map of the asynchronous event running, -1 none
    int32_t eventDataMap = -1;      // ds_map describing the gesture or skeleton event running, -1 none
    float fpsReal = 0.0f;           // one million over the microseconds of the last frame's work (the overlay sets it)
    int32_t fontTexturePageSize = 1024;
};
extern RunnerGlobalsData RunnerGlobals;
