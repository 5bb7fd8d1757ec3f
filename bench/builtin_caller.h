// bench/builtin_caller.h: calling a built-in by id, as compiled code does, with the argument values
// the benchmarks pass.
#pragma once

#include <vector>

#include "core/builtin_registry.h"
#include "core/rvalue.h"

inline RValue Real(double d) {
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

inline RValue Text(const char* text) {
    RValue v;
    RValue_InitString(&v, text);
    return v;
}

// A built-in resolved once by name.
struct BuiltinCaller {
    int id = -1;
    explicit BuiltinCaller(const char* name) { Builtin_ResolveName(name, &id); }
    // Borrowed arguments; the caller frees the result.
    RValue operator()(std::vector<RValue*> argv) const {
        RValue result;
        RValue_SetUndefined(&result);
        Builtin_CallByIndex(nullptr, nullptr, &result, int(argv.size()), id, argv.data());
        return result;
    }
    // Arguments freed after the call; the result as a number, -1 when it is not one.
    double Num(std::vector<RValue> args) const {
        std::vector<RValue*> argv;
        for (RValue& a : args) argv.push_back(&a);
        RValue r = (*this)(argv);
        for (RValue& a : args) RValue_FreeIfNeeded(&a);
        const double d = r.Kind() == kKindNumber ? r.real : -1;
        RValue_FreeIfNeeded(&r);
        return d;
    }
};
