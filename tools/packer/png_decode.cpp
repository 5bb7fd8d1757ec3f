// tools/packer/png_decode.cpp: PNG decoding through libpng's simplified reader.
#include "tools/packer/png_decode.h"

#include <png.h>

#include <cstring>

// Reads the image in libpng's two steps: the header first, which gives the size of the pixel
// buffer, then the pixels themselves.
bool Png_DecodeFile(const std::string& path, RgbaImage* image, std::string* why) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *why = "cannot read image " + path + ": " + png.message;
        return false;
    }
    // Set before PNG_IMAGE_SIZE, which depends on it: at four bytes a pixel, a 2 x 3 image needs
    // 24.
    png.format = PNG_FORMAT_RGBA;
    image->width = int32_t(png.width);
    image->height = int32_t(png.height);
    image->pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
        *why = "cannot decode image " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}
