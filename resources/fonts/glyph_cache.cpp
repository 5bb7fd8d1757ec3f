// resources/fonts/glyph_cache.cpp: the glyph cache of TrueType fonts: cells on a page, rasterising into them, reuse.
#include "resources/fonts/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "graphics/gr_d3d.h"
#include "graphics/texture_page.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "resources/fonts/font.h"

namespace {

// Rasterises glyphs through FreeType into equal cells on one texture page and recycles the cells
// when they run out. Init sizes the cells from the face and links one slot per cell. Acquire takes
// the slot at the back of the list, moves it to the front, draws the glyph into its cell and
// uploads that cell. Slot order alone decides reuse: lastUse is only read here, so the code that
// draws from a cell has to stamp it.
constexpr uint32_t kClearTexel = 0x00FFFFFFu;  // white, alpha 0: glyphs are white with coverage as alpha

// FreeType's 26.6 numbers rounded up to whole pixels.
int32_t Ceil26_6(FT_Pos v) { return int32_t((int64_t(v) + 63) >> 6); }

// Whether the copy below can read the bitmap: a buffer, one of the two modes it knows, and rows as
// long as the width says (a bitmap font may hand over a glyph with a size and no bytes).
bool CanCopy(const FT_Bitmap& bitmap) {
    // FreeType marks rows stored bottom-up with a negative pitch; refusing them lets the copy step
    // forward from the buffer's start.
    if (!bitmap.buffer || bitmap.pitch <= 0) return false;
    const auto pitch = unsigned(bitmap.pitch);
    // One bit per pixel, rounded up to bytes: width 9 needs (9 + 7) / 8 = 2.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return pitch >= (bitmap.width + 7) / 8;
    return bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && pitch >= bitmap.width;
}

int32_t BytesPerTexel(int32_t kind) {
    switch (kind) {
    case 6: case 7: case 8: case 10: return 4;
    case 9: case 11: return 2;
    default: return 1;
    }
}

// Clips to the page and changes only the texels in memory; the caller still has to upload the
// area.
void ClearRect(TexturePage* page, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!page->texels) return;
    for (int32_t row = std::max(0, y); row < std::min(page->height, y + h); ++row)
        for (int32_t col = std::max(0, x); col < std::min(page->width, x + w); ++col)
            page->texels[size_t(row) * size_t(page->width) + size_t(col)] = kClearTexel;
}

}  // namespace

// The face needs its size set beforehand, since the metrics read here belong to that size. Slots
// are appended to the existing list, so a second Init needs Clear first.
void GlyphCache::Init(int32_t width, int32_t height, FT_FaceRec_* fontFace, int32_t wanted) {
    face = fontFace;
    pageWidth = width;
    pageHeight = height;
    const FT_Size_Metrics& metrics = face->size->metrics;
    cellWidth = Ceil26_6(metrics.max_advance);
    cellHeight = Ceil26_6(metrics.height);
    ascender = int32_t(metrics.ascender);
    // With a 256 x 256 page and 12 x 20 cells, 252 / 22 = 11 rows times 252 / 14 = 18 columns
    // gives 198.
    capacity = ((height - 4) / (cellHeight + gapY)) * ((width - 4) / (cellWidth + gapX));
    capacity = std::max(1, std::min(capacity, wanted));
    textureSlot = GR_Texture_Create(width, height, false, false, 4);
    page = GR_Texture_GetPage(textureSlot);
    if (!page) {
        capacity = 0;
        return;
    }
    // This also clears the gaps between cells, which Acquire leaves alone.
    if (page->texels && BytesPerTexel(page->kind) == 4)
        std::fill_n(page->texels, size_t(page->width) * size_t(page->height), kClearTexel);
    int32_t x = gapX, y = gapY;
    for (int32_t i = 0; i < capacity; ++i) {
        auto* slot = new GlyphCacheSlot();
        slot->x = int16_t(x);
        slot->y = int16_t(y);
        slot->previous = last;
        if (last) last->next = slot;
        else first = slot;
        last = slot;
        x += cellWidth + gapX;
        // With page width 256 and cell width 12, x = 240 still fits and 254 wraps to the next row.
        if (x > page->width - cellWidth) {
            x = gapX;
            y += cellHeight + gapY;
        }
    }
}

// Does not look for a cell the glyph already has, so call it only for a glyph without one. Unused
// slots stay at the back, so they all go before any glyph is evicted.
GlyphCacheSlot* GlyphCache::Acquire(GlyphRecord* glyph, int64_t now, bool antialiased) {
    GlyphCacheSlot* slot = last;
    if (!slot) return nullptr;
    if (slot != first) {
        last = slot->previous;
        last->next = nullptr;
        slot->previous = nullptr;
        slot->next = first;
        first->previous = slot;
        first = slot;
    }
    if (slot->glyph) {
        // The open batch may still hold quads sampling this cell's old glyph.
        if (slot->lastUse == now) GraphicsFlush();
        // Tells the old glyph its cell is gone. It comes before the new position is stored, so a
        // record evicted by itself still ends with valid coordinates.
        slot->glyph->x = -1;
        slot->glyph->y = -1;
    }
    slot->glyph = glyph;
    glyph->x = slot->x;
    glyph->y = slot->y;
    // A smaller glyph would leave parts of the old one visible, and a failed render must leave a
    // blank cell.
    ClearRect(page, slot->x, slot->y, cellWidth, cellHeight);

    const FT_UInt index = FT_Get_Char_Index(face, glyph->code);
    const bool rendered = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
                          FT_Render_Glyph(face->glyph, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0;
    if (rendered && page->texels && CanCopy(face->glyph->bitmap)) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // Both values are 26.6: ascender 960 and bearing 704 leave 256, so the bitmap starts 4
        // rows down. A glyph rising above the ascender starts at row 0.
        const int32_t top = std::max(0, Ceil26_6(ascender - face->glyph->metrics.horiBearingY));
        const int32_t rows = std::min<int32_t>(int32_t(bitmap.rows), cellHeight - top);
        const int32_t cols = std::min<int32_t>(int32_t(bitmap.width), cellWidth);
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* source = bitmap.buffer + ptrdiff_t(r) * bitmap.pitch;
            const int32_t py = slot->y + top + r;
            if (py < 0 || py >= page->height) continue;
            for (int32_t c = 0; c < cols; ++c) {
                const int32_t px = slot->x + c;
                if (px >= page->width) break;
                uint32_t alpha;
                // The leftmost pixel is the highest bit: column 10 is byte 1, mask 0x20.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) alpha = (source[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
                else alpha = source[c];
                page->texels[size_t(py) * size_t(page->width) + size_t(px)] = (alpha << 24) | 0xFFFFFFu;
            }
        }
    }
    // Runs even when rendering failed, so the old glyph leaves the texture too.
    Textures_UpdateRect(page, slot->x, slot->y, cellWidth, cellHeight);
    return slot;
}

// Only forgets the texture slot's number; whoever frees the texture must do so before this or keep
// the number.
void GlyphCache::Clear() {
    for (GlyphCacheSlot* slot = first; slot;) {
        GlyphCacheSlot* next = slot->next;
        delete slot;
        slot = next;
    }
    first = last = nullptr;
    page = nullptr;
    textureSlot = -1;
    capacity = 0;
}
