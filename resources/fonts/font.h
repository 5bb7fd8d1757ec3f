// resources/fonts/font.h: CFontLR, a font of one of four kinds (game data, TrueType, sprite, built-in default),
// its glyph records, glyph look-up and the drawing of one line of text. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/fonts/glyph_cache.h"

struct BuiltinGlyph;
struct ChunkView;
struct TexturePageEntry;

// The same 16 bytes in memory and in the FONT chunk; `kerningCount` pairs {u16 preceding code, s16
// amount} follow the head. Records of game-data fonts are used in place inside the container.
#pragma pack(push, 1)
struct GlyphRecord {
    uint16_t code;
    int16_t x, y;         // on the font's page image; in a glyph cache: the cell, -1 while not cached
    int16_t width;        // a sprite font keeps the frame number here
    int16_t height;
    int16_t advance;      // origin to the next glyph's origin
    int16_t offset;       // origin to the left edge of the image
    uint16_t kerningCount;
};
struct KerningPair {
    uint16_t preceding;
    int16_t amount;
};
#pragma pack(pop)
static_assert(sizeof(GlyphRecord) == 16, "glyph records are 16 bytes in the game data");

constexpr uint16_t kGlyphFallback = 0x25AF;  // drawn for a character the font lacks

// Every size is in pixels unless named otherwise.
class CFontLR {
public:
    CFontLR();
    // A TrueType font from a file in the save area or the program folder; empty when it cannot be opened.
    CFontLR(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
    // A sprite font over the characters of a UTF-8 text; empty when the sprite does not exist.
    CFontLR(int32_t sprite, const char* characters, bool proportional, int32_t separation);
    // The built-in default font over `table` (records for first .. last) on a texture slot of its own.
    CFontLR(const BuiltinGlyph* table, int32_t first, int32_t last, int32_t textureSlot);
    virtual ~CFontLR();
    CFontLR(const CFontLR&) = delete;
    CFontLR& operator=(const CFontLR&) = delete;

    void Clear();
    // Fills the font from its FONT entry. False, with the font left empty, when the entry, its page
    // entry or a glyph record does not lie inside the container.
    bool LoadFromChunk(const ChunkView& view, uint32_t entry);

    // Glyph look-up (font_glyphs.cpp). Null when neither the character nor the fallback has a glyph; a
    // TrueType glyph found is brought into the cache.
    GlyphRecord* FindGlyph(uint32_t code);
    int32_t GetAdvance(uint32_t code);
    // Sum of the advances, unscaled; 0 for a null text. `text` is 16-bit and 0-terminated.
    int32_t TextWidth(const uint16_t* text);

    // Textures (font_glyphs.cpp).
    void RestoreTexture();
    void ReleaseTexture();

    // Drawing one line (font_draw.cpp). Colours are script colours 0xBBGGRR, alpha 0..1, angles degrees.
    void DrawText(float x, float y, const uint16_t* text, uint32_t colour, float alpha);
    void DrawTextTransformed(float x, float y, const uint16_t* text, float xScale, float yScale, float angle,
                             uint32_t colour, float alpha);
    void DrawTextColour(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha);
    void DrawTextColourTransformed(float x, float y, const uint16_t* text, float xScale, float yScale, float angle,
                                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

    const char* GetFontName() const { return fontName; }
    int32_t GetSize() const { return size; }
    bool GetBold() const { return bold; }
    bool GetItalic() const { return italic; }
    int32_t GetFirst() const { return first; }
    int32_t GetLast() const { return last; }
    int32_t GetHeight() const { return lineHeight; }
    // The texture-page entry when the font has one (else null), and the glyph-cache slot (else -1).
    TexturePageEntry* GetTexturePageEntry() const { return pageEntry; }
    int32_t GetCacheTexture() const { return cacheTexture; }

    char* fontName = nullptr;  // owned, memory manager; none for a sprite font
    int32_t size = 12;         // points
    bool bold = false, italic = false;
    int32_t charset = 0;         // stored, not used
    int32_t antialias = 0;       // 0: none
    int32_t first = 32, last = 128;
    int32_t sprite = -1;
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t lineHeight = 0;      // the tallest glyph
    uint8_t* alphaMap = nullptr;  // owned; nothing here fills it
    int32_t cacheTexture = -1;    // glyph-cache texture slot
    // Game-data fonts: inside the container; the default font: owned (ownsEntry).
    TexturePageEntry* pageEntry = nullptr;
    bool ownsEntry = false;
    int32_t glyphCount = 0;
    // Sorted by code. Records lie in the container (FONT), in `glyphBlock` (sprite and default
    // fonts) or in one block each (TrueType).
    GlyphRecord** glyphs = nullptr;
    void* glyphBlock = nullptr;  // owned: pointers and records of sprite and default fonts
    float scaleX = 1.0f, scaleY = 1.0f;
    float border = 0.0f;  // pixels each glyph quad grows by on every side
    uint8_t* fontFile = nullptr;  // owned; alive as long as the face made from it
    size_t fontFileSize = 0;
    GlyphCache cache;
    GlyphCacheSlot** glyphSlots = nullptr;  // owned, one per glyph record (TrueType only)
    bool refused = false;  // a TrueType file FreeType opened whose sizes cannot be used

private:
    void LoadFreeType();
    // The glyph texture's slot: the page entry's, else the cache's; -1 for none.
    int32_t GlyphTexture() const;
};

// Characters before the 0 terminator.
int32_t WideString_Length(const uint16_t* text);
