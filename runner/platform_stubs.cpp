// runner/platform_stubs.cpp: the fixed answers of the other platforms' services, and the tables of the
// other-platform, Windows 8 and notification names.
#include "runner/platform_stubs.h"

#include <iterator>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/rvalue.h"

namespace {

// Answers script calls to services this platform does not offer, so that a game naming them still
// finds a function and gets a fixed result. The tables bind console, Windows 8 and notification
// names to three small private handlers, and the registration functions at the end pass those
// tables to the built-in registry. The handlers with external linkage cover advertising, social
// and Windows Phone calls and are not listed in the tables here. Some of them fetch or check their
// arguments first, but none acts on the values beyond reporting bad ones. No state is kept between
// calls.
constexpr const char* kWinphoneNotSupported = "Windows Phone functionality not supported on this platform\n";
// Slots are numbered from zero, so 4 is the last valid one and 5 is already refused.
constexpr int32_t kAdSlotCount = 5;

// A slot outside 0 .. 4 is reported; false then.
bool AdSlotValid(const RValue* args, int index) {
    // The index picks the argument that holds the slot, not the slot itself: the move call keeps
    // its slot in argument 2, the others that check one in argument 0. The value is converted to
    // an integer first, and the range test works on the result.
    const int32_t slot = Argument_GetInt32(args, index);
    if (slot >= 0 && slot < kAdSlotCount) return true;
    // The false marks the report as non-fatal, so the caller must cope with a refused slot itself.
    Error_BuildReport("Illegal advertising slot number", false);
    return false;
}

// The texts are fetched and dropped; the calls are made just for what the fetch does with each
// argument. There is no look at the argument count, so the caller must be sure that args holds at
// least count entries.
void ReadTexts(const RValue* args, int count) {
    for (int i = 0; i < count; ++i) (void)Argument_GetString(args, i);
}
// Integer counterpart of ReadTexts, with a start index: from 0 and count 2 reads arguments 0 and
// 1. The same precondition holds, that args reaches up to from + count - 1.
void ReadInts(const RValue* args, int from, int count) {
    for (int i = from; i < from + count; ++i) (void)Argument_GetInt32(args, i);
}

// A tile with one text parameter: exactly one string, else its incorrect-arguments line.
void WinphoneTile(RValue* result, int argc, const RValue* args, const char* parameter) {
    // The count is tested first, so args[0] is not touched when the script passed nothing. A
    // single number fails the second test and gets the incorrect-arguments line, just as two
    // strings do.
    if (argc == 1 && args[0].Kind() == kKindString) {
        // The message goes through "%s" so that its text is not itself read as a format string.
        DebugConsole->Output("%s", kWinphoneNotSupported);
    } else {
        // Three built-ins share this helper, so the name to print comes from the built-in being
        // run. The null test keeps the line printable, with a blank name, when none is set.
        const char* name = CurrentBuiltin ? CurrentBuiltin->name : "";
        DebugConsole->Output("incorrect arguments to %s( %s )\n", name, parameter);
    }
    // Both branches end here, so a script cannot tell a refused call from an unsupported one by
    // the result; the console line is the only difference.
    RValue_SetReal(result, 0);
}

// Silent answer of -1 for any arguments, none of which are looked at. Besides the other-platform
// table it also serves three of the four notification rows, so a change of the value reaches both
// groups.
void PlatformStub(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, -1); }

// Unlike PlatformStub this one writes a console line at every call and answers 0, so a script that
// calls it each step fills the console at the same rate.
void Win8Stub(RValue* result, CInstance*, CInstance*, int, RValue*) {
    DebugConsole->Output("Windows8 functionality not supported\n");
    RValue_SetReal(result, 0);
}

// Only the sending call has its own message and answers 0. The other notification names go to
// PlatformStub and give -1 without a word.
void PushLocalNotification(RValue* result, CInstance*, CInstance*, int, RValue*) {
    DebugConsole->Output("Push notification functionality not supported on this platform\n");
    RValue_SetReal(result, 0);
}

