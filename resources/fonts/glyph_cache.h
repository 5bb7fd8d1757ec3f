// resources/fonts/glyph_cache.h: the cells of a TrueType font's own texture page, each holding one glyph
// rasterised on first use; the cell assigned longest ago is the next one reused. Main thread only.
#pragma once

#include <cstdint>

struct FT_FaceRec_;
struct GlyphRecord;
struct TexturePage;

struct GlyphCacheSlot {
    GlyphCacheSlot* next = nullptr;
    GlyphCacheSlot* previous = nullptr;
    GlyphRecord* glyph = nullptr;  // not owned; null while free
    int16_t x = 0, y = 0;          // the cell's top-left on the page
    int64_t lastUse = 0;           // PresentedFrameCount when last drawn from
};

struct GlyphCache {
    GlyphCacheSlot* first = nullptr;  // owned list; the front is the most recently assigned
    GlyphCacheSlot* last = nullptr;
    TexturePage* page = nullptr;      // not owned: the texture slot owns it
    int32_t textureSlot = -1;         // freed by the font, not by the cache
    int32_t capacity = 0;
    FT_FaceRec_* face = nullptr;      // not owned: the font closes it
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t pageWidth = 0, pageHeight = 0;
    int32_t gapX = 2, gapY = 2;
    int32_t ascender = 0;  // 26.6, of the face's size metrics: where rows start in a cell

    // Makes the page and the slots. Without a page (no texture could be made) no slot is made.
    void Init(int32_t width, int32_t height, FT_FaceRec_* fontFace, int32_t wanted);
    // The last slot moved to the front and filled with the glyph; null when the cache has no slots.
    GlyphCacheSlot* Acquire(GlyphRecord* glyph, int64_t now, bool antialiased);
    void Clear();
};
