// resources/fonts/font.cpp: CFontLR's life: construction of the game-data, sprite and default kinds, and release.
#include "resources/fonts/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "core/memory_manager.h"
#include "graphics/builtin_images.h"
#include "graphics/texture_builtins.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "library/utf8.h"
#include "resources/chunk_view.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"

namespace {

// Builds fonts from sprite frames, from a built-in glyph table or from a FONT entry of the game
// data, and releases what they own. Every path starts from the empty state that Clear sets, then
// fills an array of glyph pointers that the look-up searches by code. Where the records behind
// those pointers live depends on the kind of font, and Clear tells the kinds apart by the cache's
// face and by glyphBlock, so these must be set to match the way the glyphs were allocated.
constexpr const char* kModule = "Font_Class";

// FONT entry: name, face name, size, bold, italic, first/charset/antialias word, last, page entry,
// scale x, scale y, glyph count; then the glyph offsets.
constexpr uint32_t kEntryBytes = 44;

// The text must not be null. The copy comes from the memory manager because Clear gives fontName
// back to it.
char* CopyText(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, kModule, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

// Copying the bytes lets p be unaligned, which a cast to a uint32_t pointer would not.
uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

float ReadF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Only the pointers move, so records inside the container stay where they are. Records with equal
// codes keep their order.
void SortByCode(GlyphRecord** glyphs, int32_t count) {
    std::stable_sort(glyphs, glyphs + count,
                     [](const GlyphRecord* a, const GlyphRecord* b) { return a->code < b->code; });
}

// Gives 0 for an empty list.
int32_t TallestGlyph(GlyphRecord* const* glyphs, int32_t count) {
    int32_t tallest = 0;
    for (int32_t i = 0; i < count; ++i) tallest = std::max<int32_t>(tallest, glyphs[i]->height);
    return tallest;
}

// One block: the pointers, then the cleared records they point at.
GlyphRecord** AllocGlyphBlock(int32_t count, void** block) {
    // With 8-byte pointers and 3 glyphs the records start at byte 24, and the block takes 24 + 3 *
    // 16 = 72 bytes.
    const size_t pointers = sizeof(GlyphRecord*) * size_t(count);
    auto* bytes = static_cast<uint8_t*>(
        MemoryManager_Alloc(pointers + sizeof(GlyphRecord) * size_t(count), kModule, __LINE__, true));
    auto** glyphs = reinterpret_cast<GlyphRecord**>(bytes);
    for (int32_t i = 0; i < count; ++i)
        glyphs[i] = reinterpret_cast<GlyphRecord*>(bytes + pointers + sizeof(GlyphRecord) * size_t(i));
    *block = bytes;
    return glyphs;
}

}  // namespace

// A null text counts as empty.
int32_t WideString_Length(const uint16_t* text) {
    int32_t n = 0;
    if (text)
        while (text[n] != 0) ++n;
    return n;
}

CFontLR::CFontLR() { Clear(); }

// Frame j becomes the image of character j of the text. A missing sprite leaves the font empty,
// with its sprite index still -1.
CFontLR::CFontLR(int32_t spriteIndex, const char* characters, bool proportional, int32_t separation) {
    Clear();
    CSprite* s = Sprite_Get(spriteIndex);
    if (!s) return;
    sprite = spriteIndex;
    int32_t n = UTF8_Length(characters);
    const char* cursor = characters;
    // Decoded into a temporary list first: the space test looks only at the characters kept.
    auto* decoded = static_cast<uint16_t*>(MemoryManager_Alloc(sizeof(uint16_t) * size_t(n + 1), kModule, __LINE__, true));
    for (int32_t i = 0; i < n; ++i) decoded[i] = UTF8_DecodeChar(&cursor);
    // Characters without a frame are dropped: 5 characters over 3 frames keep the first 3.
    n = std::min(n, s->frameCount);
    bool hasSpace = false;
    for (int32_t i = 0; i < n; ++i) hasSpace = hasSpace || decoded[i] == 32;
    // The list was allocated with n + 1 places, so the added space fits even when no character was
    // dropped.
    if (!hasSpace) decoded[n++] = 32;

    glyphs = AllocGlyphBlock(n, &glyphBlock);
    glyphCount = n;
    int32_t largest = -999;
    for (int32_t j = 0; j < n; ++j) {
        GlyphRecord* g = glyphs[j];
        g->code = decoded[j];
        // The frame number is stored in the record because the sort below changes the places in
        // the array.
        g->width = int16_t(j);
        g->height = int16_t(s->height);
        if (proportional && j < s->frameCount) {
            int32_t left, right;
            // The page entry gives the used columns of a frame directly; a vector sprite, or a
            // frame without an entry, is asked for its bounding box instead.
            const TexturePageEntry* e =
                s->kind != kSpriteKindVector && s->entries && j < s->entryCount ? s->entries[j] : nullptr;
            if (e) {
                left = e->xOffset;
                right = e->xOffset + e->cropWidth;
            } else {
                SpriteRect* box = s->GetFrameBoundingBox(j);
                left = box->left;
                right = box->right;
                MemoryManager_Free(box);
            }
            // With left 3, right 11 and separation 2 the advance is 2 + 11 - 3 = 10, and the
            // offset of -3 takes back the empty columns on the left.
            g->advance = int16_t(separation + right - left);
            g->offset = int16_t(-left);
        } else {
            g->advance = int16_t(separation + s->width);
            g->offset = 0;
        }
        if (g->code != 32) largest = std::max<int32_t>(largest, g->advance);
    }
    // The added space takes the widest advance of the other characters: 7, 12 and 9 give 12. This
    // has to come before the sort, while the space is still the last record.
    if (!hasSpace) glyphs[n - 1]->advance = int16_t(largest);
    MemoryManager_Free(decoded);
    lineHeight = s->height;
    SortByCode(glyphs, n);
    // The list holds at least the space, so there is a glyph 0 to read.
    first = glyphs[0]->code;
    last = first + n;
}

CFontLR::CFontLR(const BuiltinGlyph* table, int32_t firstCode, int32_t lastCode, int32_t textureSlot) {
    Clear();
    border = 0.5f;
    fontName = CopyText("debug");
    size = 10;
    antialias = 3;
    first = firstCode;
    last = lastCode;
    // Both ends count: codes 32 .. 127 make 96 records. A last code below the first gives a font
    // without glyphs, but still with a page entry.
    const int32_t n = lastCode - firstCode + 1;
    if (n > 0) {
        glyphs = AllocGlyphBlock(n, &glyphBlock);
        glyphCount = n;
        for (int32_t i = 0; i < n; ++i) {
            GlyphRecord* g = glyphs[i];
            g->code = uint16_t(firstCode + i);
            g->x = table[i].x;
            g->y = table[i].y;
            g->width = table[i].width;
            g->height = table[i].height;
            // The glyph's offset and kerning count stay 0 from the cleared block.
            g->advance = table[i].width;
        }
        lineHeight = TallestGlyph(glyphs, n);
    }
    // The entry's position on the texture stays 0 from the cleared allocation, so glyph positions
    // in the table count from the corner of the sheet.
    auto* e = static_cast<TexturePageEntry*>(MemoryManager_Alloc(sizeof(TexturePageEntry), kModule, __LINE__, true));
    e->width = e->cropWidth = e->imageWidth = kBuiltinImageFontSheetWidth;
    e->height = e->cropHeight = e->imageHeight = kBuiltinImageFontSheetHeight;
    e->texture = int16_t(textureSlot);
    pageEntry = e;
    ownsEntry = true;
    textureWidth = e->width;
    textureHeight = e->height;
}

CFontLR::~CFontLR() { Clear(); }

// Also called by the constructors, where the member initialisers have already made the pointers
// null and the slots -1. Leaves charset, antialias and refused as they are.
void CFontLR::Clear() {
    MemoryManager_Free(fontName);
    fontName = nullptr;
    scaleX = scaleY = 1.0f;
    size = 12;
    bold = italic = false;
    first = 32;
    last = 128;
    border = 0.0f;
    sprite = -1;
    // Only with a face is each record a block of its own. The records go while glyphs and
    // glyphCount still describe them.
    if (cache.face) {
        FT_Done_Face(cache.face);
        for (int32_t i = 0; i < glyphCount; ++i) MemoryManager_Free(glyphs[i]);
    }
    cache.Clear();
    cache.face = nullptr;
    // The face reads from this buffer, so it may be freed only after FT_Done_Face.
    MemoryManager_Free(fontFile);
    fontFile = nullptr;
    fontFileSize = 0;
    // For sprite and default fonts glyphs is the start of glyphBlock, the same address, so just
    // one of the two may be freed.
    if (glyphBlock) MemoryManager_Free(glyphBlock);
    else MemoryManager_Free(glyphs);
    glyphBlock = nullptr;
    glyphs = nullptr;
    glyphCount = 0;
    MemoryManager_Free(glyphSlots);
    glyphSlots = nullptr;
    if (cacheTexture >= 0) GR_Texture_Free(cacheTexture);
    cacheTexture = -1;
    MemoryManager_Free(alphaMap);
    alphaMap = nullptr;
    // An entry inside the container is not ours to free; one we own is taken out of the handles
    // before its memory goes.
    if (ownsEntry) {
        Texture_ForgetEntryHandle(pageEntry);
        MemoryManager_Free(pageEntry);
    }
    pageEntry = nullptr;
    ownsEntry = false;
    textureWidth = textureHeight = 0;
    lineHeight = 0;
}

// Checks everything first and sets fields only afterwards, so a false return leaves the font as
// Clear made it.
bool CFontLR::LoadFromChunk(const ChunkView& view, uint32_t entry) {
    Clear();
    const uint8_t* e = view.At(entry, kEntryBytes);
    if (!e) return false;
    const uint32_t count = ReadU32(e + 40);
    // The 64-bit product keeps a huge count from wrapping: 0x40000001 * 4 would be just 4 in 32
    // bits.
    const uint8_t* offsets = view.At(uint64_t(entry) + kEntryBytes, uint64_t(count) * 4);
    const uint32_t pageOffset = ReadU32(e + 28);
    const uint8_t* page = pageOffset ? view.At(pageOffset, sizeof(TexturePageEntry)) : nullptr;
    const uint32_t faceOffset = ReadU32(e + 4);
    const char* face = faceOffset ? view.TextAt(faceOffset) : nullptr;
    if (!offsets || (pageOffset && !page) || (faceOffset && !face) || count > 0xFFFFu) return false;
    // Every record and its pairs must lie inside the container before any is used.
    for (uint32_t i = 0; i < count; ++i) {
        // The 16-byte head is checked first because bytes 14 and 15 hold the kerning count that
        // sets the full length: 2 pairs make 16 + 2 * 4 = 24 bytes.
        const uint8_t* record = view.At(ReadU32(offsets + 4 * i), sizeof(GlyphRecord));
        if (!record || !view.At(ReadU32(offsets + 4 * i), sizeof(GlyphRecord) + 4 * uint64_t(record[14] | record[15] << 8)))
            return false;
    }

    pageEntry = reinterpret_cast<TexturePageEntry*>(const_cast<uint8_t*>(page));
    size = int32_t(ReadU32(e + 8));
    bold = ReadU32(e + 12) != 0;
    italic = ReadU32(e + 16) != 0;
    const uint32_t word = ReadU32(e + 20);
    first = int32_t(word & 0xFFFF);
    if (e[22] != 0) charset = e[22];
    // The byte is one more than the field, so 1 gives 0, no antialiasing. A zero byte leaves the
    // field unchanged.
    if (e[23] != 0) antialias = e[23] - 1;
    last = int32_t(ReadU32(e + 24));
    textureWidth = pageEntry ? pageEntry->width : 0;
    textureHeight = pageEntry ? pageEntry->height : 0;
    scaleX = ReadF32(e + 32);
    scaleY = ReadF32(e + 36);
    if (face) fontName = CopyText(face);
    glyphCount = int32_t(count);
    // Only the pointers are allocated. glyphBlock stays null, so Clear frees this array and leaves
    // the records to the container.
    glyphs = static_cast<GlyphRecord**>(
        MemoryManager_Alloc(sizeof(GlyphRecord*) * std::max<size_t>(count, 1), kModule, __LINE__, true));
    for (uint32_t i = 0; i < count; ++i)
        glyphs[i] = reinterpret_cast<GlyphRecord*>(const_cast<uint8_t*>(view.base + ReadU32(offsets + 4 * i)));
    lineHeight = TallestGlyph(glyphs, glyphCount);
    // The look-up halves the range; data that is out of order would hide glyphs from it.
    SortByCode(glyphs, glyphCount);
    return true;
}
