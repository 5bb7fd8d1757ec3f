// library/date_builtins.cpp: the date built-ins over the C library's 64-bit calendar routines.
#include "library/date_builtins.h"

#include <clocale>
#include <cstdint>
#include <cmath>
#include <ctime>
#include <locale.h>

#include "core/argument_fetch.h"
#include "core/error_report.h"

namespace {

// A date is a real: whole days since 30 December 1899 plus a fraction of a day, based on UTC
// seconds. FromSeconds and ToSeconds convert between that and calendar seconds, while BreakDown
// and Build go between those seconds and std::tm parts. The built-ins fetch their arguments, pass
// through these helpers and set a real or a text as result. UtcMode is shared by all of them and
// decides whether parts are read and built in UTC or local time; the increments ignore it.
constexpr double kEpochDays = 25569.0;  // 1 January 1970 counted from 30 December 1899
constexpr double kSecondsPerDay = 86400.0;
// Upper limit for both directions: BreakDown refuses later seconds and Build turns them into -1.
constexpr int64_t kLastSecond = 32535215999;  // 31 December 3000 23:59:59 UTC
constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Starts in local time; F_DateSetTimezone changes it for every later call.
bool UtcMode = false;

// The month must be 1 to 12, since it indexes the table directly; callers check or bound it first.
int32_t MonthDays(int32_t year, int32_t month) {
    return month == 2 && Date_IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

// Half a second is added so that truncating back gives the same second.
double FromSeconds(int64_t seconds) { return (double(seconds) + 0.5) / kSecondsPerDay + kEpochDays; }

// Truncated toward zero: dates a few seconds either side of 1970's first midnight both give second 0.
int64_t ToSeconds(double date) {
    const double seconds = (date - kEpochDays) * kSecondsPerDay;
    // Written as a negated range test so that NaN fails it too; casting such a value to int64_t
    // would be undefined. The -1 makes BreakDown refuse the date.
    if (!(seconds > -9.2e18 && seconds < 9.2e18)) return -1;
    return int64_t(seconds);
}

bool BreakDown(double date, bool utc, std::tm* out) {
    const int64_t seconds = ToSeconds(date);
    if (seconds < 0 || seconds > kLastSecond) return false;
    const std::time_t t = std::time_t(seconds);
    return (utc ? gmtime_r(&t, out) : localtime_r(&t, out)) != nullptr;
}

// -1 for a time before 1970 or past the calendar's range.
int64_t Build(std::tm* parts, bool utc) {
    // Both routines normalise fields outside their usual range, which Increment relies on: month
    // 12 (counted from 0) becomes January of the next year.
    const std::time_t t = utc ? timegm(parts) : std::mktime(parts);
    return t < 0 || int64_t(t) > kLastSecond ? -1 : int64_t(t);
}

double Create(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
    std::tm parts{};
    parts.tm_sec = second;
    parts.tm_min = minute;
    parts.tm_hour = hour;
    parts.tm_mday = day;
    // Lets mktime work out whether daylight saving applies on that local date.
    parts.tm_isdst = -1;
    // A month or year whose field would not fit is as far outside the calendar as any other.
    const int64_t month0 = int64_t(month) - 1, year0 = int64_t(year) - 1900;
    // Only the lower bound needs a test, because both subtractions can only make the value
    // smaller.
    const bool fits = month0 >= INT32_MIN && year0 >= INT32_MIN;
    parts.tm_mon = fits ? int32_t(month0) : 0;
    parts.tm_year = fits ? int32_t(year0) : 0;
    const int64_t seconds = fits ? Build(&parts, UtcMode) : -1;
    if (seconds == -1) Error_Fatal("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    return FromSeconds(seconds);
}

double Date(const RValue* args, int index) { return Argument_GetReal(args, index); }
int32_t Part(const RValue* args, int index) { return Argument_GetInt32(args, index); }

enum class Field { Year, Month, Day, Hour, Minute, Second };

double Increment(const RValue* args, Field field, int32_t multiple) {
    std::tm parts{};
    // UTC is used here and in Build below whatever the mode, so a day added is exactly 86400
    // seconds, with no daylight-saving shift.
    if (!BreakDown(Date(args, 0), true, &parts)) return -1;
    // Widened before multiplying, so even the largest week count times 7 cannot overflow.
    const int64_t amount = int64_t(Part(args, 1)) * multiple;
    int* target = nullptr;
    switch (field) {
        case Field::Year: target = &parts.tm_year; break;
        case Field::Month: target = &parts.tm_mon; break;
        case Field::Day: target = &parts.tm_mday; break;
        case Field::Hour: target = &parts.tm_hour; break;
        case Field::Minute: target = &parts.tm_min; break;
        case Field::Second: target = &parts.tm_sec; break;
    }
    // A field pushed out of its type's range is past the calendar, as a date past its end is.
    const int64_t moved = int64_t(*target) + amount;
    // Gives the same value as a failed Build below, just under 25569, whereas a start date that
    // cannot be broken down gives plain -1.
    if (moved < INT32_MIN || moved > INT32_MAX) return FromSeconds(-1);
    *target = int32_t(moved);
    return FromSeconds(Build(&parts, true));
}

void SetIncrement(RValue* result, int argc, RValue* args, Field field, int32_t multiple = 1) {
    RValue_SetReal(result, argc >= 2 ? Increment(args, field, multiple) : -1);
}

// The date's broken-down parts in the current mode; false (and the fallback set) when it has none.
bool Parts(RValue* result, int argc, RValue* args, double fallback, std::tm* parts) {
    // The argument count is tested first, so the date is read only when one was passed.
    if (argc >= 1 && BreakDown(Date(args, 0), UtcMode, parts)) return true;
    RValue_SetReal(result, fallback);
    return false;
}

// The tm fields count years from 1900 and months from 0, hence the additions. A dayOffset of 1
// makes the day number start at 1 rather than 0.
int64_t SecondOfYear(const std::tm& t, int32_t dayOffset) {
    return Date_SecondOfYear(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday + dayOffset, t.tm_hour, t.tm_min, t.tm_sec);
}

// Order does not matter, and the half second carried by both dates cancels out in the difference.
double Span(int argc, RValue* args) { return argc >= 2 ? std::fabs(Date(args, 0) - Date(args, 1)) : 0; }

// Exact comparison without tolerance: 0 when equal, 1 when a is later, otherwise -1.
double Compare(double a, double b) { return a == b ? 0 : (a > b ? 1 : -1); }

double Fraction(double date) {
    double whole;
    return std::modf(date, &whole);
}

// strftime in the user's locale, switched for this thread only.
void Text(RValue* result, int argc, RValue* args, const char* format) {
    std::tm parts{};
    if (argc < 1 || !BreakDown(Date(args, 0), UtcMode, &parts)) {
        RValue_SetString(result, "invalid time");
        return;
    }
    // Created once, on the first call, from the environment's settings and kept for the life of
    // the program.
    static const locale_t user = newlocale(LC_ALL_MASK, "", locale_t(0));
    const locale_t previous = user ? uselocale(user) : locale_t(0);
    char text[1024];
    // strftime returns 0 when the text does not fit and leaves the array's contents unspecified,
    // so it is emptied.
    if (!std::strftime(text, sizeof text, format, &parts)) text[0] = '\0';
    // Restores the thread's former locale, so other formatting on this thread is unaffected.
    if (user) uselocale(previous);
    RValue_SetString(result, text);
}

}  // namespace

bool Date_IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool Date_IsValidDate(int32_t day, int32_t month, int32_t year) {
    // The month check must come before MonthDays, which would otherwise index outside its table.
    if (year < 1970 || month < 1 || month > 12) return false;
    return day >= 1 && day <= MonthDays(year, month);
}

// Counts from 0 at midnight on 1 January. For 1 March 2023 at 00:00:00 the loop adds 31 + 28 = 59
// days, giving 5097600.
int64_t Date_SecondOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
    int64_t days = day - 1;
    for (int32_t m = 1; m < month && m <= 12; ++m) days += MonthDays(year, m);
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

bool Date_UtcMode() { return UtcMode; }

void F_DateCurrentDatetime(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, FromSeconds(int64_t(std::time(nullptr))));
}
// The time of day is kept: the value is the same as the full current date and time.
void F_DateCurrentDate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    F_DateCurrentDatetime(result, self, other, argc, args);
}
void F_DateCurrentTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    F_DateCurrentDatetime(result, self, other, argc, args);
}

