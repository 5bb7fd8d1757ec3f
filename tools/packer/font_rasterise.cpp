// tools/packer/font_rasterise.cpp: a TrueType file into one page of glyph images, a glyph table and kerning pairs.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tools/packer/formwriter.h"
#include "tools/packer/png_encode.h"

namespace {

// Renders a range of characters with FreeType and packs them into a single white page whose alpha
// channel carries the glyph coverage. Glyphs are first collected with their metrics, then given
// kerning pairs, then placed on shelves, and only then is the page height known and the image
// filled. The page and one entry covering it are added to the game, and the font refers to that
// entry by index.
constexpr int32_t kGap = 2;  // between glyph images, so filtering never reaches a neighbour
constexpr int32_t kPageWidth = 256;

// Rounds 26.6 fixed point up to whole pixels: 65 (just over one pixel) gives 128 >> 6 = 2, and 64
// gives 1. Negative values move towards zero, so -65 gives -1.
int32_t Ceil26_6(FT_Pos v) { return int32_t((v + 63) >> 6); }

// One glyph between rendering and packing. The coverage is a tight copy, bitmapWidth bytes per
// row, because FreeType reuses the glyph slot on the next load.
struct Rendered {
    FormGlyph glyph;
    FT_UInt index = 0;
    int32_t top = 0;  // rows from the box's top to the bitmap's first row
    std::vector<uint8_t> coverage;
    int32_t bitmapWidth = 0, bitmapRows = 0;
};

// Owns the FreeType objects for one rasterising run.
struct FreeTypeRun {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes before the library that made it. Null checks cover a run that stopped before
    // either was created.
    ~FreeTypeRun() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

}  // namespace

bool FormFont_Rasterise(FormWriter& game, const std::string& fontFile, int32_t size, uint16_t first, int32_t last,
                        FormFont* font, std::string* why) {
    std::ifstream in(fontFile, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Declared after the file bytes and so destroyed before them: a face opened from memory reads
    // from that buffer for as long as it lives.
    FreeTypeRun ft;
    if (file.empty()) {
        *why = "cannot read " + fontFile;
        return false;
    }
    // FreeType calls return 0 on success, so the chain stops at the first failure. Size is in
    // points at 96 dpi: 12 points are 768 units of 1/64 and give 16 pixels.
    if (FT_Init_FreeType(&ft.library) || FT_New_Memory_Face(ft.library, file.data(), FT_Long(file.size()), 0, &ft.face) ||
        FT_Set_Char_Size(ft.face, 0, FT_F26Dot6(size) * 64, 96, 96) || FT_Select_Charmap(ft.face, FT_ENCODING_UNICODE)) {
        *why = "not a usable TrueType font: " + fontFile;
        return false;
    }
    FT_Face face = ft.face;
    const int32_t ascender = Ceil26_6(face->size->metrics.ascender);

    std::vector<Rendered> glyphs;
    // The counter is wider than 16 bits so that a range ending at 0xFFFF can finish instead of
    // wrapping to 0.
    for (int32_t c = first; c <= last && c <= 0xFFFF; ++c) {
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
        // Index 0 means the font has no such character. Those are left out, except the space,
        // which is kept for its advance.
        if (index == 0 && c != 32) continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot slot = face->glyph;
        Rendered r;
        r.index = index;
        r.bitmapWidth = int32_t(slot->bitmap.width);
        r.bitmapRows = int32_t(slot->bitmap.rows);
        // Source rows are pitch bytes apart, which may be more than the width.
        for (int32_t y = 0; y < r.bitmapRows; ++y)
            for (int32_t x = 0; x < r.bitmapWidth; ++x)
                r.coverage.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
        // The box runs from the line's top to the glyph's bottom: drawing puts a box's top on the line's top.
        r.top = std::max(0, ascender - slot->bitmap_top);
        r.glyph.code = uint16_t(c);
        r.glyph.width = int16_t(r.bitmapWidth);
        // The height includes the blank rows above the bitmap: ascender 15 and bitmap_top 12 give
        // top 3, and with 10 rows a height of 13. A glyph without pixels gets 0.
        r.glyph.height = int16_t(r.bitmapRows > 0 ? r.top + r.bitmapRows : 0);
        r.glyph.advance = int16_t(Ceil26_6(slot->advance.x));
        r.glyph.offset = int16_t(slot->bitmap_left);
        glyphs.push_back(std::move(r));
    }
    if (FT_HAS_KERNING(face)) {
        // Tries every ordered pair. The adjustment is stored with the right-hand glyph, under the
        // code of the one to its left.
        for (Rendered& r : glyphs)
            for (const Rendered& p : glyphs) {
                FT_Vector delta;
                if (FT_Get_Kerning(face, p.index, r.index, FT_KERNING_DEFAULT, &delta) == 0 && delta.x != 0)
                    r.glyph.kerning.push_back({p.glyph.code, int16_t(Ceil26_6(delta.x))});
            }
    }

    // Shelves left to right, top to bottom.
    int32_t x = kGap, y = kGap, shelf = 0;
    for (Rendered& r : glyphs) {
        // Starts a new shelf when the glyph and its right gap do not fit: at x 240 a width of 14
        // ends exactly at 256 and stays, while 15 wraps.
        if (x + r.glyph.width + kGap > kPageWidth) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        r.glyph.x = int16_t(x);
        r.glyph.y = int16_t(y);
        x += r.glyph.width + kGap;
        shelf = std::max<int32_t>(shelf, r.glyph.height);
    }
    // Smallest power of two that holds the last shelf and its gap: y 40 and shelf 18 need 60 rows,
    // so 64.
    int32_t height = 1;
    while (height < y + shelf + kGap) height *= 2;
    std::vector<uint8_t> pixels(size_t(kPageWidth) * size_t(height) * 4, 0);
    // Transparent pixels are white too, so blending at glyph edges changes only the alpha and
    // brings in no dark fringe.
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
    // Coverage goes into the alpha byte, starting r.top rows below the box's top.
    for (const Rendered& r : glyphs)
        for (int32_t row = 0; row < r.bitmapRows; ++row)
            for (int32_t col = 0; col < r.bitmapWidth; ++col)
                pixels[(size_t(r.glyph.y + r.top + row) * kPageWidth + size_t(r.glyph.x + col)) * 4 + 3] =
                    r.coverage[size_t(row) * size_t(r.bitmapWidth) + size_t(col)];

    FormTexturePage page;
    page.image = Png_EncodeRGBA(pixels, kPageWidth, height);
    // Checked before anything is added, so a failure leaves both game and font as they were.
    if (page.image.empty()) {
        *why = "the page could not be encoded";
        return false;
    }
    FormPageEntry entry;
    entry.width = entry.cropWidth = entry.fullWidth = uint16_t(kPageWidth);
    entry.height = entry.cropHeight = entry.fullHeight = uint16_t(height);
    // Each index is the list's size before the push, so it must be read first.
    entry.texture = int16_t(game.texturePages.size());
    game.texturePages.push_back(std::move(page));
    font->entry = int32_t(game.pageEntries.size());
    game.pageEntries.push_back(entry);
    font->size = size;
    font->first = first;
    font->last = last;
    font->antialias = 3;
    font->glyphs.clear();
    for (Rendered& r : glyphs) font->glyphs.push_back(std::move(r.glyph));
    return true;
}
