// tests/library/date_builtins_test.cpp: the date built-ins over leap years, month ends, spans, zones and text forms.
#include "library/date_builtins.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/core/builtin_call.h"
#include "tests/core/fatal_capture.h"

namespace {

using builtin_test::CallReal;
using builtin_test::Real;

// Tests run in UTC mode, argument 1, so expected values do not depend on the machine's zone. The
// base fixture is set up first and torn down last, and mode 0, local time, is put back in between.
class Dates : public FatalCapture {
protected:
    void SetUp() override {
        FatalCapture::SetUp();
        CallReal(F_DateSetTimezone, {Real(1)});
    }
    void TearDown() override {
        CallReal(F_DateSetTimezone, {Real(0)});
        FatalCapture::TearDown();
    }
    // Goes through the built-in under test, so the parts are read in whichever zone mode is
    // current; the local-mode test relies on that by calling it under both modes.
    static double Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return CallReal(F_DateCreateDatetime, {Real(y), Real(mo), Real(d), Real(h), Real(mi), Real(s)});
    }
    static std::string Text(BuiltinRoutine routine, double date) {
        RValue v = builtin_test::Call(routine, {Real(date)});
        // The text belongs to the result value, so it is copied out before that value is released.
        // A null text becomes an empty string.
        std::string out = RValue_StringText(&v) ? RValue_StringText(&v) : "";
        RValue_FreeIfNeeded(&v);
        return out;
    }
};

TEST_F(Dates, EpochAndHalfSecondRule) {
    // Dates count days, and a created one carries an extra half second: 0.5 / 86400 = 0.000005787.
    // Whole days run from 25569 for 1 January 1970 to 36526 for 1 January 2000, 10957 days apart,
    // which is 30 * 365 plus 7 leap days.
    EXPECT_DOUBLE_EQ(Make(2000, 1, 1), 36526.000005787035);
    EXPECT_DOUBLE_EQ(CallReal(F_DateCreateDate, {Real(1970), Real(1), Real(1)}), 25569.00000578704);
    EXPECT_EQ(CallReal(F_DateGetYear, {Real(Make(2000, 1, 1))}), 2000);
    EXPECT_EQ(CallReal(F_DateGetDayOfYear, {Real(Make(2000, 1, 1))}), 1);
    // Normalised parts: month 13 is January of the next year, day 0 the previous month's last day.
    EXPECT_DOUBLE_EQ(Make(2015, 13, 1), Make(2016, 1, 1));
    EXPECT_DOUBLE_EQ(Make(2016, 3, 0), Make(2016, 2, 29));
    // The three built-ins read the clock one after another, hence the tolerance of two seconds,
    // written in days. The date and time forms are both held against the full value, so neither
    // may drop its other half.
    const double now = CallReal(F_DateCurrentDatetime);
    EXPECT_NEAR(CallReal(F_DateCurrentDate), now, 2.0 / 86400);
    EXPECT_NEAR(CallReal(F_DateCurrentTime), now, 2.0 / 86400);
    EXPECT_EQ(CallReal(F_DateIsToday, {Real(now)}), 1);
    EXPECT_EQ(CallReal(F_DateIsToday, {Real(now - 1)}), 0);
}