void F_DateCreateDatetime(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    int32_t year = Part(args, 0);
    // 1900 is still before 1970, so with an ordinary month and day such a year ends in Create's
    // error. F_DateCreateDate passes its year on unchanged.
    if (year < 1900) year = 1900;
    RValue_SetReal(result, Create(year, Part(args, 1), Part(args, 2), Part(args, 3), Part(args, 4), Part(args, 5)));
}

void F_DateCreateDate(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    RValue_SetReal(result, Create(Part(args, 0), Part(args, 1), Part(args, 2), 0, 0, 0));
}

// A time of day alone has no calendar day to convert in a zone: it is the fraction of a day on day 0
// (30 December 1899), with the half-second rule of every other date.
void F_DateCreateTime(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    // Computed as doubles, so large arguments do not overflow. Nothing is range-checked: 6, 0, 0
    // gives about 0.25, and 25 hours gives more than 1.
    const double seconds = double(Part(args, 0)) * 3600 + double(Part(args, 1)) * 60 + Part(args, 2);
    RValue_SetReal(result, (seconds + 0.5) / kSecondsPerDay);
}

namespace {
bool ValidTime(int32_t hour, int32_t minute, int32_t second) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}
}  // namespace

void F_DateValidDatetime(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // Scripts pass year, month, day, while Date_IsValidDate takes day, month, year, hence the
    // reversed indices. Too few arguments count as invalid.
    RValue_SetReal(result, argc >= 6 && Date_IsValidDate(Part(args, 2), Part(args, 1), Part(args, 0)) &&
                               ValidTime(Part(args, 3), Part(args, 4), Part(args, 5)));
}
void F_DateValidDate(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, argc >= 3 && Date_IsValidDate(Part(args, 2), Part(args, 1), Part(args, 0)));
}
void F_DateValidTime(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, argc >= 3 && ValidTime(Part(args, 0), Part(args, 1), Part(args, 2)));
}