// Fills in the handler and the columns the rows have in common, leaving the name and argument
// count to vary. OTHER("video_open", 1) becomes {"video_open", PlatformStub, 1, 1, When::Always}.
#define OTHER(name, argc) {name, PlatformStub, argc, 1, When::Always}
// The names reach scripts exactly as spelled here, so renaming a row takes the old name away from
// games that use it. Both spellings of the identification colours setting are listed for that
// reason: each is a name of its own.
constexpr BuiltinRow kOtherPlatformFunctions[] = {
    OTHER("ps4_share_screenshot_enable", 1),
    OTHER("ps4_share_video_enable", 1),
    OTHER("xboxone_get_user_count", 0),
    OTHER("xboxone_get_user", 1),
    OTHER("xboxone_get_activating_user", 1),
    OTHER("xboxone_user_is_active", 1),
    OTHER("xboxone_user_is_guest", 1),
    OTHER("xboxone_user_is_signed_in", 1),
    OTHER("xboxone_user_is_remote", 1),
    OTHER("xboxone_gamedisplayname_for_user", 1),
    OTHER("xboxone_appdisplayname_for_user", 1),
    OTHER("xboxone_user_id_for_user", 1),
    OTHER("xboxone_agegroup_for_user", 1),
    OTHER("xboxone_gamerscore_for_user", 1),
    OTHER("xboxone_reputation_for_user", 1),
    OTHER("xboxone_user_for_pad", 1),
    OTHER("xboxone_pad_count_for_user", 1),
    OTHER("xboxone_pad_for_user", 2),
    OTHER("xboxone_sponsor_for_user", 2),
    OTHER("xboxone_show_account_picker", 2),
    OTHER("xboxone_sprite_add_from_gamerpicture", 4),
    OTHER("xboxone_show_profile_card_for_user", 2),
    OTHER("xboxone_generate_player_session_id", 0),
    OTHER("xboxone_set_savedata_user", 1),
    OTHER("xboxone_get_savedata_user", 0),
    OTHER("xboxone_get_file_error", 0),
    OTHER("xboxone_was_terminated", 0),
    OTHER("xboxone_is_suspending", 0),
    OTHER("xboxone_is_constrained", 0),
    OTHER("xboxone_suspend", 0),
    OTHER("xboxone_show_help", 1),
    OTHER("xboxone_check_privilege", 3),
    OTHER("xboxone_fire_event", -1),
    OTHER("xboxone_get_stats_for_user", -1),
    OTHER("xboxone_stats_setup", 2),
    OTHER("xboxone_stats_set_stat_real", 3),
    OTHER("xboxone_stats_set_stat_int", 3),
    OTHER("xboxone_stats_set_stat_string", 3),
    OTHER("xboxone_stats_delete_stat", 2),
    OTHER("xboxone_stats_get_stat", 2),
    OTHER("xboxone_stats_get_stat_names", 1),
    OTHER("xboxone_stats_add_user", 1),
    OTHER("xboxone_stats_remove_user", 1),
    OTHER("xboxone_stats_flush_user", 2),
    OTHER("xboxone_stats_get_leaderboard", 6),
    OTHER("xboxone_stats_get_social_leaderboard", 7),
    OTHER("xboxone_achievements_set_progress", 3),
    OTHER("xboxone_set_rich_presence", 3),
    OTHER("xboxone_matchmaking_create", 4),
    OTHER("xboxone_matchmaking_find", 3),
    OTHER("xboxone_matchmaking_start", 1),
    OTHER("xboxone_matchmaking_stop", 1),
    OTHER("xboxone_matchmaking_session_get_users", 1),
    OTHER("xboxone_matchmaking_session_leave", 1),
    OTHER("xboxone_matchmaking_send_invites", 3),
    OTHER("xboxone_matchmaking_set_joinable_session", 2),
    OTHER("xboxone_matchmaking_join_invite", 4),
    OTHER("xboxone_matchmaking_join_session", 3),
    OTHER("xboxone_matchmaking_set_find_timeout", 1),
    OTHER("xboxone_chat_add_user_to_channel", 2),
    OTHER("xboxone_chat_remove_user_from_channel", 2),
    OTHER("xboxone_chat_set_muted", 1),
    OTHER("xboxone_set_service_configuration_id", 1),
    OTHER("xboxone_read_player_leaderboard", 4),
    OTHER("xboxlive_get_user_count", 0),
    OTHER("xboxlive_get_user", 1),
    OTHER("xboxlive_get_activating_user", 1),
    OTHER("xboxlive_user_is_active", 1),
    OTHER("xboxlive_user_is_guest", 1),
    OTHER("xboxlive_user_is_signed_in", 1),
    OTHER("xboxlive_user_is_signing_in", 1),
    OTHER("xboxlive_user_is_remote", 1),
    OTHER("xboxlive_gamedisplayname_for_user", 1),
    OTHER("xboxlive_appdisplayname_for_user", 1),
    OTHER("xboxlive_gamertag_for_user", -1),
    OTHER("xboxlive_user_id_for_user", 1),
    OTHER("xboxlive_agegroup_for_user", 1),
    OTHER("xboxlive_gamerscore_for_user", 1),
    OTHER("xboxlive_reputation_for_user", 1),
    OTHER("xboxlive_user_for_pad", 1),
    OTHER("xboxlive_pad_count_for_user", 1),
    OTHER("xboxlive_pad_for_user", 2),
    OTHER("xboxlive_sponsor_for_user", 2),
    OTHER("xboxlive_show_account_picker", 2),
    OTHER("xboxlive_sprite_add_from_gamerpicture", 4),
    OTHER("xboxlive_show_profile_card_for_user", 2),
    OTHER("xboxlive_generate_player_session_id", 0),
    OTHER("xboxlive_read_player_leaderboard", 4),
    OTHER("xboxlive_set_savedata_user", 1),
    OTHER("xboxlive_get_savedata_user", 0),
    OTHER("xboxlive_get_file_error", 0),
    OTHER("uwp_was_terminated", 0),
    OTHER("uwp_is_suspending", 0),
    OTHER("uwp_is_constrained", 0),
    OTHER("uwp_suspend", 0),
    OTHER("uwp_show_help", 1),
    OTHER("uwp_check_privilege", 3),
    OTHER("xboxlive_fire_event", -1),
    OTHER("xboxlive_get_stats_for_user", -1),
    OTHER("xboxlive_stats_setup", 2),
    OTHER("xboxlive_stats_set_stat_real", 3),
    OTHER("xboxlive_stats_set_stat_int", 3),
    OTHER("xboxlive_stats_set_stat_string", 3),
    OTHER("xboxlive_stats_delete_stat", 2),
    OTHER("xboxlive_stats_get_stat", 2),
    OTHER("xboxlive_stats_get_stat_names", 1),
    OTHER("xboxlive_stats_add_user", 1),
    OTHER("xboxlive_stats_remove_user", 1),
    OTHER("xboxlive_stats_flush_user", 2),
    OTHER("xboxlive_stats_get_leaderboard", 6),
    OTHER("xboxlive_stats_get_social_leaderboard", 7),
    OTHER("xboxlive_achievements_set_progress", 3),
    OTHER("xboxlive_set_rich_presence", 3),
    OTHER("xboxlive_matchmaking_create", -1),
    OTHER("xboxlive_matchmaking_find", -1),
    OTHER("xboxlive_matchmaking_start", 1),
    OTHER("xboxlive_matchmaking_stop", 1),
    OTHER("xboxlive_matchmaking_session_get_users", 1),
    OTHER("xboxlive_matchmaking_session_leave", 1),
    OTHER("xboxlive_matchmaking_send_invites", 3),
    OTHER("xboxlive_matchmaking_set_joinable_session", 2),
    OTHER("xboxlive_matchmaking_join_invite", 4),
    OTHER("xboxlive_matchmaking_join_session", 3),
    OTHER("xboxlive_matchmaking_set_find_timeout", 1),
    OTHER("xboxlive_chat_add_user_to_channel", 2),
    OTHER("xboxlive_chat_remove_user_from_channel", 2),
    OTHER("xboxlive_chat_set_muted", 2),
    OTHER("xboxlive_set_service_configuration_id", 1),
    OTHER("psn_get_leaderboard_score_range", 4),
    OTHER("psn_default_user_name", 0),
    OTHER("psn_name_for_pad", 1),
    OTHER("psn_unlock_trophy", 2),
    OTHER("psn_get_trophy_unlock_state", 1),
    OTHER("psn_init_np_libs", 3),
    OTHER("psn_exit_np_libs", 0),
    OTHER("psn_get_leaderboard_score", 2),
    OTHER("psn_post_leaderboard_score", 3),
    OTHER("psn_post_leaderboard_score_comment", 4),
    OTHER("psn_check_np_availability", 2),
    OTHER("psn_tick_error_dialog", 0),
    OTHER("psn_get_friends_scores", 4),
    OTHER("psn_name_for_user", 1),
    OTHER("psn_default_user", 0),
    OTHER("psn_user_for_pad", 1),
    OTHER("matchmaking_reset_create_params", 0),
    OTHER("matchmaking_add_create_param", 2),
    OTHER("matchmaking_session_create", 2),
    OTHER("matchmaking_session_get_users", 1),
    OTHER("matchmaking_session_get_owner", 1),
    OTHER("matchmaking_session_set_closed", 1),
    OTHER("matchmaking_session_set_open", 1),
    OTHER("matchmaking_session_set_hidden", 1),
    OTHER("matchmaking_reset_find_params", 0),
    OTHER("matchmaking_add_find_param", 3),
    OTHER("matchmaking_session_find", 0),
    OTHER("matchmaking_session_join", 1),
    OTHER("matchmaking_session_leave", 1),
    OTHER("matchmaking_session_update", 1),
    OTHER("matchmaking_start", 2),
    OTHER("matchmaking_stop", 0),
    OTHER("matchmaking_session_invite_start", 1),
    OTHER("matchmaking_send_invites_no_ui", 4),
    OTHER("matchmaking_send_invites", 3),
    OTHER("matchmaking_tick_invites", 0),
    OTHER("matchmaking_join_invite", 1),
    OTHER("psn_set_content_restriction", 1),
    OTHER("psn_load_modules", 0),
    OTHER("psn_get_avatar_url", 1),
    OTHER("psn_get_tus_data", 2),
    OTHER("psn_set_tus_data", 4),
    OTHER("psn_get_tus_variable", 2),
    OTHER("psn_set_tus_variable", 3),
    OTHER("psn_delete_tus_data", 2),
    OTHER("psn_content_restriction_add", 2),
    OTHER("psn_net_check", 1),
    OTHER("psn_setup_trophies", 0),
    OTHER("psn_tick", 0),
    OTHER("psn_init_trophy", 1),
    OTHER("psn_np_status", 1),
    OTHER("psn_show_error_dialog", 1),
    OTHER("psn_check_free_space", 2),
    OTHER("video_open", 1),
    OTHER("video_close", 0),
    OTHER("video_draw", 0),
    OTHER("video_set_volume", 1),
    OTHER("switch_get_operation_mode", 0),
    OTHER("switch_get_performance_mode", 0),
    OTHER("switch_set_performance_config", 2),
    OTHER("switch_get_performance_config", 1),
    OTHER("switch_language_get_desired_language", 0),
    OTHER("switch_set_local_network_mode", 1),
    OTHER("switch_controller_vibration_permitted", 0),
    OTHER("switch_controller_show_strap_guide", 0),
    OTHER("switch_controller_support_show", 0),
    OTHER("switch_controller_support_set_defaults", 0),
    OTHER("switch_controller_support_set_all", 8),
    OTHER("switch_controller_support_set_show_explain_text", 1),
    OTHER("switch_controller_support_set_show_identification_colors", 1),
    OTHER("switch_controller_support_set_show_identification_colours", 1),
    OTHER("switch_controller_support_set_left_justify", 1),
    OTHER("switch_controller_support_set_permit_joycon_dual", 1),
    OTHER("switch_controller_support_set_singleplayer_only", 1),
    OTHER("switch_controller_support_set_maintain_connections", 1),
    OTHER("switch_controller_support_set_player_min", 1),
    OTHER("switch_controller_support_set_player_max", 1),
    OTHER("switch_controller_support_set_explain_text", 2),
    OTHER("switch_controller_support_get_player_count", 0),
    OTHER("switch_controller_support_get_selected_id", 0),
    OTHER("switch_controller_joycon_set_holdtype", 1),
    OTHER("switch_controller_joycon_get_holdtype", 0),
    OTHER("switch_controller_joycon_left_connected", 1),
    OTHER("switch_controller_joycon_right_connected", 1),
    OTHER("switch_controller_set_supported_styles", 1),
    OTHER("switch_controller_get_supported_styles", 0),
    OTHER("switch_controller_vibrate_hd", 6),
    OTHER("switch_controller_acceleration", 2),
    OTHER("switch_controller_angular_velocity", 2),
    OTHER("switch_controller_direction", 2),
    OTHER("switch_controller_angle", 2),
    OTHER("switch_controller_set_handheld_activation_mode", 1),
    OTHER("switch_controller_get_handheld_activation_mode", 0),
    OTHER("switch_controller_is_at_rest", 1),
    OTHER("switch_screenshot_disable", 0),
    OTHER("switch_screenshot_enable", 0),
    OTHER("switch_screenshot_set_orientation", 1),
    OTHER("switch_recording_enable", 0),
    OTHER("switch_recording_disable", 0),
    OTHER("switch_save_data_mount", 1),
    OTHER("switch_save_data_commit", 0),
    OTHER("switch_save_data_unmount", 0),
    OTHER("switch_theme_set", 1),
    OTHER("switch_add_ssl_certificate", 2),
    OTHER("switch_accounts_get_accounts", 0),
    OTHER("switch_accounts_get_nickname", 1),
    OTHER("switch_accounts_open_user", 1),
    OTHER("switch_accounts_close_user", 1),
    OTHER("switch_accounts_login_user", 1),
    OTHER("switch_accounts_is_user_open", 1),
    OTHER("switch_accounts_select_account", 3),
    OTHER("switch_irsensor_set_mode", 2),
    OTHER("switch_irsensor_get_ambient_noise_level", 1),
    OTHER("switch_irsensor_common_config_set_all", 5),
    OTHER("switch_irsensor_common_config_set_exposure_time", 2),
    OTHER("switch_irsensor_common_config_set_light_target", 2),
    OTHER("switch_irsensor_common_config_set_gain", 2),
    OTHER("switch_irsensor_common_config_is_negative_image_used", 2),
    OTHER("switch_irsensor_cluster_config_set_defaults", 1),
    OTHER("switch_irsensor_cluster_config_set_window_of_interest", 5),
    OTHER("switch_irsensor_cluster_config_set_object_pixel_count_min", 2),
    OTHER("switch_irsensor_cluster_config_set_object_pixel_count_max", 2),
    OTHER("switch_irsensor_cluster_config_set_object_intensity_min", 2),
    OTHER("switch_irsensor_cluster_config_set_external_light_filtering", 2),
    OTHER("switch_irsensor_cluster_create_state_buffer", 1),
    OTHER("switch_irsensor_moment_config_set_defaults", 1),
    OTHER("switch_irsensor_moment_config_set_window_of_interest", 5),
    OTHER("switch_irsensor_moment_config_set_preprocess", 2),
    OTHER("switch_irsensor_moment_config_set_preprocess_intensity_threshold", 2),
    OTHER("switch_irsensor_moment_create_state_buffer", 1),
    OTHER("switch_irsensor_image_config_set_defaults", 1),
    OTHER("switch_irsensor_image_config_set_format", 2),
    OTHER("switch_irsensor_image_config_set_orig_format", 2),
    OTHER("switch_irsensor_image_config_set_trimming_format", 2),
    OTHER("switch_irsensor_image_config_set_trimming_start", 3),
    OTHER("switch_irsensor_image_config_set_external_light_filtering", 2),
    OTHER("switch_irsensor_image_create_state_buffers", 1),
    OTHER("switch_irsensor_hand_config_set_mode", 2),
    OTHER("switch_irsensor_hand_create_state_buffers", 1),
    OTHER("switch_bnvib_load", 1),
    OTHER("switch_bnvib_unload", 1),
    OTHER("switch_bnvib_get_value", 2),
    OTHER("switch_bnvib_is_looping", 1),
    OTHER("switch_bnvib_get_loop_end_position", 1),
    OTHER("switch_bnvib_get_loop_interval", 1),
    OTHER("switch_bnvib_get_loop_start_position", 1),
    OTHER("switch_bnvib_get_length", 1),
    OTHER("switch_bnvib_get_sampling_rate", 1),
};
// Stops the build when a row is added or lost without changing this number. Just the count is
// checked: a misspelled name, a wrong argument count or two swapped rows still pass.
static_assert(std::size(kOtherPlatformFunctions) == 276, "276 other-platform names");
#undef OTHER

