// core/value_text.cpp: formatting values as text, with visit stamps that cut cyclic arrays and objects.
#include "core/value_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/script_object_services.h"
#include "core/value_convert.h"

namespace {

// Every formatted value, at any depth, takes the next count; a container whose stamp is not below
// the threshold was already printed in this pass and is cut.
uint32_t VisitCounter = 0;
uint32_t VisitThreshold = 0;
int32_t Depth = 0;

// The arrays and objects being formatted further up, innermost first: a value that encloses itself
// is cut even where the threshold lets repeated containers print again.
struct Enclosing {
    const void* container;
    const Enclosing* outer;
};
const Enclosing* EnclosingHead = nullptr;

// Deeper nesting prints as a cut container, so a deeply nested array cannot exhaust the stack;
// the cut is reported once the outermost value's text is done.
constexpr int32_t kMaxTextDepth = 512;
bool CutTooDeep = false;

bool IsEnclosing(const void* container) {
    for (const Enclosing* e = EnclosingHead; e; e = e->outer)
        if (e->container == container) return true;
    return false;
}

struct TextBuffer {
    char** pos;
    char** start;
    size_t* capacity;
    void Append(const char* text) { ValueText_Append(pos, start, capacity, text); }
};

// The digits "%" PRId64 prints, written by hand: string() of a counter is the common text, and the
// formatted print costs ten times the digits.
size_t IntegerText(int64_t v, char* out) {
    char digits[20];
    size_t n = 0;
    uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    do {
        digits[n++] = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    size_t k = 0;
    if (v < 0) out[k++] = '-';
    while (n > 0) out[k++] = digits[--n];
    out[k] = '\0';
    return k;
}

void AppendNumber(TextBuffer& out, double d) {
    char text[kValueNumberTextBytes];
    ValueText_Number(d, text);
    out.Append(text);
}

void FormatValue(TextBuffer& out, const RValue* value);

void FormatArray(TextBuffer& out, SharedArray* array) {
    out.Append("{ ");
    if (Depth > kMaxTextDepth) CutTooDeep = true;
    if (!array || array->visitStamp >= VisitThreshold || IsEnclosing(array) || Depth > kMaxTextDepth) {
        out.Append(" }");
        return;
    }
    array->visitStamp = VisitCounter;
    // Held while its elements print: an object's toString may run script code that drops it.
    RValue hold;
    hold.kind = kKindArray;
    hold.flags = 0;
    hold.arr = array;
    ++array->refCount;
    Enclosing self{array, EnclosingHead};
    EnclosingHead = &self;
    // Row and element counts are re-read each step for the same reason.
    for (int32_t r = 0; r < array->rowCount; ++r) {
        out.Append("{ ");
        for (int32_t c = 0; c < array->rows[r].length; ++c) {
            if (c > 0) {
                out.Append(",");
                VisitThreshold = VisitCounter;
            }
            FormatValue(out, &array->rows[r].elements[c]);
        }
        out.Append(" }, ");
    }
    EnclosingHead = self.outer;
    RValue_Free(&hold);
    out.Append(" }");
}

void FormatObject(TextBuffer& out, VxObjectBase* object) {
    if (!object) {
        out.Append("null");
        return;
    }
    if (Depth > kMaxTextDepth) CutTooDeep = true;
    if (JS_GetVisitStamp(object) >= VisitThreshold || IsEnclosing(object) || Depth > kMaxTextDepth) return;
    JS_SetVisitStamp(object, VisitCounter);
    Enclosing self{object, EnclosingHead};
    EnclosingHead = &self;
    RValue method;
    JS_GetProperty(object, &method, "toString");
    if (JS_IsCallable(&method)) {
        RValue result;
        RValue_SetUndefined(&result);
        JS_CallFunctionValue(object, &result, &method, 0, nullptr);
        if (const char* text = RValue_StringText(&result)) out.Append(text);
        RValue_FreeIfNeeded(&result);
    }
    // The method is the property's own cell, borrowed: a string there stays the object's.
    EnclosingHead = self.outer;
}

void FormatValue(TextBuffer& out, const RValue* value) {
    ++VisitCounter;
    if (Depth == 0) VisitThreshold = VisitCounter;
    ++Depth;
    char text[32];
    switch (value->Kind()) {
        case kKindNumber: AppendNumber(out, value->real); break;
        case kKindString: out.Append(RValue_StringText(value)); break;
        case kKindArray: FormatArray(out, value->arr); break;
        case kKindPtr:
            std::snprintf(text, sizeof text, "%p", value->ptr);
            out.Append(text);
            break;
        case kKindUndefined: out.Append("undefined"); break;
        case kKindObject: FormatObject(out, value->obj); break;
        case kKindInt32:
            IntegerText(value->v32, text);
            out.Append(text);
            break;
        case kKindInt64:
            IntegerText(value->v64, text);
            out.Append(text);
            break;
        case kKindBool: out.Append(value->real == 0.0 ? "0" : "1"); break;
        case kKindUnset: Error_Fatal("STRING argument is unset"); break;
        default: break;  // vec3, vec4, vec44, accessor, null and iterator have no text
    }
    --Depth;
    if (Depth == 0 && CutTooDeep) {
        CutTooDeep = false;
        Error_BuildReport("Value text :: values nested deeper than 512 levels are cut", 0);
    }
}

}  // namespace

void ValueText_Append(char** writePos, char** bufferStart, size_t* capacity, const char* text) {
    if (!text) return;
    size_t used = *bufferStart ? size_t(*writePos - *bufferStart) : 0;
    size_t length = std::strlen(text);
    size_t needed = used + length + 1;
    if (needed > *capacity) {
        size_t grown = *capacity * 2;
        if (grown < needed + 1) grown = needed + 1;
        *bufferStart = static_cast<char*>(Code_Realloc(*bufferStart, grown, __LINE__));
        *capacity = grown;
    }
    std::memcpy(*bufferStart + used, text, length + 1);
    *writePos = *bufferStart + used + length;
}

size_t ValueText_Number(double d, char* out) {
    if (std::isnan(d)) {
        std::memcpy(out, "NaN", 4);
        return 3;
    }
    const int64_t whole = Real_TruncToInt64(d);
    if (double(whole) == d) return IntegerText(whole, out);
    const int n = std::snprintf(out, kValueNumberTextBytes, "%.2f", d);
    return n > 0 ? size_t(n) : 0;
}

void RValue_FormatText(char** writePos, char** bufferStart, size_t* capacity, const RValue* value) {
    TextBuffer out{writePos, bufferStart, capacity};
    FormatValue(out, value);
}

char* RValue_ToNewStringEx(const RValue* value, size_t startSize, char** result) {
    if (startSize == 0) startSize = 1;
    auto* start = static_cast<char*>(Code_Alloc(startSize, __LINE__));
    start[0] = '\0';
    char* pos = start;
    size_t capacity = startSize;
    RValue_FormatText(&pos, &start, &capacity, value);
    // Blocks never shrink, so this keeps the block; it states the text's extent.
    start = static_cast<char*>(Code_Realloc(start, size_t(pos - start) + 1, __LINE__));
    *result = start;
    return start;
}
