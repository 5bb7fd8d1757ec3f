// library/math_routines.h: the engine's math: the comparison tolerance, rounding, single-precision trigonometry, directions and containment tests.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

// Two reals whose difference is at most this compare equal (compiled comparisons, the interpreter,
// array_equals). 1e-10 at start; math_set_epsilon changes it.
extern double MathEpsilon;
// Ignores e < 0, e >= 1 and NaN; 0 stores 1e-11.
void Math_SetEpsilon(double e);

// π in single precision, widened: degree conversions use exactly this value.
constexpr double kMathPi = 3.1415927410125732;
double DegToRad(double x);

// To the nearest integer, ties to even, through a 64-bit integer: NaN and values outside it give
// -9223372036854775808.
double Math_Round(double x);
// A single-precision result whose magnitude is below 0.00001 becomes exactly 0.
double Math_SnapTrig(double r);

// Distances, directions and lengths in single precision. Directions are degrees counter-clockwise
// on a screen whose y axis points down.
double Math_PointDistance(float x1, float y1, float x2, float y2);
double Math_PointDistance3d(float x1, float y1, float z1, float x2, float y2, float z2);
double Math_PointDirection(float x1, float y1, float x2, float y2);
// A length along a direction; a result within 0.0001 of a whole number (toward zero) becomes it.
double Math_LengthDirX(float length, float direction);
double Math_LengthDirY(float length, float direction);
// a - b folded into -180 .. 180 (180 itself gives -180).
double Math_AngleDifference(float a, float b);
double Math_DotProductNormalised(float x1, float y1, float x2, float y2);
double Math_DotProductNormalised3d(float x1, float y1, float z1, float x2, float y2, float z2);

// Barycentric test in single precision: the two edges through the first vertex count as inside,
// the edge between the second and third vertices as outside.
bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
// 1 inside, 0 outside (the corners are taken as given, not sorted).
int Math_PointInRectangle(float px, float py, float x1, float y1, float x2, float y2);
int Math_PointInCircle(float px, float py, float cx, float cy, float r);
// 0 apart, 1 the first wholly inside the second, 2 overlapping (touching counts).
int Math_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2);
// 1 all four corners inside, 2 some, 0 none (a triangle inside the rectangle gives 0).
int Math_RectangleInTriangle(float x1, float y1, float x2, float y2, float tx1, float ty1, float tx2, float ty2,
                             float tx3, float ty3);
// The rectangle with x1 <= x2 and y1 <= y2: 0 apart, 1 all corners inside, 2 overlapping.
int Math_RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r);

// Makes the result a copy of the value whose real is smallest (largest); ties keep the earliest;
// no values give real 0. `values` holds count bit copies that the result may share.
void Math_MinMaxOf(RValue* result, int count, const RValue* values, bool largest);
// The same over pointers, for compiled code that holds its values elsewhere.
void Math_Min(RValue* result, int count, RValue** values);
