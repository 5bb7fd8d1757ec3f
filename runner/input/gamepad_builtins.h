// runner/input/gamepad_builtins.h: the game-pad family of built-ins.
#pragma once

// Registers the family from its one table (a row's position is its id), loads the mappings (the
// built-in database, "gamecontrollerdb.txt", "SDL_GAMECONTROLLERCONFIG") and opens the game pads.
void RegisterGamepadFunctions();
