// tools/packer/png_decode.h: PNG files into RGBA pixels, for the art the packer lays out on texture pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width x height x 4 bytes, rows top first
};

// False, with `why` said, when the file cannot be read or is not a PNG image.
bool Png_DecodeFile(const std::string& path, RgbaImage* image, std::string* why);
