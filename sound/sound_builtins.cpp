// sound/sound_builtins.cpp: the sound family's one registration table and the routines of its legacy
// sound and audio rows.
#include "sound/sound_builtins.h"

#include <iterator>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "sound/audio_buffer_sound.h"
#include "sound/audio_emitter_builtins.h"
#include "sound/audio_flags.h"
#include "sound/audio_group.h"
#include "sound/audio_recorder.h"
#include "sound/audio_sync_group.h"
#include "sound/audio_voice.h"
#include "sound/cd_builtins.h"
#include "sound/legacy_samples.h"
#include "sound/legacy_sound_table.h"
#include "world/misc_functions.h"

namespace {

// Connects script function names to the sound code. kSoundBuiltins pairs names with routines, and
// a routine takes its values from args, forwards them to the legacy sound table or the audio
// engine, and writes any answer to result. The legacy routines first turn a sound index into a
// CSound and then work on its slot; the audio routines mostly pass plain numbers on after testing
// AudioDisabled. RegisterSoundFunctions hands the table to the registry, and because row order
// fixes the ids, the order is part of the contract with the game data.
#define SOUND_ROUTINE(name) void name(RValue* result, CInstance*, CInstance*, int, RValue* args)
// The result parameter has no name here, so a routine declared this way cannot write an answer and
// the script gets whatever the caller had put there.
#define NO_RESULT_ROUTINE(name) void name(RValue*, CInstance*, CInstance*, int, RValue* args)
// Neither result nor args has a name, so the body can reach no script value at all.
#define NO_ARGS_ROUTINE(name) void name(RValue*, CInstance*, CInstance*, int, RValue*)

// ---- Legacy sounds --------------------------------------------------------------------------------
// They act on the legacy sound table, which only a game without the new engine fills.

bool LegacyOff() { return AudioDisabled || NewAudioEngine; }

// The named sound, or null after reporting that it does not exist.
CSound* LegacySound(const RValue* args) {
    // The index is taken from argument 0, so callers read their further values from argument 1
    // onwards. They must test the returned pointer, since the report does not replace that check.
    CSound* sound = Sound_Get(Argument_GetInt32(args, 0));
    if (!sound) Error_BuildReport("Sound does not exist.", 0);
    return sound;
}

// Shared by sound_play and sound_loop, which differ only in the loop flag. The sound is looked up
// after the LegacyOff test, so a bad index is not reported while the legacy sounds are off.
void PlayLegacy(const RValue* args, bool loop) {
    if (LegacyOff()) return;
    CSound* sound = LegacySound(args);
    if (!sound) return;
    const int32_t slot = sound->GetSoundId();
    Sound_Play(sound->fileName.c_str(), slot, loop);
    // Sound_Play receives no volume, so the one kept in the CSound is applied to the slot straight
    // afterwards. A level set earlier with sound_volume therefore holds for later plays too.
    Sound_SetVolume(slot, float(sound->volume), 1);
}
NO_RESULT_ROUTINE(F_SoundPlay) { PlayLegacy(args, false); }
NO_RESULT_ROUTINE(F_SoundLoop) { PlayLegacy(args, true); }
// The file name and the slot are both passed on, as they are for playing and for the playing
// query, so the three calls identify a sound in the same way.
NO_RESULT_ROUTINE(F_SoundStop) {
    if (LegacyOff()) return;
    if (CSound* sound = LegacySound(args)) Sound_Stop(sound->fileName.c_str(), sound->GetSoundId());
}
// No index is read, so this routine cannot report a missing sound.
NO_ARGS_ROUTINE(F_SoundStopAll) {
    if (!LegacyOff()) Sound_StopAll();
}
// Calls Sound_Get directly instead of LegacySound: an unknown index answers 0 without an error
// report, so a script may ask about a sound that does not exist. While the legacy sounds are off,
// result is not written.
SOUND_ROUTINE(F_SoundIsplaying) {
    if (LegacyOff()) return;
    CSound* sound = Sound_Get(Argument_GetInt32(args, 0));
    RValue_AssignReal(result, sound && Sound_IsPlaying(sound->fileName.c_str(), sound->GetSoundId()) ? 1.0 : 0.0);
}
NO_RESULT_ROUTINE(F_SoundVolume) {
    if (LegacyOff()) return;
    CSound* sound = LegacySound(args);
    if (!sound) return;
    // The new level is stored at full precision before the slot gets it as a float. PlayLegacy
    // reads this stored value, so without the store the next play would return to the old level.
    sound->volume = Argument_GetReal(args, 1);
    Sound_SetVolume(sound->GetSoundId(), float(sound->volume), 1);
}
// Passes the target from argument 1 and the time from argument 2 to the slot but leaves the stored
// volume alone. With a stored volume of 0.8, a fade to 0 does not silence the next play, because
// PlayLegacy applies 0.8 again.
NO_RESULT_ROUTINE(F_SoundFade) {
    if (LegacyOff()) return;
    if (CSound* sound = LegacySound(args))
        Sound_SetVolume(sound->GetSoundId(), Argument_GetFloat(args, 1), Argument_GetInt32(args, 2));
}
// Hooks on a sound (pan, effects): they change nothing.
NO_RESULT_ROUTINE(F_SoundIndexed) {
    // The lookup is made for its report alone: a bad index still raises the error, while a good
    // one is found and dropped. The effect values in the later arguments are not read.
    if (!LegacyOff()) LegacySound(args);
}
// No index: nothing to act on.
NO_ARGS_ROUTINE(F_SoundUnindexed) {}
// Argument 0 is a volume here and not an index, so no sound is looked up.
NO_RESULT_ROUTINE(F_SoundGlobalVolume) {
    if (!LegacyOff()) Sound_SetMasterVolume(Argument_GetFloat(args, 0));
}
// The 3D hooks stay reachable under the new engine.
NO_RESULT_ROUTINE(F_Sound3d) {
    // Tests AudioDisabled alone where the hooks above use LegacyOff, so the lookup in the legacy
    // table, with its report for a missing sound, also runs while the new engine is on.
    if (!AudioDisabled) LegacySound(args);
}

// ---- Audio: playback and queries -----------------------------------------------------------------

int32_t Int(const RValue* args, int index) { return Argument_GetInt32(args, index); }
// Scripts receive truth values as the reals 1.0 and 0.0; routing the yes-or-no answers through
// here keeps them all in that form.
void Truth(RValue* result, bool value) { RValue_AssignReal(result, value ? 1.0 : 0.0); }

// Has three outcomes: 1 with the new engine, 0 with the legacy one, and an unwritten result when
// audio is disabled. The cast to void marks args as unused on purpose, since the macro names it.
SOUND_ROUTINE(F_AudioSystem) {
    (void)args;
    if (!AudioDisabled) RValue_AssignReal(result, NewAudioEngine ? 1.0 : 0.0);
}
// The priority is read as a real and narrowed to float, so a value such as 0.5 reaches the engine
// with its fraction, while arguments 0 and 2 are read as whole numbers. The engine's number goes
// back to the script as a real.
SOUND_ROUTINE(F_AudioPlaySound) {
    if (AudioDisabled) return;
    const float priority = float(Argument_GetReal(args, 1));
    RValue_AssignReal(result, Audio_PlaySimpleSound(Int(args, 0), priority, Int(args, 2)));
}
// The id is passed on unchecked and nothing is returned, so how an unknown id is treated is left
// wholly to the engine. The pause and resume routines work the same way.
NO_RESULT_ROUTINE(F_AudioStopSound) {
    if (!AudioDisabled) Audio_StopSound(Int(args, 0));
}
NO_ARGS_ROUTINE(F_AudioStopAll) {
    if (!AudioDisabled) Audio_StopAll(false);
}
NO_RESULT_ROUTINE(F_AudioPauseSound) {
    if (!AudioDisabled) Audio_PauseSound(Int(args, 0));
}
NO_RESULT_ROUTINE(F_AudioResumeSound) {
    if (!AudioDisabled) Audio_ResumeSound(Int(args, 0));
}
NO_ARGS_ROUTINE(F_AudioPauseAll) {
    if (!AudioDisabled) Audio_PauseAll();
}
NO_ARGS_ROUTINE(F_AudioResumeAll) {
    if (!AudioDisabled) Audio_ResumeAll();
}
// With audio disabled, the query returns before writing, so result keeps what the caller put in it
// and is not set to 0. The same goes for the other queries that test AudioDisabled first; a
// changed default belongs in the caller or in each of them.
SOUND_ROUTINE(F_AudioIsPlaying) {
    if (!AudioDisabled) Truth(result, Audio_IsPlaying(Int(args, 0)));
}
SOUND_ROUTINE(F_AudioIsPaused) {
    if (!AudioDisabled) Truth(result, Audio_IsPaused(Int(args, 0)));
}
SOUND_ROUTINE(F_AudioExists) {
    if (!AudioDisabled) Truth(result, Audio_Exists(Int(args, 0)));
}
SOUND_ROUTINE(F_AudioGetType) {
    if (!AudioDisabled) RValue_AssignReal(result, Audio_GetType(Int(args, 0)));
}
// The answer is text, so it goes through RValue_SetString; the neighbouring queries answer with
// reals.
SOUND_ROUTINE(F_AudioGetName) {
    if (!AudioDisabled) RValue_SetString(result, Audio_GetName(Int(args, 0)));
}
// Argument 1 is read as a float so that fractional gains survive, and argument 2 as a whole
// number. The group version below takes its three values in the same order and with the same
// types.
NO_RESULT_ROUTINE(F_AudioSoundGain) {
    if (!AudioDisabled) Audio_SetGain(Int(args, 0), Argument_GetFloat(args, 1), Int(args, 2));
}
NO_RESULT_ROUTINE(F_AudioSoundPitch) {
    if (!AudioDisabled) Audio_SetPitch(Int(args, 0), Argument_GetFloat(args, 1));
}
SOUND_ROUTINE(F_AudioSoundGetGain) {
    if (!AudioDisabled) RValue_AssignReal(result, Audio_GetGain(Int(args, 0)));
}
SOUND_ROUTINE(F_AudioSoundGetPitch) {
    if (!AudioDisabled) RValue_AssignReal(result, Audio_GetPitch(Int(args, 0)));
}
// The engine's figure is handed over without any conversion, so a change of unit in the engine
// would show directly in scripts. The track position routines pass their values through in the
// same way.
SOUND_ROUTINE(F_AudioSoundLength) {
    if (!AudioDisabled) RValue_AssignReal(result, Audio_GetLength(Int(args, 0)));
}
// The position is narrowed to float on its way in, so a script that reads it back may not get
// exactly the number it set.
NO_RESULT_ROUTINE(F_AudioSoundSetTrackPosition) {
    if (!AudioDisabled) Audio_SetTrackPos(Int(args, 0), Argument_GetFloat(args, 1));
}
SOUND_ROUTINE(F_AudioSoundGetTrackPosition) {
    if (!AudioDisabled) RValue_AssignReal(result, Audio_GetTrackPos(Int(args, 0)));
}
// Argument 0 is a count and not a sound id.
NO_RESULT_ROUTINE(F_AudioChannelNum) {
    if (!AudioDisabled) Audio_SetChannelCount(Int(args, 0));
}

// ---- Audio groups --------------------------------------------------------------------------------

SOUND_ROUTINE(F_AudioGroupLoad) {
    // The bool from the group code becomes 1 or 0, so a script can test the request itself;
    // progress is asked for separately through audio_group_load_progress.
    if (!AudioDisabled) Truth(result, AudioGroups_Load(Int(args, 0)));
}
SOUND_ROUTINE(F_AudioGroupUnload) {
    if (!AudioDisabled) Truth(result, AudioGroups_Unload(Int(args, 0)));
}
SOUND_ROUTINE(F_AudioGroupIsLoaded) {
    if (!AudioDisabled) Truth(result, AudioGroups_IsLoaded(Int(args, 0)));
}
SOUND_ROUTINE(F_AudioGroupLoadProgress) {
    if (!AudioDisabled) RValue_AssignReal(result, AudioGroups_Progress(Int(args, 0)));
}
SOUND_ROUTINE(F_AudioGroupName) {
    if (!AudioDisabled) RValue_SetString(result, AudioGroups_GetName(Int(args, 0)));
}
// Goes to the Audio_ functions, while the loading routines above go to AudioGroups_. Stopping a
// group therefore asks for no unload here; a script that wants the data gone has to call
// audio_group_unload as well.
NO_RESULT_ROUTINE(F_AudioGroupStopAll) {
    if (!AudioDisabled) Audio_StopGroup(Int(args, 0));
}
NO_RESULT_ROUTINE(F_AudioGroupSetGain) {
    if (!AudioDisabled) Audio_GroupSetGain(Int(args, 0), Argument_GetFloat(args, 1), Int(args, 2));
}

// ---- Recording -----------------------------------------------------------------------------------

SOUND_ROUTINE(F_AudioStartRecording) {
    // The number is passed on as it comes and not reduced to 1 or 0, so a script can use it as
    // more than a success flag.
    if (!AudioDisabled) RValue_AssignReal(result, Audio_StartRecording(Int(args, 0)));
}
// Runs under "-noaudio" too.
SOUND_ROUTINE(F_AudioStopRecording) { RValue_AssignReal(result, Audio_StopRecording(Int(args, 0))); }
SOUND_ROUTINE(F_AudioGetRecorderCount) {
    (void)args;
    if (!AudioDisabled) RValue_AssignReal(result, Audio_GetRecorderCount());
}
SOUND_ROUTINE(F_AudioGetRecorderInfo) {
    if (!AudioDisabled) RValue_AssignReal(result, Audio_GetRecorderInfo(Int(args, 0)));
}

// ---- Deprecated music and the debug overlays -----------------------------------------------------

#define DEPRECATED_MUSIC(routine, name) \
    NO_ARGS_ROUTINE(routine) {          \
        if (!AudioDisabled) DebugConsole->Output(name " :: deprecated function\n"); \
    }
// Each use defines a routine whose one effect is a console line, such as "audio_play_music ::
// deprecated function". The name is joined to that text by the compiler, so it has to be a string
// literal. Keeping the routines lets old scripts that call these names still resolve them.
DEPRECATED_MUSIC(F_AudioPlayMusic, "audio_play_music")
DEPRECATED_MUSIC(F_AudioStopMusic, "audio_stop_music")
DEPRECATED_MUSIC(F_AudioPauseMusic, "audio_pause_music")
DEPRECATED_MUSIC(F_AudioResumeMusic, "audio_resume_music")
DEPRECATED_MUSIC(F_AudioMusicGain, "audio_music_gain")
SOUND_ROUTINE(F_AudioMusicIsPlaying) {
    (void)args;
    // Written out in full because the macro gives a routine no way to answer.
    if (AudioDisabled) return;
    DebugConsole->Output("audio_music_is_playing :: deprecated function\n");
    // The fixed 0 tells a script that no music is playing, so a loop that waits for the music to
    // end can finish.
    RValue_AssignReal(result, 0.0);
}

// Each audio overlay replaces the whole overlay word, so turning one on turns the other off.
NO_RESULT_ROUTINE(F_AudioDebug) {
    // Anything above 0 selects the audio overlay; 0 and negative values clear the whole word. An
    // argument of 0 therefore also removes a sync group overlay that was showing.
    if (!AudioDisabled) DebugOverlay_Flags = Int(args, 0) > 0 ? kOverlayAudio : 0;
}
NO_RESULT_ROUTINE(F_AudioSyncGroupDebug) {
    if (AudioDisabled) return;
    const int32_t group = Int(args, 0);
    // Here -1 is the value for off and 0 counts as a group number, so the test differs from the
    // "above 0" rule of audio_debug.
    DebugOverlay_Flags = group == -1 ? 0 : kOverlaySyncGroup;
    // Stored in both cases, so turning the overlay off also resets the watched group to -1 and no
    // old group number stays behind.
    SyncGroups_DebugGroup = group;
}

// ---- Audio: buffer sounds, play queues and streams ------------------------------------------------

void Answer(RValue* result, int32_t value) { RValue_AssignReal(result, double(value)); }

// Reads six whole numbers by index. C++ does not fix the order in which call arguments are
// evaluated, but each read names its own index, so the values cannot change places.
SOUND_ROUTINE(F_AudioCreateBufferSound) {
    if (AudioDisabled) return;
    Answer(result, Audio_CreateBufferSound(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4),
                                           Int(args, 5)));
}
// Freeing answers with a number from the engine, unlike audio_destroy_sync_group, which gives the
// script nothing to check.
SOUND_ROUTINE(F_AudioFreeBufferSound) {
    if (!AudioDisabled) Answer(result, Audio_FreeBufferSound(Int(args, 0)));
}
SOUND_ROUTINE(F_AudioCreatePlayQueue) {
    if (!AudioDisabled) Answer(result, Audio_CreatePlayQueue(Int(args, 0), Int(args, 1), Int(args, 2)));
}
SOUND_ROUTINE(F_AudioFreePlayQueue) {
    if (!AudioDisabled) Answer(result, Audio_FreePlayQueue(Int(args, 0)));
}
// All four values are whole numbers, so the compiler cannot notice two of them swapped; the
// indices have to follow the parameter order of Audio_QueueSound.
SOUND_ROUTINE(F_AudioQueueSound) {
    if (!AudioDisabled) Answer(result, Audio_QueueSound(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3)));
}
// The name is handed over just as the script gave it; no folder is added and no check made at this
// level. The number that comes back is what audio_destroy_stream takes as its argument.
SOUND_ROUTINE(F_AudioCreateStream) {
    if (!AudioDisabled) Answer(result, Audio_CreateStream(Argument_GetString(args, 0)));
}
SOUND_ROUTINE(F_AudioDestroyStream) {
    if (!AudioDisabled) Answer(result, Audio_DestroyStream(Int(args, 0)));
}

