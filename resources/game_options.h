// resources/game_options.h: the game's option switches from the options chunk.
#pragma once

struct GameOptionsData {
    bool abortOnError = false;  // every run-time error ends the game
};
extern GameOptionsData GameOptions;
