// resources/game_options.h: the options chunk's reader and the "DEFAULT" section of "options.ini".
#pragma once

#include <cstdint>

#include "core/game_options.h"

class CIniFile;

// Every option with a default back to it (the others keep their value), no game constants, and
// error messages shown again (so "-noerrors" does not outlive the loading of the game data).
void Option_SetDefaults();
// The OPTN reader. False, with nothing changed, for a form number other than 2, or for data that
// does not fit the chunk or the container (which also refuses the game data, GameData_Refuse).
bool Option_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// Frees the game constants.
void Option_FreeConstants();

// The display mode the options ask for; 0 leaves that property as it is.
struct OptionDisplayMode {
    int32_t width, height, frequency, bitsPerPixel;
};
OptionDisplayMode Option_GetDisplayMode();

// The keys of "DEFAULT"; an absent key changes nothing.
void Options_ApplyDefaultSection(const CIniFile* ini);
