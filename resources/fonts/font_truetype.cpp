// resources/fonts/font_truetype.cpp: TrueType fonts: the file through FreeType into glyph records, and the cache's page size.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "library/save_area.h"
#include "resources/fonts/font.h"
#include "resources/fonts/font_freetype.h"
#include "resources/fonts/font_kerning.h"
#include "resources/fonts/font_table.h"

namespace {

// Turns a font file into a sorted array of glyph records without drawing the glyphs at once. The
// constructor stores the settings, then LoadFreeType opens the file, sizes the face, gathers its
// characters and kerning, and writes one record for each. Records start without a place in the
// texture; FindGlyph asks the cache for one on first use. The face and its file therefore stay
// with the font after loading. Last, the cache page is sized from the cell size and the number of
// characters wanted.
constexpr const char* kModule = "Font_TrueType";
// The most pairs kept for one right-hand character; FontKerning_Pairs keeps the earliest in
// character-map order.
constexpr int kMaxKerningPairs = 128;

// Rounds a 26.6 fixed-point value up to whole pixels: 64 gives 1, 65 gives 2, and -65 gives -1.
// The sum is done in 64 bits so that adding 63 cannot overflow.
int32_t Ceil26_6(FT_Pos v) { return int32_t((int64_t(v) + 63) >> 6); }

// Cells are placed with 16-bit positions; a face whose largest advance reads as 0 or less (a
// 16-bit field of 0x8000 or more) or beyond them cannot be laid out.
bool UsableCell(int32_t width, int32_t height) { return width > 0 && height > 0 && width <= INT16_MAX && height <= INT16_MAX; }

// The kerning pairs lie directly behind the record in the same block, so one free releases both.
GlyphRecord* NewRecord(int32_t pairs) {
    return static_cast<GlyphRecord*>(MemoryManager_Alloc(sizeof(GlyphRecord) + sizeof(KerningPair) * size_t(pairs),
                                                         kModule, __LINE__, true));
}

}  // namespace

CFontLR::CFontLR(const char* fileName, int32_t pointSize, bool isBold, bool isItalic, int32_t firstCode,
                 int32_t lastCode) {
    Clear();
    const size_t n = std::strlen(fileName) + 1;
    fontName = static_cast<char*>(MemoryManager_Alloc(n, kModule, __LINE__, false));
    std::memcpy(fontName, fileName, n);
    size = pointSize;
    bold = isBold;
    italic = isItalic;
    first = std::max(firstCode, 0);
    last = std::min(lastCode, 255);
    charset = 0;
    // Read once here, so changing the table's setting later affects only fonts added afterwards.
    antialias = FontTable.addAntialias ? 3 : 0;
    LoadFreeType();
    if (cacheTexture < 0) RestoreTexture();
}

