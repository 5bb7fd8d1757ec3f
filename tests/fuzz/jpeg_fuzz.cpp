// tests/fuzz/jpeg_fuzz.cpp: the JPEG decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/memory_manager.h"
#include "graphics/images/image_decode.h"

volatile uint32_t PixelSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t w = 0, h = 0;
    uint32_t* pixels = JPEG_Decode(data, size, &w, &h);
    uint32_t sum = 0;
    if (pixels) {
        for (int64_t i = 0; i < int64_t(w) * h; ++i) sum += pixels[i];
        MemoryManager_Free(pixels);
    }
    PixelSink = sum;  // every pixel is read: a buffer shorter than its size is caught
    return 0;
}
