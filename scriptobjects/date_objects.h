// scriptobjects/date_objects.h: the Date object: UTC date maths, the constructor, now, UTC, parse and toISOString.
#pragma once

#include <string>

// Builds Date and Date.prototype and puts Date on the global object.
void JS_InitDateObject();
// Forgets Date.prototype (shutdown).
void JS_ForgetDateObject();

// The date maths in UTC on time values (milliseconds since 1970-01-01T00:00:00Z).
double Date_MakeTime(double hours, double minutes, double seconds, double ms);
double Date_MakeDay(double year, double month, double date);
double Date_MakeDate(double day, double time);
double Date_TimeClip(double t);
// The time value of the fixed pattern YYYY-MM-DDTHH:mm:ss.sss±HH:mm read as far as the text fits it.
double Date_Parse(const char* text);
// "YYYY-MM-DDTHH:mm:ss.sssZ"; years outside 0 .. 9999 in the six-digit signed form. t is finite.
std::string Date_IsoText(double t);
