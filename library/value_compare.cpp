// library/value_compare.cpp: the comparison table of kind pairs and the map-key hash.
#include "library/value_compare.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "core/value_convert.h"
#include "library/crc32.h"

double DsPrecision = 1e-08;

namespace {

template <typename T>
int SignOfOrder(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int WithinEpsilon(double d, double epsilon) {
    if (std::fabs(d) <= epsilon) return 0;
    return d < 0 ? -1 : 1;  // a NaN difference is unequal, and not less
}

bool IsRealOrBool(uint32_t kind) { return kind == kKindNumber || kind == kKindBool; }

// An integer or bool operand as a 64-bit value; reals and bools truncate toward zero.
int64_t AsInt64(const RValue* v) {
    switch (v->Kind()) {
        case kKindInt32: return v->v32;
        case kKindInt64: return v->v64;
        default: return Real_TruncToInt64(v->real);
    }
}

bool IsIntegerPair(uint32_t ka, uint32_t kb) {
    // Any pair with an int64; int32 with int32 or bool (in either order).
    if (ka == kKindInt64) return IsRealOrBool(kb) || kb == kKindInt32 || kb == kKindInt64;
    if (kb == kKindInt64) return IsRealOrBool(ka) || ka == kKindInt32;
    if (ka == kKindInt32) return kb == kKindInt32 || kb == kKindBool;
    return ka == kKindBool && kb == kKindInt32;
}

int CompareStrings(const RValue* a, const RValue* b) {
    if (!a->str || !b->str) return 1;
    if (a->str == b->str) return 0;  // one record: the same text, or both without one
    const char* x = a->str->text;
    const char* y = b->str->text;
    if (!x || !y) {
        const char* other = x ? x : y;
        return (!other || *other == 0) ? 0 : 1;
    }
    const int c = std::strcmp(x, y);  // compares as unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

void Ds_SetPrecision(double x) { DsPrecision = std::fabs(x); }

int RValue_Compare(const RValue* a, const RValue* b, double epsilon) {
    const uint32_t ka = a->Kind(), kb = b->Kind();
    if (IsRealOrBool(ka) && IsRealOrBool(kb)) return WithinEpsilon(a->real - b->real, epsilon);
    if ((ka == kKindNumber && kb == kKindInt32) || (ka == kKindInt32 && kb == kKindNumber)) {
        const float x = ka == kKindNumber ? float(a->real) : float(a->v32);
        const float y = kb == kKindNumber ? float(b->real) : float(b->v32);
        return WithinEpsilon(double(float(x - y)), epsilon);
    }
    // By value rather than by the sign of a difference, which could wrap for extreme operands.
    if (IsIntegerPair(ka, kb)) {
        if (ka == kKindBool && kb == kKindInt32) return SignOfOrder<int64_t>(Real_TruncToInt32(a->real), b->v32);
        if (ka == kKindInt32 && kb == kKindBool) return SignOfOrder<int64_t>(a->v32, Real_TruncToInt32(b->real));
        return SignOfOrder(AsInt64(a), AsInt64(b));
    }
    if (ka == kb) {
        switch (ka) {
            case kKindString: return CompareStrings(a, b);
            case kKindArray: return (a->arr && a->arr == b->arr) ? 0 : 1;
            case kKindPtr: return SignOfOrder(reinterpret_cast<uintptr_t>(a->ptr), reinterpret_cast<uintptr_t>(b->ptr));
            case kKindUndefined: return 0;
            default: break;
        }
    }
    return ka == kKindNumber ? -1 : 1;
}

uint32_t RValue_HashSlow(const RValue* key) {
    switch (key->Kind()) {
        case kKindNumber:
        case kKindArray:
        case kKindPtr:
        case kKindVec3:
        case kKindObject:
        case kKindVec4:
        case kKindVec44:
        case kKindAccessor:
            return Crc32_Bytes(&key->v64, 8);
        case kKindString: {
            // A text never changes once made, so its record keeps the hash from the first ask
            // (0 stands for not yet; a text that hashes to 0 is hashed each time).
            SharedString* s = key->str;
            if (!s) return Crc32_String(nullptr);
            std::atomic_ref<uint32_t> kept(s->keyHash);
            uint32_t h = kept.load(std::memory_order_relaxed);
            if (h == 0) {
                h = Crc32_String(s->text);
                kept.store(h, std::memory_order_relaxed);
            }
            return h;
        }
        case kKindUndefined:
        case kKindUnset:
            return 0;
        default: {
            // int32, int64 and bool hash as the real they convert to; null and iterator are reported
            // by the conversion and hash as 0.0.
            RValue copy = *key;
            const double real = RValue_ToReal(&copy);
            return Crc32_Bytes(&real, 8);
        }
    }
}