// A day that does not exist in the target month spills into the next one. 31 January 2015 plus a
// month is 31 February, three days past the 28th, so 3 March; in leap year 2016 it is two days
// past the 29th, so 2 March. 29 February plus one year becomes 1 March, while plus four years
// lands on a leap day again.
TEST_F(Dates, IncrementsNormaliseMonthEndsAndLeapDays) {
    const struct {
        BuiltinRoutine inc;
        double from;
        int amount;
        double to;
    } cases[] = {
        {F_DateIncMonth, Make(2015, 1, 31), 1, Make(2015, 3, 3)},
        {F_DateIncMonth, Make(2016, 1, 31), 1, Make(2016, 3, 2)},
        {F_DateIncDay, Make(2016, 3, 1), -1, Make(2016, 2, 29)},
        {F_DateIncDay, Make(2015, 3, 1), -1, Make(2015, 2, 28)},
        {F_DateIncYear, Make(2016, 2, 29), 1, Make(2017, 3, 1)},
        {F_DateIncYear, Make(2016, 2, 29), 4, Make(2020, 2, 29)},
        {F_DateIncWeek, Make(2016, 12, 28), 1, Make(2017, 1, 4)},
        {F_DateIncHour, Make(2016, 12, 31, 23), 2, Make(2017, 1, 1, 1)},
        {F_DateIncMinute, Make(2000, 1, 1), -1, Make(1999, 12, 31, 23, 59)},
        {F_DateIncSecond, Make(2000, 1, 1, 0, 0, 59), 1, Make(2000, 1, 1, 0, 1, 0)},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(CallReal(c.inc, {Real(c.from), Real(c.amount)}), c.to) << c.from;
    // Day 100 lies far below 25569, the number of 1 January 1970, and an increment answers such a
    // date with -1 instead of moving it.
    EXPECT_EQ(CallReal(F_DateIncDay, {Real(100), Real(1)}), -1);
}

// The week rows fit the one-based day of the year divided by 7: 6 January gives 6 / 7 = 0 and 7
// January gives 7 / 7 = 1, whatever the weekday. 1 March 2016 follows 31 + 29 = 60 whole days,
// hence day 61. For dates before 1970 the answer differs by reader: -1, 0 or 365.
TEST_F(Dates, ReadersOverLeapYearsAndMonthEnds) {
    const struct {
        BuiltinRoutine read;
        double date;
        double expected;
    } cases[] = {
        {F_DateGetMonth, Make(2016, 2, 29, 13, 14, 15), 2},
        {F_DateGetDay, Make(2016, 2, 29, 13, 14, 15), 29},
        {F_DateGetHour, Make(2016, 2, 29, 13, 14, 15), 13},
        {F_DateGetMinute, Make(2016, 2, 29, 13, 14, 15), 14},
        {F_DateGetSecond, Make(2016, 2, 29, 13, 14, 15), 15},
        {F_DateGetWeekday, Make(2016, 2, 29), 1},  // a Monday
        {F_DateGetWeek, Make(2016, 1, 6), 0},
        {F_DateGetWeek, Make(2016, 1, 7), 1},
        {F_DateGetDayOfYear, Make(2016, 12, 31, 23), 366},
        {F_DateGetDayOfYear, Make(2015, 12, 31), 365},
        {F_DateGetDayOfYear, Make(2016, 3, 1), 61},
        {F_DateGetHourOfYear, Make(2016, 1, 2, 1), 25},
        {F_DateGetMinuteOfYear, Make(2016, 1, 1, 1, 2), 62},
        {F_DateGetSecondOfYear, Make(2016, 3, 1, 0, 0, 1), 60 * 86400 + 1},
        {F_DateDaysInMonth, Make(2016, 2, 10), 29},
        {F_DateDaysInMonth, Make(2100, 2, 10), 28},
        {F_DateDaysInMonth, Make(2000, 2, 10), 29},
        {F_DateDaysInMonth, Make(2015, 4, 30), 30},
        {F_DateDaysInYear, Make(2000, 6, 1), 366},
        {F_DateDaysInYear, Make(2100, 6, 1), 365},
        {F_DateLeapYear, Make(2016, 6, 1), 1},
        {F_DateLeapYear, Make(2015, 6, 1), 0},
        // Before 1970 nothing breaks down.
        {F_DateGetYear, 100, -1},
        {F_DateGetWeek, 100, -1},
        {F_DateGetDayOfYear, 100, 0},
        {F_DateDaysInMonth, 100, 0},
        {F_DateDaysInYear, 100, 365},
    };
    for (const auto& c : cases) EXPECT_EQ(CallReal(c.read, {Real(c.date)}), c.expected) << c.date;
}

// Unlike creation, which normalises month 13 and day 0, the checks refuse parts that are out of
// range, and years before 1970 too. The three columns are year, month, day or hour, minute,
// second, depending on the row's built-in.
TEST_F(Dates, ValidityChecks) {
    const struct {
        BuiltinRoutine check;
        int a, b, c;
        double expected;
    } cases[] = {
        {F_DateValidDate, 2015, 2, 29, 0}, {F_DateValidDate, 2016, 2, 29, 1}, {F_DateValidDate, 1969, 12, 31, 0},
        {F_DateValidDate, 2016, 13, 1, 0}, {F_DateValidDate, 2016, 4, 31, 0}, {F_DateValidDate, 2016, 4, 0, 0},
        {F_DateValidTime, 24, 0, 0, 0},    {F_DateValidTime, -1, 0, 0, 0},    {F_DateValidTime, 23, 59, 59, 1},
        {F_DateValidTime, 0, 60, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallReal(c.check, {Real(c.a), Real(c.b), Real(c.c)}), c.expected) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(CallReal(F_DateValidDatetime, {Real(2016), Real(2), Real(29), Real(23), Real(59), Real(59)}), 1);
    EXPECT_EQ(CallReal(F_DateValidDatetime, {Real(2016), Real(2), Real(29), Real(23), Real(59), Real(-1)}), 0);
}

TEST_F(Dates, SpansComparisonsAndParts) {
    // 365.25 days after 06:00 on 1 January 2000 is noon on 31 December 2000, as that year has 366
    // days. Counting calendar fields would give 0 years and 11 months; the expected 1 and 12 come
    // from the average year of 365.25 days.
    const double a = Make(2000, 1, 1, 6), b = a + 365.25;
    const struct {
        BuiltinRoutine span;
        double expected;
    } spans[] = {
        {F_DateYearSpan, 1},   {F_DateMonthSpan, 12},           {F_DateWeekSpan, 365.25 / 7},
        {F_DateDaySpan, 365.25}, {F_DateHourSpan, 365.25 * 24}, {F_DateMinuteSpan, 365.25 * 1440},
        {F_DateSecondSpan, 365.25 * 86400},
    };
    for (const auto& s : spans) {
        EXPECT_NEAR(CallReal(s.span, {Real(a), Real(b)}), s.expected, 1e-6);
        // Swapping the dates must give the same positive span.
        EXPECT_NEAR(CallReal(s.span, {Real(b), Real(a)}), s.expected, 1e-6);
    }
    // Same day, twelve hours apart: comparing dates ignores the time and gives 0, while comparing
    // times gives -1 because the first is earlier.
    const double evening = Make(2000, 1, 1, 18);
    EXPECT_EQ(CallReal(F_DateCompareDate, {Real(a), Real(evening)}), 0);
    EXPECT_EQ(CallReal(F_DateCompareTime, {Real(a), Real(evening)}), -1);
    EXPECT_EQ(CallReal(F_DateCompareDatetime, {Real(evening), Real(a)}), 1);
    EXPECT_EQ(CallReal(F_DateCompareDatetime, {Real(a), Real(a)}), 0);
    EXPECT_EQ(CallReal(F_DateDateOf, {Real(36526.75)}), 36526);
    EXPECT_EQ(CallReal(F_DateTimeOf, {Real(36526.75)}), 0.75);
    // The tolerance of 1e-5 day, about 0.86 seconds, leaves room for the half second that creation
    // adds.
    EXPECT_NEAR(CallReal(F_DateCreateTime, {Real(18), Real(0), Real(0)}), 0.75, 1e-5);
}

TEST_F(Dates, BeforeNineteenSeventyIsFatal) {
    CallReal(F_DateCreateDate, {Real(1960), Real(1), Real(1)});
    EXPECT_EQ(TakeFatal(), "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    // The last second before the epoch must be reported as well, so the limit is exact to the
    // second.
    Make(1969, 12, 31, 23, 59, 59);
    EXPECT_NE(TakeFatal(), "");
}

TEST_F(Dates, LocalModeFollowsTheMachinesZoneWithoutChangingIt) {
    const char* saved = std::getenv("TZ");
    // Copied because the setenv below may invalidate the pointer from getenv. Afterwards the
    // pointer only tells whether the variable was set.
    const std::string old = saved ? saved : "";
    setenv("TZ", "EST5", 1);  // five hours behind UTC, no summer time
    tzset();
    CallReal(F_DateSetTimezone, {Real(0)});
    EXPECT_EQ(CallReal(F_DateGetTimezone), 0);
    // Created in local mode, so 10:00 at five hours behind UTC is stored as 15:00 UTC. Switching
    // the mode later changes how the number is read, not the number.
    const double local = Make(2016, 7, 1, 10);
    EXPECT_EQ(CallReal(F_DateGetHour, {Real(local)}), 10);
    CallReal(F_DateSetTimezone, {Real(1)});
    EXPECT_EQ(CallReal(F_DateGetTimezone), 1);
    EXPECT_EQ(CallReal(F_DateGetHour, {Real(local)}), 15);
    EXPECT_DOUBLE_EQ(local, Make(2016, 7, 1, 15));
    // Increments always work in UTC: a day later is the same UTC hour.
    EXPECT_DOUBLE_EQ(CallReal(F_DateIncDay, {Real(local), Real(1)}), Make(2016, 7, 2, 15));
    // An unset variable is removed again rather than left empty, and tzset makes the C library
    // take up the restored zone.
    if (saved) setenv("TZ", old.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST_F(Dates, TextFormsLeaveTheProcessLocaleAlone) {
    // With a null locale, setlocale only queries. The name is copied, since a later setlocale call
    // may overwrite the returned text.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const double d = Make(2000, 1, 1, 12, 34, 56);
    EXPECT_FALSE(Text(F_DateDatetimeString, d).empty());
    // Only the minutes are looked for, because the rest of the layout depends on the locale.
    EXPECT_NE(Text(F_DateTimeString, d).find("34"), std::string::npos);
    EXPECT_FALSE(Text(F_DateDateString, d).empty());
    EXPECT_EQ(Text(F_DateDatetimeString, 100), "invalid time");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

}  // namespace
