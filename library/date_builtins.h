// library/date_builtins.h: the date built-ins: dates are reals counting days since 30 December 1899,
// built and read in local time or UTC as the script's time-zone setting says.
#pragma once

#include <cstdint>

#include "core/builtin_registry.h"

// Declares two layers: calendar helpers that work on plain integers, and script handlers that work
// on date reals. The handlers share one five-parameter shape and return nothing, so a value goes
// back through the first RValue, while the script's arguments come last with their count just
// before them. The handlers divide into those that build a real, check fields, move a date, read
// one field, measure a span, compare, split or print.
bool Date_IsLeapYear(int32_t year);
// The parameters run day, month, year, the reverse of Date_SecondOfYear, and all are int32_t, so a
// call with them swapped still compiles.
bool Date_IsValidDate(int32_t day, int32_t month, int32_t year);
// Seconds from the start of the year; month 1 .. 12, day 1-based.
int64_t Date_SecondOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
// True while dates are built and read in UTC (the process's own time zone is never changed).
bool Date_UtcMode();

// The built-ins, in the order the miscellaneous family registers them.
void F_DateCurrentDatetime(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateCurrentDate(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateCurrentTime(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateCreateDatetime(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateCreateDate(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateCreateTime(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateValidDatetime(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateValidDate(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateValidTime(RValue*, CInstance*, CInstance*, int, RValue*);
// In a real that counts days an hour is 1/24, a minute 1/1440 and a second 1/86400, but a month or
// a year has no fixed length and needs the calendar.
void F_DateIncYear(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateIncMonth(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateIncWeek(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateIncDay(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateIncHour(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateIncMinute(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateIncSecond(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateGetYear(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateGetMonth(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateGetWeek(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateGetDay(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateGetHour(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateGetMinute(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateGetSecond(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateGetWeekday(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateGetDayOfYear(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateGetHourOfYear(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateGetMinuteOfYear(RValue*, CInstance*, CInstance*, int, RValue*);
// A leap year holds 366 × 86400 = 31622400 seconds, which a real stores exactly.
void F_DateGetSecondOfYear(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateYearSpan(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateMonthSpan(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateWeekSpan(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateDaySpan(RValue*, CInstance*, CInstance*, int, RValue*);
// Two dates 1.5 apart are 36 hours, 2160 minutes or 129600 seconds apart.
void F_DateHourSpan(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateMinuteSpan(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateSecondSpan(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateCompareDatetime(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateCompareDate(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateCompareTime(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateDateOf(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateTimeOf(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateDatetimeString(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateDateString(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateTimeString(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateDaysInMonth(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateDaysInYear(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateLeapYear(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateIsToday(RValue*, CInstance*, CInstance*, int, RValue*);
// A date is a bare real and carries no record of the setting it was built under, so changing the
// setting between building and reading can change the fields read back.
void F_DateSetTimezone(RValue*, CInstance*, CInstance*, int, RValue*);
void F_DateGetTimezone(RValue*, CInstance*, CInstance*, int, RValue*);