// ---- Sync groups ---------------------------------------------------------------------------------

SOUND_ROUTINE(F_AudioCreateSyncGroup) {
    // The argument is read as a truth value and not as a number, unlike the ids in the other sync
    // group routines. The number returned identifies the group in the calls that follow.
    if (!AudioDisabled) RValue_AssignReal(result, Audio_CreateSyncGroup(Argument_GetBool(args, 0)));
}
NO_RESULT_ROUTINE(F_AudioDestroySyncGroup) {
    if (!AudioDisabled) Audio_DestroySyncGroup(Int(args, 0));
}
SOUND_ROUTINE(F_AudioPlayInSyncGroup) {
    RValue_AssignReal(result, Audio_PlayInSyncGroup(Int(args, 0), Int(args, 1)));
}
// Start, pause, resume and stop each take just the group id, so they act on the group as a whole
// and not on single sounds in it.
NO_RESULT_ROUTINE(F_AudioStartSyncGroup) {
    if (!AudioDisabled) Audio_StartSyncGroup(Int(args, 0));
}
NO_RESULT_ROUTINE(F_AudioPauseSyncGroup) {
    if (!AudioDisabled) Audio_PauseSyncGroup(Int(args, 0));
}
NO_RESULT_ROUTINE(F_AudioResumeSyncGroup) {
    if (!AudioDisabled) Audio_ResumeSyncGroup(Int(args, 0));
}
NO_RESULT_ROUTINE(F_AudioStopSyncGroup) {
    if (!AudioDisabled) Audio_StopSyncGroup(Int(args, 0));
}
// The position is asked of the group and not of a sound, so an id from audio_play_sound does not
// belong here.
SOUND_ROUTINE(F_AudioSyncGroupGetTrackPos) {
    if (!AudioDisabled) RValue_AssignReal(result, Audio_SyncGroupGetTrackPos(Int(args, 0)));
}
SOUND_ROUTINE(F_AudioSyncGroupIsPlaying) {
    if (!AudioDisabled) Truth(result, Audio_SyncGroupIsPlaying(Int(args, 0)));
}

