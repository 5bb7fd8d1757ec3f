// tests/scriptobjects/date_test.cpp: Date: the fixed parse pattern, UTC maths around epochs and leap years, construction and toISOString.
#include <cmath>
#include <ctime>

#include "scriptobjects/date_objects.h"
#include "tests/scriptobjects/script_objects_fixture.h"

namespace {

class DateObject : public ScriptObjectsTest {
protected:
    // The stored time is read straight from the own property, because getTime is among the methods
    // that throw here.
    double TimeOf(const RValue& date) {
        RValue t;
        JS_GetOwnProperty(date.obj, &t, "[[PrimitiveValue]]");
        return t.real;
    }
    std::string Iso(const RValue& date) {
        const RValue text = Call(Path("Date.prototype.toISOString"), date.obj);
        // Any error is collected before the result is used, since the text means something only
        // when nothing was thrown. Returning the error text lets one helper check both outcomes.
        const std::string thrown = Thrown();
        return thrown.empty() ? Text(text) : thrown;
    }
};

TEST_F(DateObject, ParseFixedPattern) {
    // Midnight UTC on 1 January 2000: 10957 days of 86400000 ms after the epoch.
    const double y2000 = 946684800000.0;
    // An offset is subtracted to reach UTC, so 01:00 at +01:00 is midnight. Parsing keeps what it
    // read before the first mismatch and leaves the rest at its defaults: month 13 also discards
    // the day after it, a comma discards the milliseconds, and an offset right after the seconds
    // is ignored. Text without a zone counts as UTC, and "hello" gives 0, not NaN.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"2014-03-01T10:20:30.456Z", 1393669230456.0},
        {"2000-01-01T01:00:00.000+01:00", y2000},
        {"2000-01-01T00:00:00.000-01:00", y2000 + 3600000},
        {"2000-01-01T00:00:00.000+05", y2000 - 5 * 3600000.0},
        {"1999", 915148800000.0},
        {"2000-03", 951868800000.0},
        {"2000-13-05", y2000},
        {"hello", 0},
        {"", 0},
        {"2000-01-01T00:00:00,500Z", y2000},
        {"2000-01-01T00:00:00+01:00", y2000},
        {"1969-12-31T23:59:59.999", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Date_Parse(c.text), c.value) << c.text;
    EXPECT_EQ(Call(Path("Date.parse"), GlobalScriptObject, {Str("1970-01-02")}).real, 86400000.0);
}

TEST_F(DateObject, IsoTextAroundEpochsAndLeapYears) {
    // Each text must survive parsing and formatting unchanged. 2000 and 1600 are leap years with a
    // 29 February, while 1900 and 2100 are not.
    const char* texts[] = {"2014-03-01T10:20:30.456Z", "2000-02-29T00:00:00.000Z", "2001-11-30T00:00:00.000Z",
                           "1900-03-01T00:00:00.000Z", "2100-12-31T23:59:59.999Z", "1600-02-29T12:00:00.000Z",
                           "0000-01-01T00:00:00.000Z"};
    for (const char* text : texts) EXPECT_EQ(Date_IsoText(Date_Parse(text)), text);
    // A time before the epoch must round down to the earlier day: -1 is day -1 with 86399999 ms
    // elapsed, not day 0 with a negative time.
    EXPECT_EQ(Date_IsoText(-1), "1969-12-31T23:59:59.999Z");
    // Years outside 0 to 9999 are written with a sign and six digits. These days are built from
    // numbers, with months counted from 0, so 11 is December.
    EXPECT_EQ(Date_IsoText(Date_MakeDate(Date_MakeDay(10000, 0, 1), 0)), "+010000-01-01T00:00:00.000Z");
    EXPECT_EQ(Date_IsoText(Date_MakeDate(Date_MakeDay(-1, 11, 31), 0)), "-000001-12-31T00:00:00.000Z");
    EXPECT_EQ(Iso(Construct("Date", {Num(-1)})), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(Iso(Construct("Date", {Num(JS_NaN())})), "RangeError: NoMessage");
    Call(Path("Date.prototype.toISOString"), JS_NewPlainObject());
    EXPECT_EQ(Thrown(), "RangeError: NoMessage");
}

TEST_F(DateObject, UtcAndConstruction) {
    // A year of 99 means 1999, and month 11 is December.
    EXPECT_EQ(Call(Path("Date.UTC"), GlobalScriptObject, {Num(99), Num(11), Num(31)}).real,
              Date_Parse("1999-12-31T00:00:00.000Z"));
    EXPECT_EQ(Call(Path("Date.UTC"), GlobalScriptObject, {Num(2000), Num(2)}).real, Date_Parse("2000-03-01"));
    // Fields past their range carry over: month 13 of 2000 is February 2001, and hour 25 on the
    // 1st is 01:00 on the 2nd.
    EXPECT_EQ(Call(Path("Date.UTC"), GlobalScriptObject, {Num(2000), Num(13), Num(1), Num(25)}).real,
              Date_Parse("2001-02-02T01:00:00.000Z"));
    EXPECT_TRUE(std::isnan(Call(Path("Date.UTC"), GlobalScriptObject, {Num(2000), Num(JS_NaN())}).real));
    EXPECT_TRUE(std::isnan(Call(Path("Date.UTC"), GlobalScriptObject, {Num(3e8)}).real));  // past TimeClip

    // With two numbers the arguments are a year and a month counted from 0, taken as UTC and not
    // local time.
    EXPECT_EQ(TimeOf(Construct("Date", {Num(2000), Num(1)})), Date_Parse("2000-02-01T00:00:00.000Z"));
    EXPECT_EQ(TimeOf(Construct("Date", {Str("2014-03-01T10:20:30.456Z")})), 1393669230456.0);
    EXPECT_EQ(TimeOf(Construct("Date", {Num(1.5)})), 1.5);  // one number: no TimeClip
    // The clock is read first, in whole seconds, so the comparison also holds when both readings
    // fall within the same second.
    const double before = double(std::time(nullptr)) * 1000.0;
    const RValue now = Construct("Date", {});
    EXPECT_GE(TimeOf(now), before);
    EXPECT_EQ(std::fmod(TimeOf(now), 1000.0), 0.0);
    EXPECT_EQ(std::fmod(Call(Path("Date.now"), GlobalScriptObject).real, 1000.0), 0.0);
    EXPECT_TRUE(JS_HasClass(now.obj, "Date"));
    EXPECT_EQ(JS_FunctionLength(Path("Date").obj), 7);
}

TEST_F(DateObject, UnimplementedMethodsThrow) {
    const RValue date = Construct("Date", {Num(0)});
    // These methods can be looked up on the prototype; it is the call that throws.
    for (const char* method : {"getTime", "toString", "setUTCFullYear", "toJSON", "getTimezoneOffset"}) {
        Call(Path(std::string("Date.prototype.") + method), date.obj);
        EXPECT_EQ(Thrown(), "ReferenceError: unimplemented function") << method;
    }
    // Calling Date as a function makes a date and converts it to text, which reaches toString.
    Call(Path("Date"), GlobalScriptObject, {Num(0)});
    EXPECT_EQ(Thrown(), "ReferenceError: unimplemented function");
}

}  // namespace
