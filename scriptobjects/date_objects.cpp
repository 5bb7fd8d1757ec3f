// scriptobjects/date_objects.cpp: Date: UTC date maths, construction, now, UTC, parse and toISOString; the other methods throw.
#include "scriptobjects/date_objects.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/object_base.h"
#include "core/script_object_services.h"
#include "library/utf8.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/native_helpers.h"
#include "scriptobjects/object_model.h"

namespace {

// Keeps dates as one number, the milliseconds since the start of 1970 in UTC, and converts between
// that number, calendar fields and ISO text. Construction and Date.UTC read their arguments into
// fields, which Date_MakeDay, Date_MakeTime and Date_MakeDate join into a time; Date_Parse does
// the same for text. Date_IsoText goes the other way through YearFromTime and MonthAndDate. NaN
// marks an invalid date and passes through the Make functions unchanged in meaning.
// JS_InitDateObject must run before new dates can get their own prototype.
constexpr double kMsPerDay = 86400000.0;
// First day of each month in a common year.
constexpr int kMonthStart[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Null before JS_InitDateObject and after JS_ForgetDateObject; NewDate then falls back to the
// general object prototype.
VxObjectBase* DatePrototype = nullptr;

// Unlike fmod, the result is never negative for a positive b: -1 modulo 24 gives 23. Times before
// 1970 and negative months depend on this.
double FloorMod(double a, double b) {
    const double m = std::fmod(a, b);
    return m < 0 ? m + b : m;
}

// By the Gregorian rule 2000 and 2024 are leap years and 1900 is not.
bool IsLeapYear(double y) { return FloorMod(y, 4) == 0 && (FloorMod(y, 100) != 0 || FloorMod(y, 400) == 0); }

// Day number of 1 January, counted from 1970 as day 0. The floor terms add the leap days of the
// years already finished: 1973 gives 3 * 365 + 1 = 1096, the extra day coming from 1972.
double DayFromYear(double y) {
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}

double YearFromTime(double t) {
    // The average year length gives only a first guess, which the two loops correct down or up.
    // For 31536000000, the start of 1971, the guess is 1970 because 365 / 365.2425 is below 1; the
    // second loop then moves it to 1971.
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    while (kMsPerDay * DayFromYear(y) > t) --y;
    while (kMsPerDay * DayFromYear(y + 1) <= t) ++y;
    return y;
}

// Month (0 .. 11) and day of the month (1 .. 31) of a time value.
void MonthAndDate(double t, int* month, int* date) {
    const double year = YearFromTime(t);
    const int dayInYear = int(std::floor(t / kMsPerDay) - DayFromYear(year));
    const int leap = IsLeapYear(year) ? 1 : 0;
    // The table is for common years, so starts from March on move by the leap day. For 1 March
    // 2024 dayInYear is 60: it reaches 59 + 1, so m becomes 2, and the date is 60 - 59 - 1 + 1 =
    // 1.
    int m = 0;
    while (m < 11 && dayInYear >= kMonthStart[m + 1] + (m + 1 >= 2 ? leap : 0)) ++m;
    *month = m;
    *date = dayInYear - kMonthStart[m] - (m >= 2 ? leap : 0) + 1;
}

// The clock is read in whole seconds, so the milliseconds are always 0.
double Now() { return double(std::time(nullptr)) * 1000.0; }

// Up to seven components as Date.UTC reads them; a year 0 .. 99 counts from 1900. False after a throw.
bool ComponentsTime(int argc, RValue* args, double* t) {
    // Components that are not given keep these values; the day starts at 1 because days of the
    // month count from 1, while months count from 0.
    double c[7] = {0, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < argc && i < 7; ++i) {
        RValue n;
        JS_SetUnset(&n);
        if (JS_ToNumber(&n, &args[i]) == kJsExceptionRaised) return false;
        // An argument that yields no number without throwing becomes NaN, which makes the whole
        // time NaN in the Make functions.
        c[i] = n.Kind() == kKindUnset ? JS_NaN() : JS_NumberValue(&n);
    }
    if (!std::isnan(c[0])) {
        // The range is tested on the truncated year, so 99.9 becomes 1999, while 100 stays the
        // year 100.
        const double year = std::trunc(c[0]);
        if (year >= 0 && year <= 99) c[0] = 1900 + year;
    }
    *t = Date_TimeClip(Date_MakeDate(Date_MakeDay(c[0], c[1], c[2]), Date_MakeTime(c[3], c[4], c[5], c[6])));
    return true;
}

VxObjectBase* NewDate(double t) {
    VxObjectBase* date = JS_NewPlainObject();
    date->prototype = DatePrototype ? DatePrototype : JS_ObjectPrototype;
    // JS_Object_DefaultValue looks for this class name when it chooses between toString and
    // valueOf.
    date->className = "Date";
    date->AddRealProperty("[[PrimitiveValue]]", t, kAttrNone);
    return date;
}

// The text of a value: a string's own, else ToString; false when it gives none.
bool ArgumentText(const RValue* value, RValue* holder, const char** text) {
    // The text may point into holder, so the caller must keep holder until it is done with the
    // text and release it afterwards.
    JS_SetUnset(holder);
    if (value->Kind() != kKindString) {
        if (JS_ToString(holder, value) != kJsConverted) return false;
        value = holder;
    }
    *text = RValue_StringText(value) ? RValue_StringText(value) : "";
    return true;
}

// Construction; false (nothing made) when reading a lone argument threw.
bool ConstructTime(int argc, RValue* args, double* t) {
    // The number of arguments picks the meaning: none is the current time, a lone string is
    // parsed, any other lone value is taken as a time in milliseconds, and two or more are
    // calendar components.
    if (argc == 0) {
        *t = Now();
    } else if (argc == 1 && args[0].Kind() == kKindString) {
        *t = Date_Parse(RValue_StringText(&args[0]));
    } else if (argc == 1) {
        RValue n;
        JS_SetUnset(&n);
        if (JS_ToNumber(&n, &args[0]) == kJsExceptionRaised) return false;
        *t = n.Kind() == kKindUnset ? JS_NaN() : JS_NumberValue(&n);
    } else if (!ComponentsTime(argc, args, t)) {
        *t = 0;
    }
    return true;
}

void DateConstruct(RValue* result, CScriptRef*, VxObjectBase*, int argc, RValue* args) {
    double t;
    // After a throw no object is made and result stays as it was.
    if (ConstructTime(argc, args, &t)) JS_ReturnObjectValue(result, NewDate(t));
}

void DateCall(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    double t;
    if (!ConstructTime(argc, args, &t)) return;
    RValue date, text;
    JS_SetObject(&date, NewDate(t));
    JS_SetUnset(&text);
    if (JS_ToString(&text, &date) != kJsConverted) return;
    // The old result is released only once the text exists, so an earlier return leaves it intact.
    // The assignment then hands the text over, which is why text is not released here.
    RValue_FreeIfNeeded(result);
    *result = text;
}

void DateNow(RValue* result, CInstance*, CInstance*, int, RValue*) { JS_ReturnReal(result, Now()); }

void DateUTC(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    double t;
    if (ComponentsTime(argc, args, &t)) JS_ReturnReal(result, t);
}

void DateParse(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue holder;
    const char* text = "";
    if (argc > 0 && !ArgumentText(&args[0], &holder, &text)) return;
    JS_ReturnReal(result, Date_Parse(text));
    // Released only after parsing, since text may point into it; without an argument holder was
    // never set up.
    if (argc > 0) RValue_FreeIfNeeded(&holder);
}

void DateToISOString(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    const RValue* v = JS_PrimitiveValue(JS_ThisObject(self));
    // An object without a numeric primitive value gets the same range error as a date holding NaN.
    // The check also protects Date_IsoText, whose integer casts need a finite time.
    if (!v || !JS_IsNumberKind(v->Kind()) || !std::isfinite(JS_NumberValue(v))) return JS_ThrowRangeError("NoMessage");
    JS_ReturnText(result, Date_IsoText(JS_NumberValue(v)).c_str());
}

// These names are bound to JS_Unimplemented on the prototype. As toString and valueOf are among
// them, converting a Date to a primitive finds these entries before any inherited from the object
// prototype.
constexpr const char* kUnimplementedMethods[] = {
    "toString", "toDateString", "toTimeString", "toLocaleString", "toLocaleDateString", "toLocaleTimeString",
    "valueOf", "getTime", "getFullYear", "getUTCFullYear", "getMonth", "getUTCMonth", "getDate", "getUTCDate",
    "getDay", "getUTCDay", "getHours", "getUTCHours", "getMinutes", "getUTCMinutes", "getSeconds",
    "getUTCSeconds", "getMilliseconds", "getUTCMilliseconds", "getTimezoneOffset", "setTime",
    "setMilliseconds", "setUTCMilliseconds", "setSeconds", "setUTCSeconds", "setMinutes", "setUTCMinutes",
    "setHours", "setUTCHours", "setDate", "setUTCDate", "setMonth", "setUTCMonth", "setFullYear",
    "setUTCFullYear", "toUTCString",
};

constexpr NativeMethodRow kDateStatics[] = {
    {"now", DateNow, 0},
    {"UTC", DateUTC, 7},
    {"parse", DateParse, 0},
};

// Reads the text one character at a time against the fixed pattern.
class PatternReader {
public:
    explicit PatternReader(const char* text) : p_(text) {}
    bool Literal(char c) {
        const char* q = p_;
        // A whole character is decoded into a local pointer, and p_ moves only when it matches.
        if (UTF8_DecodeChar(&q) != uint16_t(c)) return false;
        p_ = q;
        return true;
    }
    // n digits, all present, into *value; nothing is consumed otherwise.
    bool Digits(int n, int* value) {
        const char* q = p_;
        int v = 0;
        for (int i = 0; i < n; ++i) {
            const uint16_t c = UTF8_DecodeChar(&q);
            if (c < '0' || c > '9') return false;
            // Builds the number from the left: "2024" goes through 2, 20, 202 and 2024.
            v = v * 10 + (c - '0');
        }
        p_ = q;
        *value = v;
        return true;
    }
    // A separator followed by a field of n digits.
    bool Field(char separator, int n, int* value) {
        // Literal may already have moved past the separator when Digits fails, so the position is
        // put back. The value is untouched on failure, which lets Date_Parse keep its defaults.
        const char* saved = p_;
        if (Literal(separator) && Digits(n, value)) return true;
        p_ = saved;
        return false;
    }

private:
    // Borrowed, so the text must outlive the reader.
    const char* p_;
};

}  // namespace

// The parts are not limited to clock ranges: 25 hours gives 90000000, which carries into the next
// day once Date_MakeDate adds it.
double Date_MakeTime(double hours, double minutes, double seconds, double ms) {
    if (!std::isfinite(hours) || !std::isfinite(minutes) || !std::isfinite(seconds) || !std::isfinite(ms)) return JS_NaN();
    return std::floor(hours) * 3600000.0 + std::floor(minutes) * 60000.0 + std::floor(seconds) * 1000.0 + std::floor(ms);
}

double Date_MakeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return JS_NaN();
    // Months outside 0 to 11 carry into the year: month 13 of 2023 becomes month 1 of 2024, and
    // month -1 becomes month 11 of the year before.
    const double ym = std::floor(year) + std::floor(std::floor(month) / 12);
    const int mn = int(FloorMod(std::floor(month), 12));
    const double first = DayFromYear(ym) + kMonthStart[mn] + (mn >= 2 && IsLeapYear(ym) ? 1 : 0);
    // The date is not limited to the month's length, so 0 gives the last day of the month before.
    return first + std::floor(date) - 1;
}

