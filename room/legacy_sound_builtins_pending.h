// room/legacy_sound_builtins_pending.h: the stand-in routine of the legacy sound built-ins, until the sound table exists.
#pragma once

struct RValue;
class CInstance;

void F_LegacySoundPending(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
