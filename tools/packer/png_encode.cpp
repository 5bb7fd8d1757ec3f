// tools/packer/png_encode.cpp: PNG encoding through libpng into memory.
#include "tools/packer/png_encode.h"

#include <png.h>

namespace {

// Encodes RGBA pixels as a PNG in memory: libpng passes its output piece by piece to Append, which
// adds it to the vector registered as the io pointer.
void Append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void NoFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> Png_EncodeRGBA(const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
    std::vector<uint8_t> out;
    // The row loop below relies on this exact size, since it steps through the pixels without
    // further checks.
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) * 4) return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    // An error inside a later libpng call jumps back here, so both structs are freed and the
    // partial output is dropped.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + size_t(y) * size_t(width) * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}
