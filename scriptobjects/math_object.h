// scriptobjects/math_object.h: the Math object with its constants and functions.
#pragma once

// Builds Math and puts it on the global object.
void JS_InitMathObject();

// Math.pow's result with the script special cases (a ±1 base with an infinite exponent, a NaN exponent).
double MathObject_Pow(double base, double exponent);
// Nearest integer with ties to even as a signed 32-bit value; NaN and out-of-range values give -2147483648.
double MathObject_Round(double d);
