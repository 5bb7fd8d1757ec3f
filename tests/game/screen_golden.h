// tests/game/screen_golden.h: a whole screen compared, at low resolution, with a committed image under
// tests/game/golden; ENGINE_UPDATE_GOLDEN=1 rewrites the image from what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/images/image_decode.h"
#include "tests/fixtures/image_fixtures.h"

namespace play_test {

// Box averages of the screen's RGBA rows (top first) over `factor` x `factor` squares.
inline std::vector<uint8_t> ScreenGolden_Shrink(const std::vector<uint8_t>& rgba, int width, int height, int factor,
                                                int* outWidth, int* outHeight) {
    *outWidth = width / factor;
    *outHeight = height / factor;
    // Whole squares only: the divisions above drop a remainder at the right and bottom, so a width
    // of 1366 with factor 8 gives 170 columns and leaves 6 unread.
    std::vector<uint8_t> out(size_t(*outWidth) * size_t(*outHeight) * 4);
    for (int y = 0; y < *outHeight; ++y)
        for (int x = 0; x < *outWidth; ++x)
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                        sum += rgba[(size_t(y * factor + dy) * size_t(width) + size_t(x * factor + dx)) * 4 + size_t(c)];
                // The division rounds down, and an average of bytes is at most 255, so the cast
                // loses nothing.
                out[(size_t(y) * size_t(*outWidth) + size_t(x)) * 4 + size_t(c)] = uint8_t(sum / uint32_t(factor * factor));
            }
    return out;
}

// Averaging hides sub-pixel differences of the rasteriser; a layout or art change moves whole blocks.
inline void ScreenGolden_Compare(const char* name, const std::vector<uint8_t>& rgba, int width, int height) {
    constexpr int kFactor = 8;
    // With 64 pixels to a square, one pixel changed by 255 moves the average by at most 4 and
    // passes; two such pixels move it by at least 7 and fail.
    constexpr int kTolerance = 6;
    int w = 0, h = 0;
    const std::vector<uint8_t> small = ScreenGolden_Shrink(rgba, width, height, kFactor, &w, &h);
    std::string path = std::string(ENGINE_TESTS_DIR) + "/game/golden/" + name + ".png";
    // Only the first character is looked at. After rewriting, control goes on to the comparison,
    // so the new file is also decoded and checked.
    if (const char* update = std::getenv("ENGINE_UPDATE_GOLDEN"); update && *update == '1') {
        PngFixture png;
        png.width = w;
        png.height = h;
        png.colourType = 6;  // RGBA
        png.rows = small;
        const Bytes file = Fixture_Png(png);
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before the path is opened for reading.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    std::ifstream in(path, std::ios::binary);
    // A failed ASSERT returns from this function only; the calling test carries on.
    ASSERT_TRUE(in) << "missing " << path;
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t gw = 0, gh = 0;
    PNG_FreeDecoder();
    const uint32_t* expected = PNG_LoadScaled(file.data(), file.size(), &gw, &gh, false);
    ASSERT_NE(expected, nullptr) << path;
    // Both sizes must match before the final loop, which indexes the two images with one counter.
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    std::vector<uint8_t> golden;
    // The decoder gives 0xAARRGGBB words, so these shifts produce red, green, blue, alpha:
    // 0xFF102030 becomes 10 20 30 FF. The copy is made before the decoder is freed.
    for (int32_t i = 0; i < gw * gh; ++i)
        for (int shift : {16, 8, 0, 24}) golden.push_back(uint8_t(expected[i] >> shift));
    PNG_FreeDecoder();
    size_t off = 0;
    for (size_t i = 0; i < small.size(); ++i)
        if (std::abs(int(small[i]) - int(golden[i])) > kTolerance) ++off;
    EXPECT_EQ(off, 0u) << name << ": " << off << " channel values differ by more than " << kTolerance;
}

}  // namespace play_test
