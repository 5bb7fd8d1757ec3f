// tools/packer/png_encode.h: pixels into PNG file bytes, for the texture pages the packer makes itself.
#pragma once

#include <cstdint>
#include <vector>

// pixels: width x height bytes red, green, blue, alpha, rows top first. Empty on failure.
std::vector<uint8_t> Png_EncodeRGBA(const std::vector<uint8_t>& pixels, int32_t width, int32_t height);
