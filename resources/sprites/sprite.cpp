// resources/sprites/sprite.cpp: CSprite's life: construction, clearing, frame textures and owned page entries.
#include "resources/sprites/sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/memory_manager.h"
#include "graphics/images/bitmap32.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "resources/sprites/skeleton_sprite.h"

namespace {

constexpr const char* kModule = "Sprite_Class";

}  // namespace

int32_t Sprite_CullRadius(int32_t width, int32_t height, int32_t xOrigin, int32_t yOrigin) {
    const int64_t corners[4][2] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
    int32_t radius = 0;
    for (const auto& corner : corners) {
        // Squares are exact integers first, then single precision; sum and root round to single
        // precision after each step, as the drawing code's radius always has.
        const int64_t dx = corner[0] - xOrigin;
        const int64_t dy = corner[1] - yOrigin;
        // 128-bit: a difference of two int32 values squares past the int64 range.
        const float sx = float(static_cast<__int128>(dx) * dx);
        const float sy = float(static_cast<__int128>(dy) * dy);
        const float sum = float(double(sx) + double(sy));
        const float root = float(std::sqrt(double(sum)));
        const double up = std::ceil(double(root));
        const int32_t r = up >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                             : int32_t(up);
        radius = std::max(radius, r);
    }
    return radius;
}

CSprite::CSprite() { Clear(); }

CSprite::~CSprite() { Clear(); }

void CSprite::FreeOwnedEntries() {
    if (ownsEntries) {
        for (int32_t i = 0; i < ownedEntryCount; ++i) MemoryManager_Free(entries[i]);
        ownsEntries = false;
        ownedEntryCount = 0;
    }
    // The array belongs to the sprite in both cases; only the entries may lie in the game data.
    MemoryManager_Free(entries);
    entries = nullptr;
    entryCount = 0;
}

void CSprite::Clear() {
    FreeVectorData();
    delete skeletonData;
    skeletonData = nullptr;
    vectorFromChunk = false;
    FreeOwnedEntries();
    for (int32_t i = 0; i < bitmapCount; ++i) delete bitmaps[i];
    for (int32_t i = 0; i < textureCount; ++i) {
        if (textures[i] >= 0) GR_Texture_Free(textures[i]);
    }
    MemoryManager_Free(bitmaps);
    MemoryManager_Free(textures);
    bitmaps = nullptr;
    textures = nullptr;
    bitmapCount = 0;
    textureCount = 0;
    frameCount = 0;

    bbox = {0, 0, 0, 0};
    width = 1;
    height = 1;
    transparent = true;
    smooth = false;
    preload = true;
    bboxMode = kBBoxModeAutomatic;
    precise = true;
    xOrigin = 0;
    yOrigin = 0;
    FreeMasks();
    // Packed masks describe the frames just dropped; unpacked later at another frame size they
    // would be read past their end.
    storedMaskCount = 0;
    storedMasks = nullptr;
    name = nullptr;
    index = 0;
    kind = kSpriteKindBitmap;
}

TextureRef CSprite::GetTexture(int32_t frame) const {
    if (kind != kSpriteKindBitmap || frameCount <= 0) return kTextureRefNone;
    int32_t f = frame % frameCount;
    if (f < 0) f += frameCount;
    if (entries && !ownsEntries) {
        // A frame without an entry has no texture, not slot 0.
        return f < entryCount && entries[f] ? TextureRef_Entry(entries[f]) : kTextureRefNone;
    }
    if (!textures || f >= textureCount) return kTextureRefNone;
    return TextureRef_Slot(textures[f]);
}

void CSprite::FreeTextures() {
    for (int32_t i = 0; i < textureCount; ++i) {
        if (textures[i] >= 0) {
            GR_Texture_Free(textures[i]);
            textures[i] = -1;
        }
    }
}

void CSprite::InitTextures() {
    FreeTextures();
    if ((entries && !ownsEntries) || kind != kSpriteKindBitmap) return;
    MemoryManager_Free(textures);
    textures = nullptr;
    textureCount = 0;
    if (frameCount <= 0) return;
    textures = static_cast<int32_t*>(
        MemoryManager_Alloc(sizeof(int32_t) * size_t(frameCount), kModule, __LINE__, false));
    textureCount = frameCount;
    for (int32_t i = 0; i < frameCount; ++i) {
        textures[i] = i < bitmapCount ? GR_Texture_CreateFromBitmap(bitmaps[i]) : -1;
        if (preload && textures[i] >= 0) GR_Texture_Preload(textures[i]);
    }
}

void CSprite::CreateOwnedEntries() {
    if (entries && !ownsEntries) return;
    FreeOwnedEntries();
    // Never a null array: "has entries" is how a sprite says its frames have page entries.
    entries = static_cast<TexturePageEntry**>(
        MemoryManager_Alloc(sizeof(TexturePageEntry*) * size_t(std::max(bitmapCount, 1)), kModule, __LINE__, true));
    for (int32_t i = 0; i < bitmapCount; ++i) {
        auto* e = static_cast<TexturePageEntry*>(
            MemoryManager_Alloc(sizeof(TexturePageEntry), kModule, __LINE__, true));
        const uint16_t w = bitmaps[i] ? uint16_t(bitmaps[i]->GetWidth()) : 0;
        const uint16_t h = bitmaps[i] ? uint16_t(bitmaps[i]->GetHeight()) : 0;
        e->width = w;
        e->height = h;
        e->cropWidth = w;
        e->cropHeight = h;
        e->imageWidth = w;
        e->imageHeight = h;
        e->texture = int16_t(i < textureCount ? textures[i] : -1);
        entries[i] = e;
    }
    ownsEntries = true;
    ownedEntryCount = bitmapCount;
    entryCount = bitmapCount;
}
