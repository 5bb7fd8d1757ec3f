// world/misc_functions.cpp: the miscellaneous family's table: events, external calls, debug output, alarms, variables, clipboard, dates and game speed in their binding order.
#include <iterator>
#include <string_view>

#include "core/builtin_registry.h"
#include "core/runner_settings.h"
#include "library/date_builtins.h"
#include "library/dll_builtins.h"
#include "world/event_dispatch.h"
#include "world/misc_functions.h"
#include "world/variable_access.h"
#include "world/window_shell_builtins.h"

namespace {

// Rows whose routines arrive with their own modules keep their ids meanwhile; until then a call
// does nothing and leaves the result as it was.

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
    {"date_current_datetime", F_DateCurrentDatetime, 0, 0, When::Always},
    {"date_current_date", F_DateCurrentDate, 0, 0, When::Always},
    {"date_current_time", F_DateCurrentTime, 0, 0, When::Always},
    {"date_create_datetime", F_DateCreateDatetime, 6, 0, When::Always},
    {"date_create_date", F_DateCreateDate, 3, 0, When::Always},
    {"date_create_time", F_DateCreateTime, 3, 0, When::Always},
    {"date_valid_datetime", F_DateValidDatetime, 6, 0, When::Always},
    {"date_valid_date", F_DateValidDate, 3, 0, When::Always},
    {"date_valid_time", F_DateValidTime, 3, 0, When::Always},
    {"date_inc_year", F_DateIncYear, 2, 0, When::Always},
    {"date_inc_month", F_DateIncMonth, 2, 0, When::Always},
    {"date_inc_week", F_DateIncWeek, 2, 0, When::Always},
    {"date_inc_day", F_DateIncDay, 2, 0, When::Always},
    {"date_inc_hour", F_DateIncHour, 2, 0, When::Always},
    {"date_inc_minute", F_DateIncMinute, 2, 0, When::Always},
    {"date_inc_second", F_DateIncSecond, 2, 0, When::Always},
    {"date_get_year", F_DateGetYear, 1, 0, When::Always},
    {"date_get_month", F_DateGetMonth, 1, 0, When::Always},
    {"date_get_week", F_DateGetWeek, 1, 0, When::Always},
    {"date_get_day", F_DateGetDay, 1, 0, When::Always},
    {"date_get_hour", F_DateGetHour, 1, 0, When::Always},
    {"date_get_minute", F_DateGetMinute, 1, 0, When::Always},
    {"date_get_second", F_DateGetSecond, 1, 0, When::Always},
    {"date_get_weekday", F_DateGetWeekday, 1, 0, When::Always},
    {"date_get_day_of_year", F_DateGetDayOfYear, 1, 0, When::Always},
    {"date_get_hour_of_year", F_DateGetHourOfYear, 1, 0, When::Always},
    {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1, 0, When::Always},
    {"date_get_second_of_year", F_DateGetSecondOfYear, 1, 0, When::Always},
    {"date_year_span", F_DateYearSpan, 2, 0, When::Always},
    {"date_month_span", F_DateMonthSpan, 2, 0, When::Always},
    {"date_week_span", F_DateWeekSpan, 2, 0, When::Always},
    {"date_day_span", F_DateDaySpan, 2, 0, When::Always},
    {"date_hour_span", F_DateHourSpan, 2, 0, When::Always},
    {"date_minute_span", F_DateMinuteSpan, 2, 0, When::Always},
    {"date_second_span", F_DateSecondSpan, 2, 0, When::Always},
    {"date_compare_datetime", F_DateCompareDatetime, 2, 0, When::Always},
    {"date_compare_date", F_DateCompareDate, 2, 0, When::Always},
    {"date_compare_time", F_DateCompareTime, 2, 0, When::Always},
    {"date_date_of", F_DateDateOf, 1, 0, When::Always},
    {"date_time_of", F_DateTimeOf, 1, 0, When::Always},
    {"date_datetime_string", F_DateDatetimeString, 1, 0, When::Always},
    {"date_date_string", F_DateDateString, 1, 0, When::Always},
    {"date_time_string", F_DateTimeString, 1, 0, When::Always},
    {"date_days_in_month", F_DateDaysInMonth, 1, 0, When::Always},
    {"date_days_in_year", F_DateDaysInYear, 1, 0, When::Always},
    {"date_leap_year", F_DateLeapYear, 1, 0, When::Always},
    {"date_is_today", F_DateIsToday, 1, 0, When::Always},
    {"date_set_timezone", F_DateSetTimezone, 1, 0, When::Always},
    {"date_get_timezone", F_DateGetTimezone, 0, 0, When::Always},
    {"game_set_speed", F_GameSetSpeed, 2, 1, When::Always},
    {"game_get_speed", F_GameGetSpeed, 2, 1, When::Always},
};
// Adding or dropping a row stops the build until this number is changed too. That is a reminder
// that rows are known by position: a row put in the middle moves every later one up by one, so
// each of them gets another id.
static_assert(std::size(kMiscFunctions) == 96, "the miscellaneous family's list holds 96 names");

}  // namespace

// The external rows (4 .. 24) are left out while external calls are off; the later rows then move up.
constexpr size_t kFirstExternalRow = 4;
// The block is the three rows external_define, external_call and external_free, then nine define
// and call pairs for the suffixes 0 to 8: 3 + 18 = 21. With the start at row 4 the first row after
// it is 25. A new external row needs this count raised, and the table's own count as well.
constexpr size_t kExternalRows = 21;
// Pins both ends of the block at compile time: its first row and the first row behind it. A row
// put in or taken out before or inside the block shifts one of these names and stops the build,
// instead of leaving out the wrong rows at run time. Swaps among the rows between are not noticed.
// The names are wrapped in string_view because comparing two plain character pointers would
// compare addresses, not letters.
static_assert(std::string_view(kMiscFunctions[kFirstExternalRow].name) == "external_define" &&
              std::string_view(kMiscFunctions[kFirstExternalRow + kExternalRows].name) == "window_handle");

// Hands the table over in one call, or in two around the external block. Both ways keep the rows
// in their written order; only the positions behind the block differ.
void RegisterMiscFunctions() {
    // The switch is read here and nowhere else in the registering, so it has to hold its final
    // value before this runs; a later change does not add or remove the rows.
    if (!ExternalCallsOff) {
        // The array itself is passed, with no count beside it, and all 96 rows go in:
        // window_handle is at position 25 of the family and game_get_speed at 95.
        Builtin_RegisterTable(kMiscFunctions);
        // Without this return the two partial calls below would hand over the same rows a second
        // time.
        return;
    }
    // The first part is the rows before the block, so the block's start is also their count: the
    // four event rows, at positions 0 to 3 as in the full table.
    Builtin_RegisterTable(kMiscFunctions, kFirstExternalRow);
    // The second part begins at row 25 and its length is what remains: 96 - 4 - 21 = 71 rows.
    // Since it follows the first four directly, each of its rows sits 21 places lower than in the
    // full table: window_handle goes from 25 to 4, show_debug_message from 27 to 6 and
    // game_get_speed from 95 to 74. The family then has 75 rows. The length comes from the table's
    // size, so rows added at the end are taken in without a change here.
    Builtin_RegisterTable(kMiscFunctions + kFirstExternalRow + kExternalRows,
                          std::size(kMiscFunctions) - kFirstExternalRow - kExternalRows);
}