double Date_MakeDate(double day, double time) {
    if (!std::isfinite(day) || !std::isfinite(time)) return JS_NaN();
    return day * kMsPerDay + time;
}

double Date_TimeClip(double t) {
    // The limit is 100,000,000 days of 86,400,000 ms on either side of 1970, with both ends
    // allowed.
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15) return JS_NaN();
    return std::floor(t);
}

double Date_Parse(const char* text) {
    PatternReader r(text ? text : "");
    // The month counts from 1 here, as in the text, and is lowered by one for Date_MakeDay. Fields
    // the text leaves out keep these defaults.
    int year = 1970, month = 1, day = 1, hours = 0, minutes = 0, seconds = 0, ms = 0;
    int sign = 0, offsetHours = 0, offsetMinutes = 0;
    // Text that does not start with four digits gives 0, the same value as the start of 1970.
    if (!r.Digits(4, &year)) return 0;
    // Each field needs the one before it; the first that does not fit ends the reading.
    int m = 0;
    // The month goes through m so that one out of range leaves the default in place. The later
    // fields are not range-checked: "2024-02-30" carries over to 1 March.
    if (r.Field('-', 2, &m) && m >= 1 && m <= 12) {
        month = m;
        if (r.Field('-', 2, &day) && r.Field('T', 2, &hours) && r.Field(':', 2, &minutes) &&
            r.Field(':', 2, &seconds) && r.Field('.', 3, &ms)) {
            // An offset is looked for only after the milliseconds; without a sign the time is read
            // as UTC.
            if (r.Literal('+')) {
                sign = 1;
            } else if (r.Literal('-')) {
                sign = -1;
            }
            if (sign != 0 && r.Digits(2, &offsetHours)) r.Field(':', 2, &offsetMinutes);
        }
    }
    const double t = Date_MakeDate(Date_MakeDay(year, month - 1, day), Date_MakeTime(hours, minutes, seconds, ms));
    // The offset says how far local time is ahead of UTC, so it is subtracted: 12:00 at +02:00 is
    // 10:00 UTC.
    return t - sign * (offsetHours * 3600000.0 + offsetMinutes * 60000.0);
}

