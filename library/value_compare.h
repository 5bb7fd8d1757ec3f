// library/value_compare.h: what equal and less mean for script values, and the hash of a value used as a map key.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/rvalue.h"

// The tolerance every data-structure comparison passes; ds_set_precision sets it. Main thread writes.
extern double DsPrecision;
// Stores |x|.
void Ds_SetPrecision(double x);

// -1, 0 or 1; 0 means equal. Only the low 24 bits of the kind words count. Reals (and bools) compare
// within epsilon; a real against an int32 compares in single precision within epsilon; every pair
// with an int64, and int32 against int32 or bool, compares by value after truncating a real toward
// zero. Strings compare as unsigned bytes (a missing text equals ""); arrays and pointers are equal
// only when they are the same one. Any other pair is unequal: -1 when a is a real, otherwise 1.
int RValue_Compare(const RValue* a, const RValue* b, double epsilon);

// CRC-32 of the key's 8 payload bytes, of a string's text, or of the real an integer or bool
// converts to (so 1, int32 1, int64 1 and true hash alike); undefined and unset hash to 0.
// A text's record keeps its hash from the first ask (0 stands for not yet), so a text already
// hashed costs a load here.
uint32_t RValue_HashSlow(const RValue* key);
inline uint32_t RValue_Hash(const RValue* key) {
    if (key->Kind() == kKindString && key->str) {
        const uint32_t kept = std::atomic_ref<uint32_t>(key->str->keyHash).load(std::memory_order_relaxed);
        if (kept != 0) return kept;
    }
    return RValue_HashSlow(key);
}
