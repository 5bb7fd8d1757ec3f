// core/value_convert.cpp: the kinds other than a number: texts, arrays, integers, pointers, errors.
#include "core/value_convert.h"

#include <cstdlib>

#include "core/error_report.h"
#include "core/object_base.h"
#include "core/shared_array.h"

namespace {

// Which conversion is reporting: indexes kConvertName, the word its messages start with.
enum ConvertTarget : int { kToReal, kToPointer, kToInt64, kToInt32, kToBool };
constexpr const char* kConvertName[] = {"REAL", "PTR", "I64", "I32", "bool"};

// An array whose element [0, 0] leads back into itself would be followed (and cloned) for ever;
// past this depth the value is refused as an array.
constexpr int kMaxArrayNesting = 256;

void ReportKind(const RValue* value, ConvertTarget target) {
    if (value->Kind() == kKindUnset) {
        Error_Fatal("%s argument is unset", kConvertName[target]);
    } else {
        Error_Fatal("%s argument incorrect type %d", kConvertName[target], int(value->Kind()));
    }
}

// An instance reads as its id; any other kind is reported and reads as 0.
int64_t IdOrReport(const RValue* value, ConvertTarget target) {
    int32_t id;
    if (Value_InstanceId(value, &id)) return id;
    ReportKind(value, target);
    return 0;
}

// Element [0, 0] of nested arrays down to the first value that is not an array; null once reported.
RValue* FollowArrays(RValue* value, ConvertTarget target) {
    for (int depth = 0; value->Kind() == kKindArray; ++depth) {
        if (depth == kMaxArrayNesting) {
            Error_Fatal("%s argument incorrect type %d", kConvertName[target], int(kKindArray));
            return nullptr;
        }
        value = RValue_ArrayElementForWrite(value, 0);
    }
    return value;
}

int64_t TextToInt64(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

// A 32-bit reading saturates at the int32 limits, as a 32-bit strtol does.
int32_t TextToInt32(const char* text) {
    int64_t v = TextToInt64(text);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

intptr_t TextToPointer(const char* text) {
    return text ? intptr_t(std::strtoull(text, nullptr, 16)) : 0;
}

}  // namespace

double Text_ToReal(const char* text) { return text ? std::strtod(text, nullptr) : 0.0; }

bool Value_InstanceId(const RValue* value, int32_t* id) {
    return value->Kind() == kKindObject && value->obj && value->obj->InstanceId(id);
}

double RValue_ToRealSlow(RValue* value) {
    switch (value->Kind()) {
        case kKindNumber:
        case kKindBool: return value->real;
        case kKindString: return Text_ToReal(RValue_StringText(value));
        case kKindArray: {
            RValue* element = FollowArrays(value, kToReal);
            return element ? RValue_ToRealSlow(element) : 0.0;
        }
        case kKindUndefined: return 0.0;
        case kKindInt32: return double(value->v32);
        case kKindInt64: return double(value->v64);
        default: return IdOrReport(value, kToReal);
    }
}

intptr_t RValue_ToPointer(RValue* value) {
    switch (value->Kind()) {
        case kKindNumber:
        case kKindBool: return intptr_t(Real_TruncToInt64(value->real));
        case kKindString: return TextToPointer(RValue_StringText(value));
        case kKindArray: {
            RValue* element = FollowArrays(value, kToPointer);
            return element ? RValue_ToPointer(element) : 0;
        }
        case kKindPtr: return reinterpret_cast<intptr_t>(value->ptr);
        case kKindUndefined: return 0;
        case kKindObject: return reinterpret_cast<intptr_t>(value->obj);
        case kKindInt32: return value->v32;
        case kKindInt64: return intptr_t(value->v64);
        default: ReportKind(value, kToPointer); return 0;
    }
}

int64_t RValue_ToInt64Slow(RValue* value) {
    switch (value->Kind()) {
        case kKindNumber:
        case kKindBool: return Real_TruncToInt64(value->real);
        case kKindString: return TextToInt64(RValue_StringText(value));
        case kKindArray: {
            RValue* element = FollowArrays(value, kToInt64);
            return element ? RValue_ToInt64Slow(element) : 0;
        }
        case kKindPtr: return int64_t(reinterpret_cast<intptr_t>(value->ptr));
        case kKindUndefined: return 0;
        case kKindInt32: return value->v32;
        case kKindInt64: return value->v64;
        default: return IdOrReport(value, kToInt64);
    }
}

int32_t RValue_ToInt32Slow(RValue* value) {
    switch (value->Kind()) {
        case kKindNumber:
        case kKindBool: return Real_TruncToInt32(value->real);
        case kKindString: return TextToInt32(RValue_StringText(value));
        case kKindArray: {
            RValue* element = FollowArrays(value, kToInt32);
            return element ? RValue_ToInt32Slow(element) : 0;
        }
        case kKindPtr: return int32_t(reinterpret_cast<intptr_t>(value->ptr));
        case kKindUndefined: return 0;
        case kKindInt32: return value->v32;
        case kKindInt64: return int32_t(value->v64);
        default: return int32_t(IdOrReport(value, kToInt32));
    }
}

bool RValue_ToBoolSlow(RValue* value) {
    switch (value->Kind()) {
        case kKindNumber:
        case kKindBool: return value->real > 0.5;
        case kKindString: return Text_ToReal(RValue_StringText(value)) > 0.5;
        case kKindArray: {
            RValue* element = FollowArrays(value, kToBool);
            return element ? RValue_ToBoolSlow(element) : false;
        }
        // The whole pointer: the low half of a valid 64-bit address may read as negative.
        case kKindPtr: return reinterpret_cast<intptr_t>(value->ptr) > 0;
        case kKindUndefined: return false;
        case kKindInt32: return value->v32 > 0;
        case kKindInt64: return value->v64 > 0;
        default: return IdOrReport(value, kToBool) > 0;
    }
}
