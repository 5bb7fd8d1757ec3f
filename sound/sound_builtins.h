// sound/sound_builtins.h: the sound family of built-ins: the legacy sound, CD and audio names in their registration order.
#pragma once

#include <cstddef>

struct BuiltinRow;

// Registers the 135 names in order; a row's position fixes its built-in id.
void RegisterSoundFunctions();
// The table itself, for tests that pin the order.
const BuiltinRow* SoundBuiltins_Table(size_t* count);
