// graphics/images/png_writer.h: writes 32-bit pictures to PNG files in the save area.
#pragma once

#include <cstdint>

// pixels: width x height, bytes red, green, blue, alpha, rows top first. The name is resolved in the
// save area (a refused name gives false) and missing folders are made. False, with the stage's
// message printed, when libpng fails; false without a message when the file does not open.
bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height);
