// scriptobjects/number_objects.h: the Boolean and Number wrapper objects, their constructors and prototypes.
#pragma once

#include <string>

class VxObjectBase;

// Boolean and Boolean.prototype; Number, Number.prototype and the Number constants.
void JS_InitBooleanObject();
void JS_InitNumberObject();
// Forgets the two prototypes (shutdown).
void JS_ForgetNumberObjects();

// New wrapper objects (what ToObject makes of a primitive bool or number).
VxObjectBase* JS_NewBooleanObject(bool value);
VxObjectBase* JS_NewNumberObject(double value);

// The number in the radix (2 .. 36, not 10): "-" for a negative value, the integer digits, then "."
// and fraction digits until the fraction is used up; at most 1279 characters.
std::string Number_RadixText(double value, int radix);