// Same shape as the macro above, with Win8Stub as handler and 0 in the fourth column where the
// other-platform rows have 1. Keep that difference when moving a row between the tables.
#define WIN8(name, argc) {name, Win8Stub, argc, 0, When::Always}
// All rows share one handler that ignores its arguments, so the argument counts matter to the
// registry alone and not to the code that runs.
constexpr BuiltinRow kWin8Functions[] = {
    WIN8("win8_livetile_tile_notification", 4),
    WIN8("win8_livetile_tile_clear", 0),
    WIN8("win8_livetile_badge_notification", 1),
    WIN8("win8_livetile_badge_clear", 0),
    WIN8("win8_livetile_queue_enable", 1),
    WIN8("win8_appbar_enable", 1),
    WIN8("win8_appbar_add_element", 6),
    WIN8("win8_appbar_remove_element", 1),
    WIN8("win8_share_image", 3),
    WIN8("win8_share_screenshot", 2),
    WIN8("win8_share_file", 3),
    WIN8("win8_share_url", 3),
    WIN8("win8_share_text", 3),
    WIN8("win8_settingscharm_add_entry", 2),
    WIN8("win8_settingscharm_add_html_entry", 3),
    WIN8("win8_settingscharm_add_xaml_entry", 4),
    WIN8("win8_settingscharm_set_xaml_property", 4),
    WIN8("win8_settingscharm_get_xaml_property", 3),
    WIN8("win8_settingscharm_remove_entry", 1),
    WIN8("win8_search_enable", 1),
    WIN8("win8_search_disable", 0),
    WIN8("win8_search_add_suggestions", 1),
    WIN8("win8_device_touchscreen_available", 0),
    WIN8("win8_secondarytile_pin", 8),
    WIN8("win8_secondarytile_delete", 1),
    WIN8("win8_secondarytile_badge_notification", 2),
    WIN8("win8_livetile_notification_begin", 1),
    WIN8("win8_livetile_notification_secondary_begin", 2),
    WIN8("win8_livetile_notification_expiry", 1),
    WIN8("win8_livetile_notification_tag", 1),
    WIN8("win8_livetile_notification_text_add", 1),
    WIN8("win8_livetile_notification_image_add", 1),
    WIN8("win8_livetile_notification_end", 0),
};
// The same guard on the row count as for the other-platform table; change it together with the
// rows.
static_assert(std::size(kWin8Functions) == 33, "33 Windows 8 names");
#undef WIN8