std::string Date_IsoText(double t) {
    const double year = YearFromTime(t);
    int month, date;
    MonthAndDate(t, &month, &date);
    // Flooring before the modulo keeps times before 1970 right: for t = -1 the fields are 23, 59,
    // 59 and 999, on 31 December 1969.
    const int hours = int(FloorMod(std::floor(t / 3600000.0), 24));
    const int minutes = int(FloorMod(std::floor(t / 60000.0), 60));
    const int seconds = int(FloorMod(std::floor(t / 1000.0), 60));
    const int ms = int(FloorMod(t, 1000));
    char text[64];
    // Years outside four digits are written with a sign and six digits, so year -1 appears as
    // -000001.
    if (year >= 0 && year <= 9999) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", int(year), month + 1, date, hours,
                      minutes, seconds, ms);
    } else {
        std::snprintf(text, sizeof text, "%c%06d-%02d-%02dT%02d:%02d:%02d.%03dZ", year < 0 ? '-' : '+',
                      int(std::fabs(year)), month + 1, date, hours, minutes, seconds, ms);
    }
    return text;
}

void JS_InitDateObject() {
    VxObjectBase* prototype = JS_NewPlainObject();
    prototype->className = "Date";
    for (const char* name : kUnimplementedMethods) {
        const NativeMethodRow row = {name, JS_Unimplemented, 0};
        JS_AddMethods(prototype, &row, 1, kAttrHidden);
    }
    const NativeMethodRow iso[] = {{"toISOString", DateToISOString, 0}, {"toJSON", JS_Unimplemented, 0}};
    JS_AddMethods(prototype, iso, kAttrHidden);
    // From here on NewDate gives new dates this prototype.
    DatePrototype = prototype;
    CScriptRef* date = JS_MakeConstructor("Date", prototype, DateCall, DateConstruct, 7);
    JS_AddMethods(date, kDateStatics, kAttrNone);
}

// Only drops the pointer and frees nothing, so that NewDate cannot hand out a prototype that is
// gone.
void JS_ForgetDateObject() { DatePrototype = nullptr; }
