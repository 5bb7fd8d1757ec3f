// graphics/images/png_writer.cpp: write_png_file: 8-bit RGBA PNG files through libpng, into the save area.
#include "graphics/images/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "core/console.h"
#include "library/save_area.h"

namespace {

void WriteToFile(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, file) != length) png_error(png, "short write");
}

void FlushNothing(png_structp) {}

// Runs one stage with its own recovery point: libpng's errors jump back here, never across frames
// that own anything.
template <typename Stage>
bool RunStage(png_structp png, Stage&& stage) {
    if (setjmp(png_jmpbuf(png))) return false;
    stage();
    return true;
}

}  // namespace

bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height) {
    if (!name || !pixels || width <= 0 || height <= 0) return false;
    const std::string path = SaveAreaPath(name);
    if (path.empty()) return false;
    File_CreateDirectoryForFile(path.c_str());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;

    // The installed library's own version: a fixed version text is refused by any other release.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        DebugConsole->Output("[write_png_file] png_create_write_struct failed\n");
        std::fclose(file);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        DebugConsole->Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int32_t i = 0; i < height; ++i) rows[size_t(i)] = const_cast<png_bytep>(pixels + size_t(i) * size_t(width) * 4);

    bool ok = RunStage(png, [&] { png_set_write_fn(png, file, WriteToFile, FlushNothing); });
    if (!ok) DebugConsole->Output("[write_png_file] Error during init_io\n");
    if (ok) {
        ok = RunStage(png, [&] {
            png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
        });
        if (!ok) DebugConsole->Output("[write_png_file] Error during writing header\n");
    }
    if (ok) {
        ok = RunStage(png, [&] { png_write_image(png, rows.data()); });
        if (!ok) DebugConsole->Output("[write_png_file] Error during writing bytes");
    }
    if (ok) {
        ok = RunStage(png, [&] { png_write_end(png, nullptr); });
        if (!ok) DebugConsole->Output("[write_png_file] Error during end of write");
    }
    png_destroy_write_struct(&png, &info);
    // A file that could not be completed on disk is not a written file.
    if (std::fclose(file) != 0) ok = false;
    return ok;
}
