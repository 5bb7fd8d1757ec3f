// resources/fonts/font_glyphs.cpp: glyph look-up with the fallback character, advances, widths and the font's textures.
#include "resources/fonts/font.h"

#include "graphics/gr_d3d.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"

// Finds a character's record by binary search, so glyphs must be sorted by code, and a code the
// font lacks is searched again as kGlyphFallback. Where glyphSlots exists, finding a glyph also
// loads it into the cache and stamps its last use. Advances and text widths go through the same
// search, so measuring text touches the cache too. The rest picks, builds and frees the texture.
GlyphRecord* CFontLR::FindGlyph(uint32_t code) {
    int32_t lo = 0, hi = glyphCount - 1, found = -1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint32_t c = glyphs[mid]->code;
        if (c < code) lo = mid + 1;
        else if (c > code) hi = mid - 1;
        else {
            found = mid;
            break;
        }
    }
    if (found < 0) return code == kGlyphFallback ? nullptr : FindGlyph(kGlyphFallback);
    GlyphRecord* g = glyphs[found];
    if (glyphSlots) {
        if (g->x == -1 && g->y == -1) glyphSlots[found] = cache.Acquire(g, PresentedFrameCount, antialias != 0);
        if (glyphSlots[found]) glyphSlots[found]->lastUse = PresentedFrameCount;
    }
    return g;
}

int32_t CFontLR::GetAdvance(uint32_t code) {
    const GlyphRecord* g = FindGlyph(code);
    return g ? g->advance : 0;
}

int32_t CFontLR::TextWidth(const uint16_t* text) {
    int32_t width = 0;
    if (!text) return 0;
    for (; *text != 0; ++text) width += GetAdvance(*text);
    return width;
}

int32_t CFontLR::GlyphTexture() const {
    if (pageEntry) return pageEntry->texture;
    return cacheTexture;
}

// Frees the old texture first, so repeated calls keep one; a negative handle means there is none.
void CFontLR::RestoreTexture() {
    if (!alphaMap) return;
    if (cacheTexture >= 0) GR_Texture_Free(cacheTexture);
    cacheTexture = GR_Texture_CreateFromAlpha(textureWidth, textureHeight, alphaMap);
}

void CFontLR::ReleaseTexture() {
    if (cacheTexture < 0) return;
    GR_Texture_Free(cacheTexture);
    cacheTexture = -1;
}
