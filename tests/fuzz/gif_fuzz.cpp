// tests/fuzz/gif_fuzz.cpp: the GIF decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/memory_manager.h"
#include "graphics/images/image_decode.h"

volatile uint32_t PixelSink;

// Logical screens above this many pixels only cost a large zero-filled picture per run; the size limit
// itself is covered by the unit tests.
constexpr int64_t kMaxScreenPixels = int64_t(1) << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 10 && int64_t(data[6] | data[7] << 8) * (data[8] | data[9] << 8) > kMaxScreenPixels) return 0;
    int32_t w = 0, h = 0;
    uint32_t* pixels = GIF_Decode(data, size, &w, &h);
    uint32_t sum = 0;
    if (pixels) {
        for (int64_t i = 0; i < int64_t(w) * h; ++i) sum += pixels[i];
        MemoryManager_Free(pixels);
    }
    PixelSink = sum;  // every pixel is read: a buffer shorter than its size is caught
    return 0;
}
