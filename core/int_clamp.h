// core/int_clamp.h: sums of script-given 32-bit integers that stay in range instead of overflowing.
#pragma once

#include <algorithm>
#include <cstdint>

// The sum, held at the nearest end of the 32-bit range when it would leave it.
inline int32_t Int32_ClampedSum(int64_t a, int64_t b) {
    return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}
