// tests/fuzz/make_seeds.cpp: writes the seed corpora of the image fuzz targets (run: fuzz_make_seeds tests/fuzz/corpus).
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fixtures/image_fixtures.h"

namespace {

struct Seed {
    const char* folder;
    const char* name;
    Bytes bytes;
};

// Sample bytes that step by 37 and wrap at 256: 0, 37, 74, and the eighth is 259 - 256 = 3. As 37
// is odd, no value repeats within 256 bytes. The count is in bytes, so 16-bit samples need twice
// as many: the 2 by 2 grey-alpha image takes Ramp(4, 4), 16 bytes.
Bytes Ramp(int count, int channels) {
    Bytes b;
    for (int i = 0; i < count * channels; ++i) b.push_back(uint8_t(i * 37));
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const Bytes palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    // The same black, red, green and blue as the PNG palette, but in BMP order: blue, green, red
    // and a reserved byte, four bytes an entry instead of three.
    const Bytes bmpPalette = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    Bytes interlacedGif = Fixture_Gif();
    // 0x40 is the interlace flag in a GIF image descriptor. The offset is fixed, so it holds only
    // while Fixture_Gif keeps its layout; a change there has to be followed here.
    interlacedGif[42] = 0x40;
    const Seed kSeeds[] = {
        {"png", "rgb.png", Fixture_Png({3, 2, PNG_COLOR_TYPE_RGB, 8, false, Ramp(6, 3), {}, {}})},
        {"png", "rgba_interlaced.png", Fixture_Png({5, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, Ramp(25, 4), {}, {}})},
        {"png", "grey2.png", Fixture_Png({4, 2, PNG_COLOR_TYPE_GRAY, 2, false, {0x1B, 0xE4}, {}, {}})},
        {"png", "grey_alpha16.png", Fixture_Png({2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, Ramp(4, 4), {}, {}})},
        {"png", "palette_trns.png",
         Fixture_Png({4, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1, 2, 3}, palette, {0, 128}})},
        {"jpeg", "grey.jpg", Fixture_Jpeg(8, 8, 1, Ramp(64, 1), 75)},
        {"jpeg", "rgb.jpg", Fixture_Jpeg(16, 8, 3, Ramp(128, 3), 75)},
        {"gif", "four_colours.gif", Fixture_Gif()},
        {"gif", "interlaced.gif", interlacedGif},
        {"bmp", "rgb24.bmp", Fixture_Bmp(2, 2, 24, Ramp(4, 3))},
        {"bmp", "rgba32.bmp", Fixture_Bmp(2, 2, 32, Ramp(4, 4))},
        {"bmp", "palette8.bmp", Fixture_Bmp(4, 2, 8, {0, 1, 2, 3, 3, 2, 1, 0}, bmpPalette)},
    };
    for (const Seed& s : kSeeds) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / s.folder;
        std::filesystem::create_directories(folder);
        std::ofstream out(folder / s.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(s.bytes.data()), std::streamsize(s.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s/%s\n", s.folder, s.name);
            return 1;
        }
    }
    return 0;
}
