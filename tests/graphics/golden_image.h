// tests/graphics/golden_image.h: comparing a rendered square with a committed image under tests/graphics/golden;
// ENGINE_UPDATE_GOLDEN=1 rewrites the image from what was rendered.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/images/image_decode.h"
#include "host/gpu/gpu_device.h"
#include "tests/fixtures/image_fixtures.h"
#include "tests/host/gl_fixture.h"

inline std::vector<uint32_t> GoldenImage_ReadBackBuffer(int size) {
    // The pixels start as 0, and a failed read is reported without stopping the caller. The row
    // pitch passed below is in bytes, 4 for each pixel.
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    EXPECT_TRUE(ActiveGpuDevice->ReadSurface(ActiveGpuDevice->GetBackBuffer(), 0, 0, size, size, pixels.data(), size * 4));
    return pixels;
}

// `exact` marks pixels that must match exactly; the rest may differ by 2 per channel.
inline void GoldenImage_Compare(const char* name, int size, const std::vector<uint32_t>& pixels,
                                const std::vector<bool>& exact) {
    std::string path = std::string(ENGINE_TESTS_DIR) + "/graphics/golden/" + name;
    // After rewriting the image the function carries on, so the new file is read back and compared
    // as well.
    if (const char* update = std::getenv("ENGINE_UPDATE_GOLDEN"); update && *update == '1') {
        PngFixture png;
        png.width = png.height = size;
        png.colourType = 6;  // RGBA
        // The shifts turn 0xAARRGGBB into the bytes red, green, blue, alpha: 0xFF102030 becomes 10
        // 20 30 FF.
        for (uint32_t p : pixels)
            for (int shift : {16, 8, 0, 24}) png.rows.push_back(uint8_t(p >> shift));
        const Bytes file = Fixture_Png(png);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is opened for reading.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path;
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    PNG_FreeDecoder();
    const uint32_t* expected = PNG_LoadScaled(file.data(), file.size(), &w, &h, false);
    ASSERT_NE(expected, nullptr);
    // Both sizes must match before the loop, which indexes the decoded pixels by `size`.
    ASSERT_EQ(w, size);
    ASSERT_EQ(h, size);
    int failures = 0;
    // Stops after 8 differing pixels to keep the report short.
    for (int i = 0; i < size * size && failures < 8; ++i) {
        const auto result = PixelNear(pixels[size_t(i)], expected[i], exact[size_t(i)] ? 0 : 2);
        if (!result) {
            ADD_FAILURE() << name << " at (" << i % size << ", " << i / size << "): " << result.message();
            ++failures;
        }
    }
    // Comes last because `expected` points into the decoder's memory.
    PNG_FreeDecoder();
}
