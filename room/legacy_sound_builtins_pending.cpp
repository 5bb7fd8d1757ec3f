// room/legacy_sound_builtins_pending.cpp: the stand-in behind the legacy sound built-ins until the sound
// table exists.
#include "room/legacy_sound_builtins_pending.h"

// TODO: the legacy sound table brings each member's own routine. This game runs the newer audio
// engine, under which every one of them returns at once without a result.
void F_LegacySoundPending(RValue*, CInstance*, CInstance*, int, RValue*) {}
