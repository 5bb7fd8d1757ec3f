// world/misc_functions.cpp: the miscellaneous family's table: events, external calls, debug output, alarms, variables, clipboard, dates and game speed in their binding order.
#include <iterator>
#include <string_view>

#include "core/builtin_registry.h"
#include "core/runner_settings.h"
#include "library/dll_builtins.h"
#include "world/event_dispatch.h"
#include "world/misc_functions.h"
#include "world/variable_access.h"
#include "world/window_shell_builtins.h"

namespace {

// Rows whose routines arrive with their own modules keep their ids meanwhile; until then a call
// does nothing and leaves the result as it was.
// TODO: the date built-ins, with the date module.
void Date_Pending(RValue*, CInstance*, CInstance*, int, RValue*) {}

// The family is known as 97 names, but its list holds these 96.
constexpr BuiltinRow kMiscFunctions[] = {
    {"event_inherited", F_EventInherited, 0, 0, When::Always},
    {"event_perform", F_EventPerform, 2, 0, When::Always},
    {"event_user", F_EventUser, 1, 0, When::Always},
    {"event_perform_object", F_EventPerformObject, 3, 0, When::Always},
    {"external_define", F_ExternalDefine, -1, 1, When::Always},
    {"external_call", F_ExternalCall, -1, 1, When::Always},
    {"external_free", F_ExternalFree, 1, 1, When::Always},
    {"external_define0", F_ExternalDefine0, 3, 1, When::Always},
    {"external_call0", F_ExternalCall0, 1, 1, When::Always},
    {"external_define1", F_ExternalDefine1, 4, 1, When::Always},
    {"external_call1", F_ExternalCall1, 2, 1, When::Always},
    {"external_define2", F_ExternalDefine2, 5, 1, When::Always},
    {"external_call2", F_ExternalCall2, 3, 1, When::Always},
    {"external_define3", F_ExternalDefine3, 6, 1, When::Always},
    {"external_call3", F_ExternalCall3, 4, 1, When::Always},
    {"external_define4", F_ExternalDefine4, 7, 1, When::Always},
    {"external_call4", F_ExternalCall4, 5, 1, When::Always},
    {"external_define5", F_ExternalDefine5, 3, 1, When::Always},
    {"external_call5", F_ExternalCall5, 6, 1, When::Always},
    {"external_define6", F_ExternalDefine6, 3, 1, When::Always},
    {"external_call6", F_ExternalCall6, 7, 1, When::Always},
    {"external_define7", F_ExternalDefine7, 3, 1, When::Always},
    {"external_call7", F_ExternalCall7, 8, 1, When::Always},
    {"external_define8", F_ExternalDefine8, 3, 1, When::Always},
    {"external_call8", F_ExternalCall8, 9, 1, When::Always},
    {"window_handle", F_WindowHandle, 0, 0, When::Always},
    {"window_device", F_WindowDevice, 0, 0, When::Always},
    {"show_debug_message", F_ShowDebugMessage, 1, 0, When::Always},
    {"show_debug_overlay", F_ShowDebugOverlay, 1, 0, When::Always},
    {"debug_event", F_DebugEvent, 1, 0, When::Always},
    {"debug_get_callstack", F_DebugGetCallstack, 0, 0, When::Always},
    {"set_program_priority", F_SetProgramPriority, 1, 0, When::Always},
    {"set_application_title", F_SetApplicationTitle, 1, 0, When::Always},
    {"alarm_set", F_AlarmSet, 2, 0, When::Always},
    {"alarm_get", F_AlarmGet, 1, 0, When::Always},
    {"variable_global_exists", F_VariableGlobalExists, 1, 0, When::Always},
    {"variable_global_get", F_VariableGlobalGet, 1, 0, When::Always},
    {"variable_global_set", F_VariableGlobalSet, 2, 0, When::Always},
    {"variable_instance_exists", F_VariableInstanceExists, 2, 0, When::Always},
    {"variable_instance_get", F_VariableInstanceGet, 2, 0, When::Always},
    {"variable_instance_set", F_VariableInstanceSet, 3, 0, When::Always},
    {"variable_instance_get_names", F_VariableInstanceGetNames, 1, 0, When::Always},
    {"clipboard_has_text", F_ClipboardHasText, 0, 0, When::Always},
    {"clipboard_set_text", F_ClipboardSetText, 1, 0, When::Always},
    {"clipboard_get_text", F_ClipboardGetText, 0, 0, When::Always},
    {"date_current_datetime", Date_Pending, 0, 0, When::Always},
    {"date_current_date", Date_Pending, 0, 0, When::Always},
    {"date_current_time", Date_Pending, 0, 0, When::Always},
    {"date_create_datetime", Date_Pending, 6, 0, When::Always},
    {"date_create_date", Date_Pending, 3, 0, When::Always},
    {"date_create_time", Date_Pending, 3, 0, When::Always},
    {"date_valid_datetime", Date_Pending, 6, 0, When::Always},
    {"date_valid_date", Date_Pending, 3, 0, When::Always},
    {"date_valid_time", Date_Pending, 3, 0, When::Always},
    {"date_inc_year", Date_Pending, 2, 0, When::Always},
    {"date_inc_month", Date_Pending, 2, 0, When::Always},
    {"date_inc_week", Date_Pending, 2, 0, When::Always},
    {"date_inc_day", Date_Pending, 2, 0, When::Always},
    {"date_inc_hour", Date_Pending, 2, 0, When::Always},
    {"date_inc_minute", Date_Pending, 2, 0, When::Always},
    {"date_inc_second", Date_Pending, 2, 0, When::Always},
    {"date_get_year", Date_Pending, 1, 0, When::Always},
    {"date_get_month", Date_Pending, 1, 0, When::Always},
    {"date_get_week", Date_Pending, 1, 0, When::Always},
    {"date_get_day", Date_Pending, 1, 0, When::Always},
    {"date_get_hour", Date_Pending, 1, 0, When::Always},
    {"date_get_minute", Date_Pending, 1, 0, When::Always},
    {"date_get_second", Date_Pending, 1, 0, When::Always},
    {"date_get_weekday", Date_Pending, 1, 0, When::Always},
    {"date_get_day_of_year", Date_Pending, 1, 0, When::Always},
    {"date_get_hour_of_year", Date_Pending, 1, 0, When::Always},
    {"date_get_minute_of_year", Date_Pending, 1, 0, When::Always},
    {"date_get_second_of_year", Date_Pending, 1, 0, When::Always},
    {"date_year_span", Date_Pending, 2, 0, When::Always},
    {"date_month_span", Date_Pending, 2, 0, When::Always},
    {"date_week_span", Date_Pending, 2, 0, When::Always},
    {"date_day_span", Date_Pending, 2, 0, When::Always},
    {"date_hour_span", Date_Pending, 2, 0, When::Always},
    {"date_minute_span", Date_Pending, 2, 0, When::Always},
    {"date_second_span", Date_Pending, 2, 0, When::Always},
    {"date_compare_datetime", Date_Pending, 2, 0, When::Always},
    {"date_compare_date", Date_Pending, 2, 0, When::Always},
    {"date_compare_time", Date_Pending, 2, 0, When::Always},
    {"date_date_of", Date_Pending, 1, 0, When::Always},
    {"date_time_of", Date_Pending, 1, 0, When::Always},
    {"date_datetime_string", Date_Pending, 1, 0, When::Always},
    {"date_date_string", Date_Pending, 1, 0, When::Always},
    {"date_time_string", Date_Pending, 1, 0, When::Always},
    {"date_days_in_month", Date_Pending, 1, 0, When::Always},
    {"date_days_in_year", Date_Pending, 1, 0, When::Always},
    {"date_leap_year", Date_Pending, 1, 0, When::Always},
    {"date_is_today", Date_Pending, 1, 0, When::Always},
    {"date_set_timezone", Date_Pending, 1, 0, When::Always},
    {"date_get_timezone", Date_Pending, 0, 0, When::Always},
    {"game_set_speed", F_GameSetSpeed, 2, 1, When::Always},
    {"game_get_speed", F_GameGetSpeed, 2, 1, When::Always},
};
static_assert(std::size(kMiscFunctions) == 96, "the miscellaneous family's list holds 96 names");

}  // namespace

// The external rows (4 .. 24) are left out while external calls are off; the later rows then move up.
constexpr size_t kFirstExternalRow = 4;
constexpr size_t kExternalRows = 21;
static_assert(std::string_view(kMiscFunctions[kFirstExternalRow].name) == "external_define" &&
              std::string_view(kMiscFunctions[kFirstExternalRow + kExternalRows].name) == "window_handle");

void RegisterMiscFunctions() {
    if (!ExternalCallsOff) {
        Builtin_RegisterTable(kMiscFunctions);
        return;
    }
    Builtin_RegisterTable(kMiscFunctions, kFirstExternalRow);
    Builtin_RegisterTable(kMiscFunctions + kFirstExternalRow + kExternalRows,
                          std::size(kMiscFunctions) - kFirstExternalRow - kExternalRows);
}