void CFontLR::LoadFreeType() {
    size_t fileSize = 0;
    uint8_t* file = nullptr;
    // A file in the save area wins over a bundled one of the same name.
    if (LoadSave_SaveFileExists(fontName)) file = LoadSave_ReadSaveFile(fontName, &fileSize);
    else if (LoadSave_BundleFileExists(fontName)) file = LoadSave_ReadBundleFile(fontName, &fileSize);
    if (!file) {
        DebugConsole->Output("FreeType :: unable to find font file %s\n", fontName);
        return;
    }
    FT_Face face = nullptr;
    FT_Library library = Font_FreeTypeLibrary();
    // A missing library is turned into an ordinary FreeType error, so both failures share the path
    // that frees the file.
    FT_Error error = library ? FT_New_Memory_Face(library, file, FT_Long(fileSize), 0, &face) : FT_Err_Invalid_Library_Handle;
    if (error) {
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", unsigned(error), error,
                             fontName);
        MemoryManager_Free(file);
        return;
    }
    // The face reads the file for as long as it is open.
    fontFile = file;
    fontFileSize = fileSize;
    cache.face = face;
    // The size is in points as 26.6 fixed point at 96 dpi: 12 points is passed as 768 and comes
    // out as 16 pixels per em. The font already holds the file and face, so the early returns from
    // here on free neither.
    if ((error = FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 96, 96)) != 0) {
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", unsigned(error), error);
        return;
    }
    if ((error = FT_Select_Charmap(face, FT_ENCODING_UNICODE)) != 0) {
        DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                             unsigned(error), error);
        return;
    }

    if (!UsableCell(Ceil26_6(face->size->metrics.max_advance), Ceil26_6(face->size->metrics.height))) {
        DebugConsole->Output("FreeType :: font file %s has no usable glyph cell size\n", fontName);
        refused = true;
        return;
    }

    // Character codes in character-map order.
    FT_UInt index = 0;
    int32_t faceChars = 0;
    // A first pass only counts, to size the arrays. The second may store fewer, since codes above
    // 0xFFFF are skipped, so k and not faceChars is the number of characters from there on.
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) ++faceChars;
    auto* codes = static_cast<FT_ULong*>(MemoryManager_Alloc(sizeof(FT_ULong) * size_t(faceChars + 1), kModule, __LINE__, true));
    auto* indices = static_cast<FT_UInt*>(MemoryManager_Alloc(sizeof(FT_UInt) * size_t(faceChars + 1), kModule, __LINE__, true));
    int32_t k = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0 && k < faceChars; c = FT_Get_Next_Char(face, c, &index)) {
        // Records hold 16-bit codes: a character beyond them would stand in for another one.
        if (c > 0xFFFF) continue;
        codes[k] = c;
        indices[k++] = index;
    }

    glyphCount = 0;
    // One element more than the face's characters, for the space record added first.
    glyphs = static_cast<GlyphRecord**>(MemoryManager_Alloc(sizeof(GlyphRecord*) * size_t(faceChars + 1), kModule, __LINE__, true));
    glyphSlots = static_cast<GlyphCacheSlot**>(
        MemoryManager_Alloc(sizeof(GlyphCacheSlot*) * size_t(faceChars + 1), kModule, __LINE__, true));

    // A space record is made even for a face that has no such character; FreeType then gives glyph
    // index 0, and the advance is that of the missing-glyph shape.
    GlyphRecord* space = NewRecord(0);
    space->code = 32;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT) == 0)
        space->advance = int16_t(Ceil26_6(face->glyph->advance.x));
    glyphs[glyphCount++] = space;

    const FT_Pos ascender = face->size->metrics.ascender;
    const std::vector<std::vector<KerningPair>> kerning = FontKerning_Pairs(face, codes, indices, k, kMaxKerningPairs);
    for (int32_t i = 0; i < k; ++i) {
        FT_Load_Glyph(face, indices[i], FT_LOAD_DEFAULT);
        const FT_Glyph_Metrics metrics = face->glyph->metrics;
        const std::vector<KerningPair>& pairs = kerning[size_t(i)];
        const auto pairCount = int32_t(pairs.size());
        GlyphRecord* g = NewRecord(pairCount);
        g->code = uint16_t(codes[i]);
        // Both at -1 means not yet in the cache; FindGlyph tests for exactly this pair.
        g->x = g->y = -1;
        g->width = int16_t(Ceil26_6(metrics.width));
        // Measured from the ascender line down to the glyph's lowest point, not the height of the
        // ink. With an ascender of 12 pixels, a shape 10 high that rises 8 above the baseline
        // reaches 2 below it, giving 10 - 8 + 12 = 14.
        g->height = int16_t(Ceil26_6(metrics.height - metrics.horiBearingY + ascender));
        g->advance = int16_t(Ceil26_6(metrics.horiAdvance));
        g->offset = int16_t(Ceil26_6(metrics.horiBearingX));
        g->kerningCount = uint16_t(pairCount);
        if (pairCount > 0) std::memcpy(g + 1, pairs.data(), sizeof(KerningPair) * size_t(pairCount));
        glyphs[glyphCount++] = g;
    }
    MemoryManager_Free(codes);
    MemoryManager_Free(indices);
    // FindGlyph's binary search needs code order. glyphSlots runs parallel to this array, so the
    // sort must come before any slot is assigned.
    std::stable_sort(glyphs, glyphs + glyphCount,
                     [](const GlyphRecord* a, const GlyphRecord* b) { return a->code < b->code; });
    lineHeight = Ceil26_6(face->size->metrics.height);

    const int32_t w = Ceil26_6(face->size->metrics.max_advance), h = Ceil26_6(face->size->metrics.height);
    int32_t wanted = glyphCount;
    // A range such as 32 to 127 caps the estimate at 96 characters. It affects only the page size:
    // glyphs outside the range keep their records.
    if (last - first > 0) wanted = std::min(wanted, last - first + 1);
    // Halves the page while it has room for over four times the wanted glyphs, each cell padded by
    // 4. For 28 by 28 cells and 96 glyphs, 1024 has 1024 cells, more than 384, so it drops to 512,
    // whose 256 cells end the loop. Halving quarters the room, so by area it never falls below the
    // number wanted.
    int32_t side = FontTable.dynamicTextureSize;
    while (side > 1 && int64_t(side) * side / (int64_t(w + 4) * (h + 4)) > 4 * int64_t(wanted)) side >>= 1;
    cache.Init(side, side, face, wanted);
    cacheTexture = cache.textureSlot;
    border = 0.0f;
}
