// resources/game_options.cpp: option switches at their defaults until the options chunk is read.
#include "resources/game_options.h"

GameOptionsData GameOptions;
