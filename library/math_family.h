// library/math_family.h: the built-in family that RegisterMathFunctions registers, and the routines its
// table takes from the type, array and random modules.
#pragma once

#include "core/builtin_registry.h"

// The whole family in its fixed order (types and arrays, random numbers, math, strings, vectors).
void RegisterMathFunctions();
// The containment tests, which the instance family registers among its own built-ins.
// The containment tests, registered by the game family.
void F_PointInRectangle(RValue*, CInstance*, CInstance*, int, RValue*);
// Every F_ routine declared in this header has this same parameter list and a void return, so one
// function-pointer type can hold any of them. Changing a single routine's list would take it out
// of that shape.
void F_PointInTriangle(RValue*, CInstance*, CInstance*, int, RValue*);
void F_PointInCircle(RValue*, CInstance*, CInstance*, int, RValue*);
// With a void return, an outcome can leave a routine only through one of the pointers or through
// state kept elsewhere.
void F_RectangleInRectangle(RValue*, CInstance*, CInstance*, int, RValue*);
void F_RectangleInTriangle(RValue*, CInstance*, CInstance*, int, RValue*);
void F_RectangleInCircle(RValue*, CInstance*, CInstance*, int, RValue*);

// library/type_array_builtins.cpp
void F_IsBool(RValue*, CInstance*, CInstance*, int, RValue*);
// C++ tells functions apart by parameter types. If a definition's list differs from the one
// declared here, it compiles as a separate overload and the mismatch appears only at link time, so
// both places must change together.
void F_IsReal(RValue*, CInstance*, CInstance*, int, RValue*);
void F_IsString(RValue*, CInstance*, CInstance*, int, RValue*);
void F_IsArray(RValue*, CInstance*, CInstance*, int, RValue*);
void F_IsUndefined(RValue*, CInstance*, CInstance*, int, RValue*);
void F_IsInt32(RValue*, CInstance*, CInstance*, int, RValue*);
void F_IsInt64(RValue*, CInstance*, CInstance*, int, RValue*);
void F_IsPtr(RValue*, CInstance*, CInstance*, int, RValue*);
void F_IsVec3(RValue*, CInstance*, CInstance*, int, RValue*);
void F_IsVec4(RValue*, CInstance*, CInstance*, int, RValue*);
void F_IsMatrix(RValue*, CInstance*, CInstance*, int, RValue*);
void F_TypeOf(RValue*, CInstance*, CInstance*, int, RValue*);
// The last RValue pointer carries no length. A routine that walks it must take its bound from the
// int or from a number it fixes itself.
void F_ArrayLength1d(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ArrayLength2d(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ArrayHeight2d(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ArrayGet(RValue*, CInstance*, CInstance*, int, RValue*);
// Neither RValue pointer is const, so the declaration gives a caller no promise that the values
// behind them stay unchanged.
void F_ArraySet(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ArraySetPre(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ArraySetPost(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ArrayGet2D(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ArraySet2D(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ArraySet2DPre(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ArraySet2DPost(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ArrayEquals(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ArrayCreate(RValue*, CInstance*, CInstance*, int, RValue*);
void F_ArrayCopy(RValue*, CInstance*, CInstance*, int, RValue*);

// library/random_builtins.cpp
void F_Random(RValue*, CInstance*, CInstance*, int, RValue*);
// No parameter of these routines has a type of its own for generator state, so anything that must
// last from one call to the next has to be held outside the list.
void F_RandomRange(RValue*, CInstance*, CInstance*, int, RValue*);
void F_IRandom(RValue*, CInstance*, CInstance*, int, RValue*);
void F_IRandomRange(RValue*, CInstance*, CInstance*, int, RValue*);
void F_RandomUseOldVersion(RValue*, CInstance*, CInstance*, int, RValue*);
void F_RandomSetSeed(RValue*, CInstance*, CInstance*, int, RValue*);
void F_RandomGetSeed(RValue*, CInstance*, CInstance*, int, RValue*);
void F_Randomize(RValue*, CInstance*, CInstance*, int, RValue*);
// The same fixed list serves any number of values, because the int and the pointer are passed
// separately. No C++ variadic arguments are involved.
void F_Choose(RValue*, CInstance*, CInstance*, int, RValue*);

// library/string_builtins.cpp
void F_Real(RValue*, CInstance*, CInstance*, int, RValue*);
// These names have external linkage in the global namespace. A second non-inline definition with
// the same name and parameters elsewhere in the program would clash at link time.
void F_Bool(RValue*, CInstance*, CInstance*, int, RValue*);
void F_String(RValue*, CInstance*, CInstance*, int, RValue*);
void F_Int64(RValue*, CInstance*, CInstance*, int, RValue*);
void F_Ptr(RValue*, CInstance*, CInstance*, int, RValue*);
// There is no character pointer or std::string in the list, so text passed as an argument has to
// travel inside an RValue.
void F_StringFormat(RValue*, CInstance*, CInstance*, int, RValue*);
void F_Chr(RValue*, CInstance*, CInstance*, int, RValue*);
void F_AnsiChar(RValue*, CInstance*, CInstance*, int, RValue*);
void F_Ord(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringLength(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringPos(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringCopy(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringCharAt(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringOrdAt(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringByteLength(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringByteAt(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringSetByteAt(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringDelete(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringInsert(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringLower(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringUpper(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringRepeat(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringLetters(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringDigits(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringLettersDigits(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringReplace(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringReplaceAll(RValue*, CInstance*, CInstance*, int, RValue*);
void F_StringCount(RValue*, CInstance*, CInstance*, int, RValue*);
// A declaration only makes the name visible to files that include this header. It does not
// register the routine.
void F_StringHashToNewline(RValue*, CInstance*, CInstance*, int, RValue*);