// Written out without a macro because the rows do not all share one handler.
constexpr BuiltinRow kPushFunctions[] = {
    {"push_local_notification", PushLocalNotification, 4, 0, When::Always},
    {"push_get_first_local_notification", PlatformStub, 1, 0, When::Always},
    {"push_get_next_local_notification", PlatformStub, 1, 0, When::Always},
    {"push_cancel_local_notification", PlatformStub, 1, 0, When::Always},
};

}  // namespace

// Gives each handler below the signature the registry rows expect. The two instance pointers stay
// unnamed since no handler uses them, while result, argc and args are named; a body that leaves
// one of these alone casts it to void to keep the compiler from warning about it.
#define BUILTIN(name) void name(RValue* result, CInstance*, CInstance*, int argc, RValue* args)

// Leaves result untouched, so the script gets whatever the caller had put there before the call.
// Use F_StubZero where a number has to come back.
BUILTIN(F_StubNothing) { (void)result, (void)argc, (void)args; }
BUILTIN(F_StubZero) {
    (void)argc, (void)args;
    // Writes an explicit 0, so the answer does not depend on what result held before the call.
    RValue_SetReal(result, 0);
}
BUILTIN(F_StubEmptyText) {
    (void)argc, (void)args;
    // A null pointer is passed here rather than a literal, so RValue_SetString has to go on
    // accepting null.
    RValue_SetString(result, nullptr);
}
BUILTIN(F_StubReadText) {
    (void)result, (void)argc;
    // Argument 0 is read without a look at argc, so whatever row names this handler must require
    // at least one argument. The two- and three-text variants below need two and three in the same
    // way.
    ReadTexts(args, 1);
}
BUILTIN(F_StubReadTwoTexts) {
    (void)result, (void)argc;
    ReadTexts(args, 2);
}
BUILTIN(F_StubReadThreeTexts) {
    (void)result, (void)argc;
    ReadTexts(args, 3);
}
BUILTIN(F_VexoEnableAds) {
    (void)result, (void)argc;
    // Arguments 0 and 1 are fetched as integers and dropped; result is not written.
    ReadInts(args, 0, 2);
}
BUILTIN(F_LeaveRating) {
    (void)result, (void)argc;
    // Four texts are read, the most of any handler here, so the row for it must guarantee four
    // arguments.
    ReadTexts(args, 4);
}
BUILTIN(F_AdsEnable) {
    (void)result, (void)argc;
    // Reads arguments 0 to 2 as integers and leaves result alone.
    ReadInts(args, 0, 3);
}
BUILTIN(F_AdsDisable) {
    (void)result, (void)argc;
    (void)AdSlotValid(args, 0);
}
BUILTIN(F_AdsGetDisplaySize) {
    (void)argc;
    // Set before the slot is checked, so result already holds 0 when a bad slot is reported. A
    // valid slot gives 0 too, as there is no advert to measure.
    RValue_SetReal(result, 0);
    (void)AdSlotValid(args, 0);
}
BUILTIN(F_AdsMove) {
    (void)result, (void)argc;
    // The slot comes last in the argument list but is checked first. With slot 7 the error is
    // reported and arguments 0 and 1 are not fetched; with slot 4 both are read and dropped.
    if (AdSlotValid(args, 2)) ReadInts(args, 0, 2);
}
BUILTIN(F_OpenFeintAddLeaderboard) {
    (void)result;
    ReadTexts(args, 2);
    // The third argument is optional. Without this test a call with two arguments would read past
    // the end of args.
    if (argc == 3) (void)Argument_GetInt32(args, 2);
}
BUILTIN(F_OpenFeintSendResult) {
    (void)result, (void)argc;
    (void)Argument_GetString(args, 0);
    (void)Argument_GetInt32(args, 1);
}
BUILTIN(F_FacebookLogin) {
    (void)argc;
    // Both arguments are fetched before the result is set, and the answer is 0 whatever they hold.
    // No login is started, so the status call below does not change afterwards.
    ReadInts(args, 0, 2);
    RValue_SetReal(result, 0);
}
BUILTIN(F_FacebookStatus) {
    (void)argc, (void)args;
    // The same text at every call, before and after a login attempt. A script that waits for
    // another status will not see one.
    RValue_SetString(result, "IDLE");
}
// This handler and the next two differ just in the parameter name shown in the incorrect-arguments
// line; the check and the result are those of WinphoneTile.
BUILTIN(F_WinphoneTileTitle) { WinphoneTile(result, argc, args, "title"); }
BUILTIN(F_WinphoneTileContent) { WinphoneTile(result, argc, args, "content"); }
BUILTIN(F_WinphoneTileFilename) { WinphoneTile(result, argc, args, "filename"); }
BUILTIN(F_WinphoneNotSupported) {
    (void)result, (void)argc, (void)args;
    // Prints the message but does not write result, unlike the tile handlers, which set it to 0.
    DebugConsole->Output("%s", kWinphoneNotSupported);
}
BUILTIN(F_WinphoneTileWideContent) {
    (void)argc, (void)args;
    // Takes any arguments without a check, so the not-supported message appears even for a call
    // the other tile functions would turn down.
    DebugConsole->Output("%s", kWinphoneNotSupported);
    RValue_SetReal(result, 0);
}
BUILTIN(F_WinphoneTileCycleImages) {
    // Accepts one to nine arguments. The lower bound is tested before args[0] is read, so a call
    // with none goes to the error branch without touching the array. Only the first argument has
    // its type checked.
    if (argc >= 1 && argc <= 9 && args[0].Kind() == kKindString) {
        DebugConsole->Output("%s", kWinphoneNotSupported);
    } else {
        DebugConsole->Output("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
        // This call raises a non-fatal error report on top of the console line, where WinphoneTile
        // leaves it at the console line.
        Error_BuildReport("Illegal argument count", false);
    }
    // Reached from both branches, so result is 0 after a refused call as well.
    RValue_SetReal(result, 0);
}

#undef BUILTIN

// The tables are constants at namespace scope and live as long as the program, so the registry may
// refer to their rows after this call returns.
void RegisterOtherPlatformFunctions() { Builtin_RegisterTable(kOtherPlatformFunctions); }
void RegisterWin8Functions() { Builtin_RegisterTable(kWin8Functions); }
void InitPushFunctions() {
    // Goes to the startup console, not to the debug console the handlers use. The two
    // registrations above write nothing.
    StartupConsole->Output("InitPushFunctions...");
    Builtin_RegisterTable(kPushFunctions);
}
