// tests/world/instance_value_numbers_test.cpp: an object value holding an instance read as a number by every argument fetcher and value conversion.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/argument_fetch.h"
#include "core/shared_array.h"
#include "core/value_convert.h"
#include "tests/core/fatal_capture.h"
#include "world/instance.h"

namespace {

class InstanceValueNumbers : public FatalCapture {};

void HoldObject(RValue* v, VxObjectBase* object) {
    v->v64 = 0;
    v->flags = 0;
    v->obj = object;
    v->kind = kKindObject;
}

// Every way engine code and built-ins take a number, each read from args[1]. Only the conversions
// follow an array to its element [0, 0].
const struct Reader {
    const char* name;
    bool followsArrays;
    bool truth;  // gives 1 or 0
    std::function<double(RValue* args)> read;
} kReaders[] = {
    {"Argument_GetInt32", false, false, [](RValue* a) { return double(Argument_GetInt32(a, 1)); }},
    {"Argument_GetUInt32", false, false, [](RValue* a) { return double(Argument_GetUInt32(a, 1)); }},
    {"Argument_GetInt64", false, false, [](RValue* a) { return double(Argument_GetInt64(a, 1)); }},
    {"Argument_GetReal", false, false, [](RValue* a) { return Argument_GetReal(a, 1); }},
    {"Argument_GetFloat", false, false, [](RValue* a) { return double(Argument_GetFloat(a, 1)); }},
    {"Argument_GetPointer", false, false, [](RValue* a) { return double(Argument_GetPointer(a, 1)); }},
    {"Argument_GetBool", false, true, [](RValue* a) { return Argument_GetBool(a, 1) ? 1.0 : 0.0; }},
    {"RValue_ToReal", true, false, [](RValue* a) { return RValue_ToReal(&a[1]); }},
    {"RValue_ToInt32", true, false, [](RValue* a) { return double(RValue_ToInt32(&a[1])); }},
    {"RValue_ToInt64", true, false, [](RValue* a) { return double(RValue_ToInt64(&a[1])); }},
    {"RValue_ToBool", true, true, [](RValue* a) { return RValue_ToBool(&a[1]) ? 1.0 : 0.0; }},
};

// A live instance, one that was destroyed (its old id) and an array whose element [0, 0] holds one.
TEST_F(InstanceValueNumbers, AnInstanceReadsAsItsIdWhereverANumberIsTaken) {
    CInstance live(0, 0, 100007, 0);
    CInstance destroyed(0, 0, 100008, 0);
    destroyed.Retire();
    for (CInstance* instance : {&live, &destroyed}) {
        for (bool inArray : {false, true}) {
            for (const Reader& reader : kReaders) {
                if (inArray && !reader.followsArrays) continue;
                SCOPED_TRACE(std::string(reader.name) + (inArray ? " of an array" : "") + " of " +
                             std::to_string(instance->id));
                RValue args[2];
                RValue_SetReal(&args[0], 0);
                HoldObject(&args[1], instance);
                if (inArray) {
                    RValue held = args[1];
                    RValue_SetUndefined(&args[1]);
                    RValue_SetIndexed(&args[1], &held, 0);
                }
                EXPECT_EQ(reader.read(args), reader.truth ? 1.0 : double(instance->id));
                EXPECT_EQ(TakeFatal(), "");
                RValue_FreeIfNeeded(&args[1]);
            }
        }
    }
}

}  // namespace
