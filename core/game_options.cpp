// core/game_options.cpp: the option switches with their defaults.
#include "core/game_options.h"

GameOptionsData GameOptions;
