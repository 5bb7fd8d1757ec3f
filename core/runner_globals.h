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
};
extern RunnerGlobalsData RunnerGlobals;
