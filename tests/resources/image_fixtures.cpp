// tests/resources/image_fixtures.cpp: writers of tiny PNG, JPEG, GIF and BMP files in memory.
#include "tests/resources/image_fixtures.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// libpng hands its output over piece by piece in file order, so appending each piece leaves the
// whole file in the vector. The target is the pointer given to png_set_write_fn.
void AppendPngData(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Writes low byte first, so 54 becomes 36 00 00 00 in hexadecimal. The four bytes must already
// exist, as the vector is not grown.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

Bytes Fixture_Png(const PngFixture& f) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendPngData, nullptr);
    png_set_IHDR(png, info, png_uint_32(f.width), png_uint_32(f.height), f.bitDepth, f.colourType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty()) {
        std::vector<png_color> entries;
        // The bound drops an incomplete last entry: 7 bytes give two colours.
        for (size_t i = 0; i + 2 < f.palette.size(); i += 3) entries.push_back({f.palette[i], f.palette[i + 1], f.palette[i + 2]});
        png_set_PLTE(png, info, entries.data(), int(entries.size()));
    }
    if (!f.transparency.empty()) {
        png_set_tRNS(png, info, f.transparency.data(), int(f.transparency.size()), nullptr);
    }
    // The header, palette and alphas must be set by now, because this call writes out the chunks
    // that precede the image data.
    png_write_info(png, info);
    // The row size is derived from the data, so packed depths need no arithmetic of their own: 8
    // bytes over 4 rows are 2 per row. The height must not be zero.
    const size_t rowBytes = f.rows.size() / size_t(f.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < f.height; ++y) rows.push_back(const_cast<png_bytep>(f.rows.data() + size_t(y) * rowBytes));
    // Takes all rows at once because an interlaced image is written in several passes over them.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes Fixture_Jpeg(int width, int height, int components, const Bytes& samples, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the output itself and leaves it to the
    // caller to free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality comes
    // after, or the defaults would replace it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(cinfo.next_scanline) * size_t(width * components));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The buffer and its size are final only once compression has finished.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes Fixture_Gif() {
    return {
        'G', 'I', 'F', '8', '9', 'a',
        4, 0, 2, 0,        // logical screen 4 x 2
        0x91, 0, 0,        // global table of 2^(1+1) = 4 entries
        0, 0, 0,  255, 0, 0,  0, 255, 0,  0, 0, 255,
        0x21, 0xF9, 4, 0x01, 0, 0, 2, 0,  // graphic control: transparent index 2
        0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0,  // image at 0,0, 4 x 2, no local table
        2, 5, 0x44, 0x34, 0x23, 0x01, 0x05, 0,  // LZW, minimum code size 2, one 5-byte sub-block
        0x3B,
    };
}

Bytes Fixture_Bmp(int width, int height, int bitCount, const Bytes& topDownRows, const Bytes& palette) {
    const size_t pitch = size_t(width) * size_t(bitCount / 8);
    // 14 bytes of file header and 40 of info header come before the palette; a 16-byte palette
    // puts the pixels at 70.
    const size_t rowStart = 54 + palette.size();
    // Zero filling supplies the header fields not set below, among them compression, where 0 means
    // none.
    Bytes b(rowStart + pitch * size_t(height), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, uint32_t(rowStart));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    b[26] = 1;
    b[28] = uint8_t(bitCount);
    for (size_t i = 0; i < palette.size(); ++i) b[54 + i] = palette[i];
    for (int y = 0; y < height; ++y) {
        // Row y lands at height - 1 - y: of 3 rows, the first given is stored last.
        for (size_t i = 0; i < pitch; ++i) b[rowStart + size_t(height - 1 - y) * pitch + i] = topDownRows[size_t(y) * pitch + i];
    }
    return b;
}
