// tests/resources/image_fixtures.h: tiny image files made in memory, for the decoder tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct PngFixture {
    int width = 1;
    int height = 1;
    int colourType = 0;  // libpng's PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    Bytes rows;          // packed rows, top to bottom, in the file's own sample layout
    Bytes palette;       // red, green, blue per entry
    Bytes transparency;  // tRNS alphas of a palette image
};
// Written through libpng.
Bytes Fixture_Png(const PngFixture& png);

// Written through libjpeg; components 1 (grey) or 3 (red, green, blue), samples row by row.
Bytes Fixture_Jpeg(int width, int height, int components, const Bytes& samples, int quality = 95);

// A 4 x 2 GIF89a: a 4-colour global table (black, red, green, blue), a graphic control block naming
// index 2 transparent, and the rows 0 1 2 3 / 3 2 1 0. Built byte by byte.
Bytes Fixture_Gif();

// A BMP file of 8, 24 or 32 bits per pixel: rows given top to bottom without padding (they are stored
// bottom-up, as BMP files store them); palette entries are blue, green, red, reserved.
Bytes Fixture_Bmp(int width, int height, int bitCount, const Bytes& topDownRows, const Bytes& palette = {});