// The 23 legacy sound names, the 18 CD names, "MCI_command", then the 93 audio names.
constexpr BuiltinRow kSoundBuiltins[] = {
    {"sound_play", F_SoundPlay, 1, 0, When::Always},
    {"sound_loop", F_SoundLoop, 1, 0, When::Always},
    {"sound_stop", F_SoundStop, 1, 0, When::Always},
    {"sound_stop_all", F_SoundStopAll, 0, 0, When::Always},
    {"sound_isplaying", F_SoundIsplaying, 1, 0, When::Always},
    {"sound_volume", F_SoundVolume, 2, 0, When::Always},
    {"sound_fade", F_SoundFade, 3, 0, When::Always},
    {"sound_pan", F_SoundIndexed, 2, 0, When::Always},
    {"sound_background_tempo", F_SoundUnindexed, 1, 0, When::Always},
    {"sound_global_volume", F_SoundGlobalVolume, 1, 0, When::Always},
    {"sound_set_search_directory", F_SoundUnindexed, 1, 0, When::Always},
    {"sound_effect_set", F_SoundIndexed, 2, 1, When::Always},
    {"sound_effect_chorus", F_SoundIndexed, 8, 1, When::Always},
    {"sound_effect_compressor", F_SoundIndexed, 7, 1, When::Always},
    {"sound_effect_echo", F_SoundIndexed, 6, 1, When::Always},
    {"sound_effect_flanger", F_SoundIndexed, 8, 1, When::Always},
    {"sound_effect_gargle", F_SoundIndexed, 3, 1, When::Always},
    {"sound_effect_equalizer", F_SoundIndexed, 4, 1, When::Always},
    {"sound_effect_reverb", F_SoundIndexed, 5, 1, When::Always},
    {"sound_3d_set_sound_position", F_Sound3d, 4, 1, When::Always},
    {"sound_3d_set_sound_velocity", F_Sound3d, 4, 1, When::Always},
    {"sound_3d_set_sound_distance", F_Sound3d, 3, 1, When::Always},
    {"sound_3d_set_sound_cone", F_Sound3d, 7, 1, When::Always},
    {"cd_init", F_CdInit, 0, 1, When::Always},
    {"cd_present", F_CdPresent, 0, 1, When::Always},
    {"cd_number", F_CdNumber, 0, 1, When::Always},
    {"cd_playing", F_CdPlaying, 0, 1, When::Always},
    {"cd_paused", F_CdPaused, 0, 1, When::Always},
    {"cd_track", F_CdTrack, 0, 1, When::Always},
    {"cd_length", F_CdLength, 0, 1, When::Always},
    {"cd_track_length", F_CdTrackLength, 1, 1, When::Always},
    {"cd_position", F_CdPosition, 0, 1, When::Always},
    {"cd_track_position", F_CdTrackPosition, 0, 1, When::Always},
    {"cd_play", F_CdPlay, 2, 1, When::Always},
    {"cd_stop", F_CdStop, 0, 1, When::Always},
    {"cd_pause", F_CdPause, 0, 1, When::Always},
    {"cd_resume", F_CdResume, 0, 1, When::Always},
    {"cd_set_position", F_CdSetPosition, 1, 1, When::Always},
    {"cd_set_track_position", F_CdSetTrackPosition, 1, 1, When::Always},
    {"cd_open_door", F_CdOpenDoor, 0, 1, When::Always},
    {"cd_close_door", F_CdCloseDoor, 0, 1, When::Always},
    {"MCI_command", F_MciCommand, 1, 1, When::Always},
    {"audio_listener_position", F_AudioListenerPosition, 3, 1, When::Always},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3, 1, When::Always},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6, 1, When::Always},
    {"audio_emitter_position", F_AudioEmitterPosition, 4, 1, When::Always},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4, 1, When::Always},
    {"audio_system", F_AudioSystem, 0, 1, When::Always},
    {"audio_emitter_create", F_AudioEmitterCreate, 0, 1, When::Always},
    {"audio_emitter_free", F_AudioEmitterFree, 1, 1, When::Always},
    {"audio_play_sound", F_AudioPlaySound, 3, 1, When::Always},
    {"audio_play_sound_on", F_AudioPlaySoundOn, 4, 1, When::Always},
    {"audio_play_sound_at", F_AudioPlaySoundAt, 9, 1, When::Always},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1, 1, When::Always},
    {"audio_stop_sound", F_AudioStopSound, 1, 1, When::Always},
    {"audio_pause_sound", F_AudioPauseSound, 1, 1, When::Always},
    {"audio_resume_sound", F_AudioResumeSound, 1, 1, When::Always},
    {"audio_pause_all", F_AudioPauseAll, 0, 1, When::Always},
    {"audio_resume_all", F_AudioResumeAll, 0, 1, When::Always},
    {"audio_is_playing", F_AudioIsPlaying, 1, 1, When::Always},
    {"audio_is_paused", F_AudioIsPaused, 1, 1, When::Always},
    {"audio_exists", F_AudioExists, 1, 1, When::Always},
    {"audio_master_gain", F_AudioMasterGain, 1, 1, When::Always},
    {"audio_emitter_exists", F_AudioEmitterExists, 1, 1, When::Always},
    {"audio_get_type", F_AudioGetType, 1, 1, When::Always},
    {"audio_emitter_gain", F_AudioEmitterGain, 2, 1, When::Always},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2, 1, When::Always},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4, 1, When::Always},
    {"audio_channel_num", F_AudioChannelNum, 1, 1, When::Always},
    {"audio_play_music", F_AudioPlayMusic, 2, 0, When::Always},
    {"audio_stop_music", F_AudioStopMusic, 0, 1, When::Always},
    {"audio_pause_music", F_AudioPauseMusic, 0, 1, When::Always},
    {"audio_resume_music", F_AudioResumeMusic, 0, 1, When::Always},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0, 1, When::Always},
    {"audio_music_gain", F_AudioMusicGain, 2, 1, When::Always},
    {"audio_sound_gain", F_AudioSoundGain, 3, 1, When::Always},
    {"audio_sound_pitch", F_AudioSoundPitch, 2, 1, When::Always},
    {"audio_stop_all", F_AudioStopAll, 0, 1, When::Always},
    {"audio_sound_length", F_AudioSoundLength, 1, 1, When::Always},
    {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1, 1, When::Always},
    {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1, 1, When::Always},
    {"audio_emitter_get_x", F_AudioEmitterGetX, 1, 1, When::Always},
    {"audio_emitter_get_y", F_AudioEmitterGetY, 1, 1, When::Always},
    {"audio_emitter_get_z", F_AudioEmitterGetZ, 1, 1, When::Always},
    {"audio_emitter_get_vx", F_AudioEmitterGetVx, 1, 1, When::Always},
    {"audio_emitter_get_vy", F_AudioEmitterGetVy, 1, 1, When::Always},
    {"audio_emitter_get_vz", F_AudioEmitterGetVz, 1, 1, When::Always},
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4, 1, When::Always},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4, 1, When::Always},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7, 1, When::Always},
    {"audio_listener_get_data", F_AudioListenerGetData, 1, 1, When::Always},
    {"audio_set_master_gain", F_AudioSetMasterGain, 2, 1, When::Always},
    {"audio_get_master_gain", F_AudioGetMasterGain, 1, 1, When::Always},
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1, 1, When::Always},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1, 1, When::Always},
    {"audio_get_name", F_AudioGetName, 1, 1, When::Always},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2, 1, When::Always},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1, 1, When::Always},
    {"audio_group_load", F_AudioGroupLoad, 1, 0, When::Always},
    {"audio_group_unload", F_AudioGroupUnload, 1, 0, When::Always},
    {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1, 0, When::Always},
    {"audio_group_load_progress", F_AudioGroupLoadProgress, 1, 0, When::Always},
    {"audio_group_name", F_AudioGroupName, 1, 0, When::Always},
    {"audio_group_stop_all", F_AudioGroupStopAll, 1, 0, When::Always},
    {"audio_group_set_gain", F_AudioGroupSetGain, 3, 0, When::Always},
    {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6, 0, When::Always},
    {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1, 0, When::Always},
    {"audio_create_play_queue", F_AudioCreatePlayQueue, 3, 0, When::Always},
    // 1, not 0: it reads the queue.
    {"audio_free_play_queue", F_AudioFreePlayQueue, 1, 0, When::Always},
    {"audio_queue_sound", F_AudioQueueSound, 4, 0, When::Always},
    {"audio_start_recording", F_AudioStartRecording, 1, 0, When::Always},
    {"audio_stop_recording", F_AudioStopRecording, 1, 0, When::Always},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0, 0, When::Always},
    {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1, 0, When::Always},
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1, 1, When::Always},
    {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2, 1, When::Always},
    {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1, 1, When::Always},
    {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2, 1, When::Always},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0, 1, When::Always},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1, 1, When::Always},
    // 1, not 0: it reads the listener index.
    {"audio_get_listener_info", F_AudioGetListenerInfo, 1, 1, When::Always},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0, 1, When::Always},
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1, 0, When::Always},
    {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1, 0, When::Always},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4, 0, When::Always},
    {"audio_start_sync_group", F_AudioStartSyncGroup, 1, 0, When::Always},
    {"audio_pause_sync_group", F_AudioPauseSyncGroup, 1, 0, When::Always},
    {"audio_resume_sync_group", F_AudioResumeSyncGroup, 1, 0, When::Always},
    {"audio_stop_sync_group", F_AudioStopSyncGroup, 1, 0, When::Always},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1, 0, When::Always},
    {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1, 0, When::Always},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1, 0, When::Always},
    {"audio_create_stream", F_AudioCreateStream, 1, 0, When::Always},
    {"audio_destroy_stream", F_AudioDestroyStream, 1, 0, When::Always},
    {"audio_debug", F_AudioDebug, 1, 0, When::Always},
};
// Stops the build when a row is added or lost: 23 + 18 + 1 + 93 = 135. It cannot notice two rows
// that changed places, which would give both names the wrong id, so new rows need care about
// position as well as count.
static_assert(std::size(kSoundBuiltins) == 135);

}  // namespace

// The table is constant and lives for the whole program, so the registry may keep pointers to its
// rows and names.
void RegisterSoundFunctions() { Builtin_RegisterTable(kSoundBuiltins); }

// Writes through count without a test, so the caller must pass a valid pointer. The rows returned
// are the same static ones that are registered; the caller does not own them.
const BuiltinRow* SoundBuiltins_Table(size_t* count) {
    *count = std::size(kSoundBuiltins);
    return kSoundBuiltins;
}
