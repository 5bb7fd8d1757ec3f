// tests/core/builtin_call.h: calling a built-in by name, as compiled code does through its id, or by its routine.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/builtin_registry.h"
#include "core/rvalue.h"

namespace builtin_test {

inline RValue Real(double d) {
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

// Borrowed by the call; the test frees it.
inline RValue Text(const char* text) {
    RValue v;
    RValue_InitString(&v, text);
    return v;
}

// The caller frees the result; the arguments are borrowed.
inline RValue Call(const char* name, std::vector<RValue> args = {}) {
    int id = -1;
    EXPECT_TRUE(Builtin_ResolveName(name, &id)) << name;
    std::vector<RValue*> argv;
    for (RValue& a : args) argv.push_back(&a);
    RValue result;
    RValue_SetUndefined(&result);
    Builtin_CallByIndex(nullptr, nullptr, &result, int(argv.size()), id, argv.data());
    return result;
}

// The result, which must be a number.
inline double CallReal(const char* name, std::vector<RValue> args = {}) {
    RValue r = Call(name, std::move(args));
    EXPECT_EQ(r.Kind(), kKindNumber) << name;
    const double d = r.real;
    RValue_FreeIfNeeded(&r);
    return d;
}

// The same for a routine that is called directly, not through the registry.
inline RValue Call(BuiltinRoutine routine, std::vector<RValue> args = {}) {
    RValue result;
    RValue_SetUndefined(&result);
    routine(&result, nullptr, nullptr, int(args.size()), args.data());
    return result;
}

inline double CallReal(BuiltinRoutine routine, std::vector<RValue> args = {}) {
    RValue r = Call(routine, std::move(args));
    EXPECT_EQ(r.Kind(), kKindNumber);
    const double d = r.real;
    RValue_FreeIfNeeded(&r);
    return d;
}

// The registered routine called straight, into a result the test set to `prepared`: the result keeps
// that value unless the routine writes it. The caller frees the result.
inline RValue CallPrepared(const char* name, double prepared, std::vector<RValue> args) {
    int id = -1;
    EXPECT_TRUE(Builtin_ResolveName(name, &id)) << name;
    const char* registered = nullptr;
    BuiltinRoutine routine = nullptr;
    int argc = 0, flag = 0;
    Builtin_GetInfo(id, &registered, &routine, &argc, &flag);
    RValue result;
    RValue_SetReal(&result, prepared);
    if (routine) routine(&result, nullptr, nullptr, int(args.size()), args.data());
    return result;
}

// A routine called with numbers for its arguments, the instance as self and other; the caller frees
// the result.
inline RValue CallWithNumbers(BuiltinRoutine routine, const std::vector<double>& numbers, CInstance* self = nullptr) {
    std::vector<RValue> args(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) RValue_SetReal(&args[i], numbers[i]);
    RValue result;
    RValue_SetUndefined(&result);
    routine(&result, self, self, int(args.size()), args.data());
    return result;
}

}  // namespace builtin_test
