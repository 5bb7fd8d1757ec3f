// core/argument_fetch.cpp: the argument fetchers' kind rules, type errors and scratch texts.
#include "core/argument_fetch.h"

#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/script_object_services.h"
#include "core/value_text.h"

namespace {

// Messages: built-in name, argument number (index + 1), the argument's kind name.
constexpr const char* kExpectInt32 = "%s argument %d incorrect type (%s) expecting a Number (VxGI32)";
constexpr const char* kExpectUInt32 = "%s argument %d incorrect type (%s) expecting a Number (VxGU32)";
constexpr const char* kExpectInt64 = "%s argument %d incorrect type (%s) expecting a Number";
constexpr const char* kExpectReal = "%s argument %d incorrect type (%s) expecting a Number (VxGR)";
constexpr const char* kExpectFloat = "%s argument %d incorrect type (%s) expecting a Number (VxGF)";
constexpr const char* kExpectBool = "%s argument %d incorrect type (%s) expecting a Number (VxGB)";
constexpr const char* kExpectPointer = "%s argument %d incorrect type (%s) expecting a Number or Pointer";
constexpr const char* kExpectString = "%s argument %d incorrect type (%s) expecting a String (VxGS)";

void ReportArgument(const char* format, const RValue* args, int index) {
    // Engine code also reads values through the fetchers, with no built-in running.
    const char* name = CurrentBuiltin ? CurrentBuiltin->name : "<unknown>";
    Error_Fatal(format, name, index + 1, RValue_KindName(&args[index]));
}

// An instance argument's id; any other kind is the fetcher's type error, and reads as `fallback`.
int64_t IdOrReport(const char* expect, const RValue* args, int index, int64_t fallback) {
    int32_t id;
    if (Value_InstanceId(&args[index], &id)) return id;
    ReportArgument(expect, args, index);
    return fallback;
}

// A string or object argument's script number value; false when it cannot have one. An instance
// has no primitive value: it reads as its id.
bool ScriptNumber(const RValue& value, double* out) {
    if (int32_t id; Value_InstanceId(&value, &id)) {
        *out = id;
        return true;
    }
    RValue number;
    if (JS_ToNumber(&number, &value) != kJsConverted) return false;
    *out = number.real;
    return true;
}

constexpr int kArgumentTextSlots = 64;
char* ArgumentTexts[kArgumentTextSlots] = {};
int NextArgumentText = 0;

// The oldest scratch text is freed and its slot takes the new one.
const char* NewArgumentText(const RValue* value) {
    char*& slot = ArgumentTexts[NextArgumentText];
    NextArgumentText = (NextArgumentText + 1) % kArgumentTextSlots;
    MemoryManager_Free(slot);
    constexpr size_t kStartBytes = 16;
    slot = static_cast<char*>(Code_Alloc(kStartBytes, __LINE__));
    slot[0] = '\0';
    char* pos = slot;
    size_t capacity = kStartBytes;
    RValue_FormatText(&pos, &slot, &capacity, value);
    return slot;
}

// The integer fetchers share one kind rule: reals (NaN and infinities read as 0) and the script
// number of a string or object go through fromReal; int32 and int64 through fromInteger.
template <typename T>
T FetchInteger(const RValue* args, int index, const char* expect, T (*fromReal)(double), T (*fromInteger)(int64_t)) {
    const RValue& v = args[index];
    double d;
    switch (v.Kind()) {
        case kKindNumber:
        case kKindBool: d = v.real; break;
        case kKindString:
        case kKindObject:
            if (!ScriptNumber(v, &d)) return 0;
            break;
        case kKindInt32: return fromInteger(v.v32);
        case kKindInt64: return fromInteger(v.v64);
        default: ReportArgument(expect, args, index); return 0;
    }
    return std::isfinite(d) ? fromReal(d) : 0;
}

}  // namespace

int32_t Argument_GetInt32Slow(const RValue* args, int index) {
    return FetchInteger<int32_t>(
        args, index, kExpectInt32, Real_TruncToInt32, [](int64_t i) { return int32_t(i); });
}

uint32_t Argument_GetUInt32(const RValue* args, int index) {
    return FetchInteger<uint32_t>(
        args, index, kExpectUInt32, [](double d) { return uint32_t(Real_TruncToInt64(d)); },
        [](int64_t i) { return uint32_t(i); });
}

int64_t Argument_GetInt64(const RValue* args, int index) {
    return FetchInteger<int64_t>(args, index, kExpectInt64, Real_TruncToInt64, [](int64_t i) { return i; });
}

double Argument_GetRealSlow(const RValue* args, int index) {
    const RValue& v = args[index];
    double d;
    switch (v.Kind()) {
        case kKindNumber:
        case kKindBool: return std::isfinite(v.real) ? v.real : 0.0;
        case kKindString:
        case kKindObject: return ScriptNumber(v, &d) ? d : 0.0;
        case kKindInt32: return double(v.v32);
        case kKindInt64: return double(v.v64);
        default: ReportArgument(kExpectReal, args, index); return 0.0;
    }
}

float Argument_GetFloat(const RValue* args, int index) {
    const RValue& v = args[index];
    switch (v.Kind()) {
        case kKindNumber:
        case kKindBool: return std::isfinite(v.real) ? float(v.real) : 0.0f;
        case kKindInt32: return float(v.v32);
        case kKindInt64: return float(v.v64);
        default: return float(IdOrReport(kExpectFloat, args, index, 0));
    }
}

bool Argument_GetBool(const RValue* args, int index) {
    const RValue& v = args[index];
    switch (v.Kind()) {
        case kKindNumber: return v.real > 0.5;
        case kKindBool: return v.real != 0.0;
        case kKindInt32: return v.v32 > 0;
        case kKindInt64: return v.v64 > 0;
        default: return IdOrReport(kExpectBool, args, index, 0) > 0;
    }
}

intptr_t Argument_GetPointer(const RValue* args, int index) {
    const RValue& v = args[index];
    switch (v.Kind()) {
        case kKindNumber: return intptr_t(Real_TruncToInt64(v.real));
        case kKindInt32: return v.v32;
        case kKindInt64: return intptr_t(v.v64);
        case kKindPtr: return reinterpret_cast<intptr_t>(v.ptr);
        default: return intptr_t(IdOrReport(kExpectPointer, args, index, -1));
    }
}

const char* Argument_GetString(const RValue* args, int index) {
    const RValue& v = args[index];
    switch (v.Kind()) {
        case kKindString: return RValue_StringText(&v);
        case kKindNumber:
        case kKindBool:
        case kKindObject:
        case kKindInt32:
        case kKindInt64: return NewArgumentText(&v);
        default: ReportArgument(kExpectString, args, index); return nullptr;
    }
}
