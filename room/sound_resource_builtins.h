// room/sound_resource_builtins.h: the resource family's sound rows: queries both audio engines answer and
// the legacy sound table's members, through the audio hooks.
#pragma once

struct RValue;
class CInstance;

#define SOUND_RESOURCE_ROUTINE(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
SOUND_RESOURCE_ROUTINE(F_SoundExists);
SOUND_RESOURCE_ROUTINE(F_SoundGetName);  // "sound_name" and "sound_get_name"
SOUND_RESOURCE_ROUTINE(F_SoundGetKind);
SOUND_RESOURCE_ROUTINE(F_SoundGetPreload);
SOUND_RESOURCE_ROUTINE(F_SoundDiscard);
SOUND_RESOURCE_ROUTINE(F_SoundRestore);
SOUND_RESOURCE_ROUTINE(F_SoundAdd);
SOUND_RESOURCE_ROUTINE(F_SoundReplace);
SOUND_RESOURCE_ROUTINE(F_SoundDelete);  // "sound_delete" and "audio_delete"
#undef SOUND_RESOURCE_ROUTINE
