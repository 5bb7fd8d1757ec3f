// graphics/builtin_images.h: the images the program carries (particle shapes, the default font's sheet,
// the start-up splash) as one table of PNG files, and the glyph table of the font sheet.
#pragma once

#include <cstddef>
#include <cstdint>

// Entry numbers of the table; entry 0 is empty (size 0), so no page is ever made from it.
constexpr int kBuiltinImageCount = 18;
constexpr int kBuiltinImageFirstShape = 1;  // 1 .. 14: the particle shapes in shape order, 64 x 64
constexpr int kBuiltinImageShapeCount = 14;
constexpr int kBuiltinImageShapeSide = 64;
constexpr int kBuiltinImageFontSheet = 15;  // white glyphs on transparent, 256 x 128
constexpr int kBuiltinImageFontSheetWidth = 256, kBuiltinImageFontSheetHeight = 128;
constexpr int kBuiltinImageSplashSquare = 16;  // palette image, 1024 x 1024
constexpr int kBuiltinImageSplash = 17;        // RGB image, 1920 x 1080

// One glyph of the default font: its box on the sheet. The advance is the width, the offset 0.
struct BuiltinGlyph {
    uint8_t x, y, width, height;
};
static_assert(sizeof(BuiltinGlyph) == 4, "glyph records are four bytes, in code order");

constexpr int kBuiltinFontFirstCode = 32;
constexpr int kBuiltinFontGlyphCount = 105;  // codes 32 .. 136
constexpr int kBuiltinFontHeight = 15;       // the tallest glyph

// The table Textures_SetBuiltinImages takes: a 32-bit count, count x {32-bit size, 32-bit offset from
// the table start}, then the files, all little-endian. Static data that lives as long as the process.
const uint8_t* BuiltinImages_Table();
size_t BuiltinImages_TableSize();  // bytes, header included
// kBuiltinFontGlyphCount records from kBuiltinFontFirstCode on; boxes on image kBuiltinImageFontSheet.
const BuiltinGlyph* BuiltinFont_Glyphs();
int BuiltinFont_GlyphCount();