void F_DateIncYear(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { SetIncrement(r, argc, args, Field::Year); }
// The day of the month is not clamped: 31 January plus one month becomes 31 February, which timegm
// turns into 3 March, or 2 March in a leap year.
void F_DateIncMonth(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { SetIncrement(r, argc, args, Field::Month); }
// Weeks are days times 7, so 2 weeks add 14 to tm_mday.
void F_DateIncWeek(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { SetIncrement(r, argc, args, Field::Day, 7); }
void F_DateIncDay(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { SetIncrement(r, argc, args, Field::Day); }
void F_DateIncHour(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { SetIncrement(r, argc, args, Field::Hour); }
void F_DateIncMinute(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { SetIncrement(r, argc, args, Field::Minute); }
void F_DateIncSecond(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { SetIncrement(r, argc, args, Field::Second); }

// The expression is evaluated with the broken-down date in scope as t. When there is no valid
// date, Parts has already stored the fallback, so nothing more is set.
#define DATE_READER(name, fallback, expression)                              \
    void name(RValue* result, CInstance*, CInstance*, int argc, RValue* args) { \
        std::tm t{};                                                             \
        if (Parts(result, argc, args, fallback, &t)) RValue_SetReal(result, double(expression)); \
    }

// The divisions below are on integers and drop the remainder. For 1 February at 00:00 the day of
// the year is 32 but the hour of the year is 744, as only the day count starts at 1. Weekdays run
// from 0 for Sunday.
DATE_READER(F_DateGetYear, -1, t.tm_year + 1900)
DATE_READER(F_DateGetMonth, -1, t.tm_mon + 1)
DATE_READER(F_DateGetWeek, -1, (t.tm_yday + 1) / 7)
DATE_READER(F_DateGetDay, -1, t.tm_mday)
DATE_READER(F_DateGetHour, -1, t.tm_hour)
DATE_READER(F_DateGetMinute, -1, t.tm_min)
DATE_READER(F_DateGetSecond, -1, t.tm_sec)
DATE_READER(F_DateGetWeekday, -1, t.tm_wday)
DATE_READER(F_DateGetDayOfYear, 0, SecondOfYear(t, 1) / 86400)
DATE_READER(F_DateGetHourOfYear, 0, SecondOfYear(t, 0) / 3600)
DATE_READER(F_DateGetMinuteOfYear, 0, SecondOfYear(t, 0) / 60)
DATE_READER(F_DateGetSecondOfYear, 0, SecondOfYear(t, 0))
DATE_READER(F_DateDaysInMonth, 0, MonthDays(t.tm_year + 1900, t.tm_mon + 1))
DATE_READER(F_DateDaysInYear, 365, Date_IsLeapYear(t.tm_year + 1900) ? 366 : 365)
DATE_READER(F_DateLeapYear, 0, Date_IsLeapYear(t.tm_year + 1900))
#undef DATE_READER

void F_DateYearSpan(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { RValue_SetReal(r, Span(argc, args) * 0.0027378507871321013); }
// A fixed factor, not a calendar count: 31 days give about 1.0185 whichever month they span.
void F_DateMonthSpan(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { RValue_SetReal(r, Span(argc, args) * 0.03285420944558522); }
void F_DateWeekSpan(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { RValue_SetReal(r, Span(argc, args) * 0.14285714285714285); }
void F_DateDaySpan(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { RValue_SetReal(r, Span(argc, args)); }
void F_DateHourSpan(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { RValue_SetReal(r, Span(argc, args) * 24); }
void F_DateMinuteSpan(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { RValue_SetReal(r, Span(argc, args) * 1440); }
// Like the other spans, this is not rounded to whole units.
void F_DateSecondSpan(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { RValue_SetReal(r, Span(argc, args) * 86400); }

void F_DateCompareDatetime(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 2) RValue_SetReal(result, Compare(Date(args, 0), Date(args, 1)));
}
void F_DateCompareDate(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // Days are cut from the stored UTC-based value, so the day changes at UTC midnight even in
    // local mode. F_DateDateOf and F_DateTimeOf split the value at the same point.
    if (argc >= 2) RValue_SetReal(result, Compare(Real_TruncToInt32(Date(args, 0)), Real_TruncToInt32(Date(args, 1))));
}
void F_DateCompareTime(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 2) RValue_SetReal(result, Compare(Fraction(Date(args, 0)), Fraction(Date(args, 1))));
}
void F_DateDateOf(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // 45000.75 gives 45000 here and 0.75 from F_DateTimeOf.
    if (argc >= 1) RValue_SetReal(result, Real_TruncToInt32(Date(args, 0)));
}
void F_DateTimeOf(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) RValue_SetReal(result, Fraction(Date(args, 0)));
}

// The formats are the locale's own: %c for date and time, %x for the date, %X for the time.
void F_DateDatetimeString(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { Text(r, argc, args, "%c"); }
void F_DateDateString(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { Text(r, argc, args, "%x"); }
void F_DateTimeString(RValue* r, CInstance*, CInstance*, int argc, RValue* args) { Text(r, argc, args, "%X"); }

void F_DateIsToday(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    std::tm day{};
    if (!Parts(result, argc, args, 0, &day)) return;
    std::tm today{};
    const std::time_t now = std::time(nullptr);
    // Today must be broken down in the same mode as the argument, or the two could fall on
    // different days near midnight.
    const bool known = (UtcMode ? gmtime_r(&now, &today) : localtime_r(&now, &today)) != nullptr;
    RValue_SetReal(result, known && day.tm_year == today.tm_year && day.tm_mon == today.tm_mon &&
                               day.tm_yday == today.tm_yday);
}

void F_DateSetTimezone(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // Any nonzero value selects UTC. Existing date values stay valid, because only their reading
    // and building depend on the mode.
    if (argc >= 1) UtcMode = Part(args, 0) != 0;
    RValue_SetReal(result, 0);
}
void F_DateGetTimezone(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, UtcMode ? 1 : 0); }
