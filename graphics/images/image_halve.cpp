// graphics/images/image_halve.cpp: the 2 x 2 box-filter reduction behind texture scaling.
#include <algorithm>

#include "graphics/images/image_decode.h"

void Image_HalveBox2x2(int32_t dstWidth, int32_t dstHeight, uint32_t* dst, int32_t srcWidth, int32_t srcHeight,
                       const uint32_t* src) {
    if (dstHeight <= 0 || dstWidth <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
    // 16.16 fixed-point steps, in 64 bits: wide images overflow 32.
    const int64_t stepX = (int64_t(srcWidth) << 16) / dstWidth;
    const int64_t stepY = (int64_t(srcHeight) << 16) / dstHeight;
    // Destination pixel k is written after every source pixel before 2k was read, so dst may be src.
    uint32_t* out = dst;
    for (int32_t y = 0; y < dstHeight; ++y) {
        const int64_t sy = std::min<int64_t>((y * stepY) >> 16, srcHeight - 1);
        const int64_t sy1 = std::min<int64_t>(sy + 1, srcHeight - 1);
        const uint32_t* row0 = src + sy * srcWidth;
        const uint32_t* row1 = src + sy1 * srcWidth;
        for (int32_t x = 0; x < dstWidth; ++x) {
            const int64_t sx = std::min<int64_t>((x * stepX) >> 16, srcWidth - 1);
            const int64_t sx1 = std::min<int64_t>(sx + 1, srcWidth - 1);
            const uint32_t a = row0[sx], b = row0[sx1], c = row1[sx], d = row1[sx1];
            uint32_t mixed = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) +
                                     ((d >> shift) & 0xFF);
                mixed |= (sum / 4) << shift;
            }
            *out++ = mixed;
        }
    }
}
