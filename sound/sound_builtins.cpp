// sound/sound_builtins.cpp: the sound family's one registration table; its workers wait for the audio engine.
#include "sound/sound_builtins.h"

#include <iterator>

#include "core/builtin_registry.h"
#include "core/rvalue.h"

namespace {

// The workers stand in until the audio engine exists: they behave as a run without audio does,
// answering 0 where a query has an answer without a device and otherwise leaving the result alone.
// TODO: the legacy sound, CD and audio engines replace these rows' routines, keeping the rows.
void F_SoundPending(RValue*, CInstance*, CInstance*, int, RValue*) {}
// No CD is ever present: the queries answer 0, the commands do nothing.
void F_CdPending(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_CdPendingQuery(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(result, 0.0); }
void F_AudioPending(RValue*, CInstance*, CInstance*, int, RValue*) {}
// Nothing plays without the engine.
void F_AudioPendingQuery(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(result, 0.0); }

// The 23 legacy sound names, the 18 CD names, "MCI_command", then the 93 audio names.
constexpr BuiltinRow kSoundBuiltins[] = {
    {"sound_play", F_SoundPending, 1, 0, When::Always},
    {"sound_loop", F_SoundPending, 1, 0, When::Always},
    {"sound_stop", F_SoundPending, 1, 0, When::Always},
    {"sound_stop_all", F_SoundPending, 0, 0, When::Always},
    {"sound_isplaying", F_SoundPending, 1, 0, When::Always},
    {"sound_volume", F_SoundPending, 2, 0, When::Always},
    {"sound_fade", F_SoundPending, 3, 0, When::Always},
    {"sound_pan", F_SoundPending, 2, 0, When::Always},
    {"sound_background_tempo", F_SoundPending, 1, 0, When::Always},
    {"sound_global_volume", F_SoundPending, 1, 0, When::Always},
    {"sound_set_search_directory", F_SoundPending, 1, 0, When::Always},
    {"sound_effect_set", F_SoundPending, 2, 1, When::Always},
    {"sound_effect_chorus", F_SoundPending, 8, 1, When::Always},
    {"sound_effect_compressor", F_SoundPending, 7, 1, When::Always},
    {"sound_effect_echo", F_SoundPending, 6, 1, When::Always},
    {"sound_effect_flanger", F_SoundPending, 8, 1, When::Always},
    {"sound_effect_gargle", F_SoundPending, 3, 1, When::Always},
    {"sound_effect_equalizer", F_SoundPending, 4, 1, When::Always},
    {"sound_effect_reverb", F_SoundPending, 5, 1, When::Always},
    {"sound_3d_set_sound_position", F_SoundPending, 4, 1, When::Always},
    {"sound_3d_set_sound_velocity", F_SoundPending, 4, 1, When::Always},
    {"sound_3d_set_sound_distance", F_SoundPending, 3, 1, When::Always},
    {"sound_3d_set_sound_cone", F_SoundPending, 7, 1, When::Always},
    {"cd_init", F_CdPending, 0, 1, When::Always},
    {"cd_present", F_CdPendingQuery, 0, 1, When::Always},
    {"cd_number", F_CdPendingQuery, 0, 1, When::Always},
    {"cd_playing", F_CdPendingQuery, 0, 1, When::Always},
    {"cd_paused", F_CdPendingQuery, 0, 1, When::Always},
    {"cd_track", F_CdPendingQuery, 0, 1, When::Always},
    {"cd_length", F_CdPendingQuery, 0, 1, When::Always},
    {"cd_track_length", F_CdPendingQuery, 1, 1, When::Always},
    {"cd_position", F_CdPendingQuery, 0, 1, When::Always},
    {"cd_track_position", F_CdPendingQuery, 0, 1, When::Always},
    {"cd_play", F_CdPending, 2, 1, When::Always},
    {"cd_stop", F_CdPending, 0, 1, When::Always},
    {"cd_pause", F_CdPending, 0, 1, When::Always},
    {"cd_resume", F_CdPending, 0, 1, When::Always},
    {"cd_set_position", F_CdPending, 1, 1, When::Always},
    {"cd_set_track_position", F_CdPending, 1, 1, When::Always},
    {"cd_open_door", F_CdPending, 0, 1, When::Always},
    {"cd_close_door", F_CdPending, 0, 1, When::Always},
    {"MCI_command", F_CdPending, 1, 1, When::Always},
    {"audio_listener_position", F_AudioPending, 3, 1, When::Always},
    {"audio_listener_velocity", F_AudioPending, 3, 1, When::Always},
    {"audio_listener_orientation", F_AudioPending, 6, 1, When::Always},
    {"audio_emitter_position", F_AudioPending, 4, 1, When::Always},
    {"audio_emitter_velocity", F_AudioPending, 4, 1, When::Always},
    {"audio_system", F_AudioPending, 0, 1, When::Always},
    {"audio_emitter_create", F_AudioPending, 0, 1, When::Always},
    {"audio_emitter_free", F_AudioPending, 1, 1, When::Always},
    {"audio_play_sound", F_AudioPending, 3, 1, When::Always},
    {"audio_play_sound_on", F_AudioPending, 4, 1, When::Always},
    {"audio_play_sound_at", F_AudioPending, 9, 1, When::Always},
    {"audio_falloff_set_model", F_AudioPending, 1, 1, When::Always},
    {"audio_stop_sound", F_AudioPending, 1, 1, When::Always},
    {"audio_pause_sound", F_AudioPending, 1, 1, When::Always},
    {"audio_resume_sound", F_AudioPending, 1, 1, When::Always},
    {"audio_pause_all", F_AudioPending, 0, 1, When::Always},
    {"audio_resume_all", F_AudioPending, 0, 1, When::Always},
    {"audio_is_playing", F_AudioPendingQuery, 1, 1, When::Always},
    {"audio_is_paused", F_AudioPendingQuery, 1, 1, When::Always},
    {"audio_exists", F_AudioPending, 1, 1, When::Always},
    {"audio_master_gain", F_AudioPending, 1, 1, When::Always},
    {"audio_emitter_exists", F_AudioPending, 1, 1, When::Always},
    {"audio_get_type", F_AudioPending, 1, 1, When::Always},
    {"audio_emitter_gain", F_AudioPending, 2, 1, When::Always},
    {"audio_emitter_pitch", F_AudioPending, 2, 1, When::Always},
    {"audio_emitter_falloff", F_AudioPending, 4, 1, When::Always},
    {"audio_channel_num", F_AudioPending, 1, 1, When::Always},
    {"audio_play_music", F_AudioPending, 2, 0, When::Always},
    {"audio_stop_music", F_AudioPending, 0, 1, When::Always},
    {"audio_pause_music", F_AudioPending, 0, 1, When::Always},
    {"audio_resume_music", F_AudioPending, 0, 1, When::Always},
    {"audio_music_is_playing", F_AudioPendingQuery, 0, 1, When::Always},
    {"audio_music_gain", F_AudioPending, 2, 1, When::Always},
    {"audio_sound_gain", F_AudioPending, 3, 1, When::Always},
    {"audio_sound_pitch", F_AudioPending, 2, 1, When::Always},
    {"audio_stop_all", F_AudioPending, 0, 1, When::Always},
    {"audio_sound_length", F_AudioPending, 1, 1, When::Always},
    {"audio_emitter_get_gain", F_AudioPending, 1, 1, When::Always},
    {"audio_emitter_get_pitch", F_AudioPending, 1, 1, When::Always},
    {"audio_emitter_get_x", F_AudioPending, 1, 1, When::Always},
    {"audio_emitter_get_y", F_AudioPending, 1, 1, When::Always},
    {"audio_emitter_get_z", F_AudioPending, 1, 1, When::Always},
    {"audio_emitter_get_vx", F_AudioPending, 1, 1, When::Always},
    {"audio_emitter_get_vy", F_AudioPending, 1, 1, When::Always},
    {"audio_emitter_get_vz", F_AudioPending, 1, 1, When::Always},
    {"audio_listener_set_position", F_AudioPending, 4, 1, When::Always},
    {"audio_listener_set_velocity", F_AudioPending, 4, 1, When::Always},
    {"audio_listener_set_orientation", F_AudioPending, 7, 1, When::Always},
    {"audio_listener_get_data", F_AudioPending, 1, 1, When::Always},
    {"audio_set_master_gain", F_AudioPending, 2, 1, When::Always},
    {"audio_get_master_gain", F_AudioPending, 1, 1, When::Always},
    {"audio_sound_get_gain", F_AudioPending, 1, 1, When::Always},
    {"audio_sound_get_pitch", F_AudioPending, 1, 1, When::Always},
    {"audio_get_name", F_AudioPending, 1, 1, When::Always},
    {"audio_sound_set_track_position", F_AudioPending, 2, 1, When::Always},
    {"audio_sound_get_track_position", F_AudioPending, 1, 1, When::Always},
    {"audio_group_load", F_AudioPending, 1, 0, When::Always},
    {"audio_group_unload", F_AudioPending, 1, 0, When::Always},
    {"audio_group_is_loaded", F_AudioPending, 1, 0, When::Always},
    {"audio_group_load_progress", F_AudioPending, 1, 0, When::Always},
    {"audio_group_name", F_AudioPending, 1, 0, When::Always},
    {"audio_group_stop_all", F_AudioPending, 1, 0, When::Always},
    {"audio_group_set_gain", F_AudioPending, 3, 0, When::Always},
    {"audio_create_buffer_sound", F_AudioPending, 6, 0, When::Always},
    {"audio_free_buffer_sound", F_AudioPending, 1, 0, When::Always},
    {"audio_create_play_queue", F_AudioPending, 3, 0, When::Always},
    {"audio_free_play_queue", F_AudioPending, 0, 0, When::Always},
    {"audio_queue_sound", F_AudioPending, 4, 0, When::Always},
    {"audio_start_recording", F_AudioPending, 1, 0, When::Always},
    {"audio_stop_recording", F_AudioPending, 1, 0, When::Always},
    {"audio_get_recorder_count", F_AudioPending, 0, 0, When::Always},
    {"audio_get_recorder_info", F_AudioPending, 1, 0, When::Always},
    {"audio_sound_get_listener_mask", F_AudioPending, 1, 1, When::Always},
    {"audio_sound_set_listener_mask", F_AudioPending, 2, 1, When::Always},
    {"audio_emitter_get_listener_mask", F_AudioPending, 1, 1, When::Always},
    {"audio_emitter_set_listener_mask", F_AudioPending, 2, 1, When::Always},
    {"audio_get_listener_mask", F_AudioPending, 0, 1, When::Always},
    {"audio_set_listener_mask", F_AudioPending, 1, 1, When::Always},
    {"audio_get_listener_info", F_AudioPending, 0, 1, When::Always},
    {"audio_get_listener_count", F_AudioPending, 0, 1, When::Always},
    {"audio_create_sync_group", F_AudioPending, 1, 0, When::Always},
    {"audio_destroy_sync_group", F_AudioPending, 1, 0, When::Always},
    {"audio_play_in_sync_group", F_AudioPending, 4, 0, When::Always},
    {"audio_start_sync_group", F_AudioPending, 1, 0, When::Always},
    {"audio_pause_sync_group", F_AudioPending, 1, 0, When::Always},
    {"audio_resume_sync_group", F_AudioPending, 1, 0, When::Always},
    {"audio_stop_sync_group", F_AudioPending, 1, 0, When::Always},
    {"audio_sync_group_get_track_pos", F_AudioPending, 1, 0, When::Always},
    {"audio_sync_group_debug", F_AudioPending, 1, 0, When::Always},
    {"audio_sync_group_is_playing", F_AudioPending, 1, 0, When::Always},
    {"audio_create_stream", F_AudioPending, 1, 0, When::Always},
    {"audio_destroy_stream", F_AudioPending, 1, 0, When::Always},
    {"audio_debug", F_AudioPending, 1, 0, When::Always},
};
static_assert(std::size(kSoundBuiltins) == 135);

}  // namespace

void RegisterSoundFunctions() { Builtin_RegisterTable(kSoundBuiltins); }

const BuiltinRow* SoundBuiltins_Table(size_t* count) {
    *count = std::size(kSoundBuiltins);
    return kSoundBuiltins;
}
