// tests/fuzz/png_fuzz.cpp: the PNG size query and the scaled PNG load on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/runner_settings.h"
#include "graphics/images/image_decode.h"
#include "graphics/texture_scale.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RunnerHeadless = true;  // the decoder's failure lines would flood standard output
    return 0;
}

volatile uint32_t PixelSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t w = 0, h = 0;
    PNG_GetSize(data, size, &w, &h, true);
    TextureScaleDivisor = 2;
    const uint32_t* pixels = PNG_LoadScaled(data, size, &w, &h, true);
    uint32_t sum = 0;
    if (pixels) {
        for (int64_t i = 0; i < int64_t(w) * h; ++i) sum += pixels[i];
    }
    PNG_FreeDecoder();
    TextureScaleDivisor = 1;
    PixelSink = sum;  // every pixel is read: a buffer shorter than its size is caught
    return 0;
}
