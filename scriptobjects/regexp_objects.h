// scriptobjects/regexp_objects.h: RegExp objects over PCRE: construction, the shared match step, exec, test and toString.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class VxObjectBase;

// Output-vector sizes (integers) of the match calls: exec, replace and split; test and search.
constexpr int kRegExpLongVector = 100;
constexpr int kRegExpShortVector = 30;

// PCRE's limits for every match: a pattern that backtracks without end stops with an error.
constexpr unsigned long kRegExpMatchLimit = 1000000;
constexpr unsigned long kRegExpRecursionLimit = 5000;

// RegExp and RegExp.prototype; puts "RegExp" on the global object.
void JS_InitRegExpPrototype();
void JS_ForgetRegExpPrototype();

// An object of class "RegExp" that holds a compiled pattern.
bool JS_IsRegExpObject(const RValue* value);
// The RegExp constructor with pattern and flags (each may be absent): out (holding nothing) receives
// the new object. kJsConverted, or kJsExceptionRaised when construction threw.
int JS_RegExpConstruct(RValue* out, int argc, RValue* args);

// RegExp.prototype.exec on a subject value: result (holding a value) receives the match array or null.
void JS_RegExpExec(RValue* result, VxObjectBase* regexp, RValue* subject);
// One match step from byte position start: sets "lastIndex" (to the match's end, or 0 when none).
// Returns the match's end, or -1; *count receives PCRE's result count.
int JS_RegExpMatchStep(VxObjectBase* regexp, const char* subject, int length, int* ovector, int size, int* count, int start);
// The same search leaving "lastIndex" alone (search, split). A PCRE error other than no-match prints
// its line and counts as none.
int JS_RegExpSearch(VxObjectBase* regexp, const char* subject, int length, int* ovector, int size, int* count, int start);
// The pattern's capturing-group count (0 for an object without a pattern).
int JS_RegExpCaptureCount(VxObjectBase* regexp);
// "global" read as a bool.
bool JS_RegExpIsGlobal(VxObjectBase* regexp);
