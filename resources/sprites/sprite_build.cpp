// resources/sprites/sprite_build.cpp: CSprite's frames made at run time: from image files and pixels, pictures,
// other sprites and read back from texture pages.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "graphics/images/bitmap.h"
#include "graphics/images/bitmap32.h"
#include "graphics/images/bitmap_loader.h"
#include "graphics/images/image_decode.h"
#include "graphics/pixel_readback.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "library/save_area.h"
#include "resources/sprites/skeleton_sprite.h"
#include "resources/sprites/sprite.h"

namespace {

// Builds a sprite's frames as pictures in memory and derives its textures, entries, bounding box
// and masks from them. A file is recognised by its first bytes, decoded to pixels, cut into equal
// frames side by side, and then passed to Rebuild. The editing methods change the picture array
// and remake what depends on it. Sprites whose entries belong to the game data have no pictures at
// first; BitmapsFromTextures makes them from the texture pages, and several edits refuse to work
// until that is done. The name and index are carried over each Clear, as they belong to the table
// slot.
constexpr const char* kModule = "Sprite_Class";

// A count of 0 or less gives null, which the loops over bitmapCount and the later free can take.
CBitmap32** AllocBitmaps(int32_t count) {
    return count > 0 ? static_cast<CBitmap32**>(
                           MemoryManager_Alloc(sizeof(CBitmap32*) * size_t(count), kModule, __LINE__, true))
                     : nullptr;
}

// Every loader here makes TBitmaps: the constructors that take one pick opaque or kept alpha.
CBitmap32* NewFrame(IBitmap* picture, bool removeBackground, bool smooth, bool keepAlpha) {
    return new CBitmap32(static_cast<TBitmap*>(picture), removeBackground, smooth, keepAlpha);
}


// The size is tested first, so data shorter than the prefix is not read past its end.
bool HasPrefix(const uint8_t* data, size_t size, const uint8_t* prefix, size_t n) {
    return size >= n && std::memcmp(data, prefix, n) == 0;
}

// Longer than the extension alone, ending in ".json" in any case.
bool IsSkeletonFileName(const char* path) {
    const size_t n = std::strlen(path);
    return n > 4 && strncasecmp(path + n - 5, ".json", 5) == 0;
}

constexpr uint8_t kJpegMagic[] = {0xFF, 0xD8, 0xFF};
// Both GIF87a and GIF89a files start with these four characters.
constexpr uint8_t kGifMagic[] = {'G', 'I', 'F', '8'};

}  // namespace

// Null items are fine, since deleting null does nothing. Pointer and count are reset together, so
// a second call finds nothing to free.
void CSprite::FreeBitmaps() {
    for (int32_t i = 0; i < bitmapCount; ++i) delete bitmaps[i];
    MemoryManager_Free(bitmaps);
    bitmaps = nullptr;
    bitmapCount = 0;
}

// Call this once the pictures, the frame size and bboxMode are in place, as everything here is
// derived from them. It is for sprites that own their entries: CopyFrom, which may share them,
// runs the steps by hand and leaves out CreateOwnedEntries.
void CSprite::Rebuild() {
    InitTextures();
    CreateOwnedEntries();
    ComputeBoundingBox();
    BuildPreciseMasks();
}

// A ".json" name whose skeleton does not read goes on as an image file of that name.
bool CSprite::LoadFromFile(const char* path, int32_t frames, bool precise_, bool transparent_, bool smooth_,
                           bool /*preload*/, int32_t xOrigin_, int32_t yOrigin_, bool keepAlpha) {
    if (path && IsSkeletonFileName(path)) {
        auto* skeleton = new CSkeletonSpriteData();
        // The skeleton is read into a separate object first, so a file that fails leaves the
        // sprite's present contents alone. On success the sprite takes ownership of it.
        if (skeleton->FromFile(path) && skeleton->IsValid()) {
            // A replaced sprite drops its frames, masks and any earlier skeleton.
            const char* keptName = name;
            const int32_t keptIndex = index;
            Clear();
            name = keptName;
            index = keptIndex;
            skeletonData = skeleton;
            frameCount = kSkeletonFrameCount;
            kind = kSpriteKindSkeleton;
            return true;
        }
        delete skeleton;
    }
    size_t size = 0;
    uint8_t* data = path ? LoadSave_ReadSaveOrBundleFile(path, &size) : nullptr;
    if (!data) return false;
    bool ok;
    // A decoder that fails, in spite of matching first bytes, makes the condition false and the
    // data is tried as the next kind. PNG is the last resort and has no prefix test here. The old
    // frames survive when every decoder fails, because Clear runs only after pixels have been
    // obtained.
    if (HasPrefix(data, size, kJpegMagic, sizeof kJpegMagic) &&
        LoadFromJPEG(data, size, frames, precise_, transparent_, smooth_, xOrigin_, yOrigin_, keepAlpha)) {
        ok = true;
    } else if (HasPrefix(data, size, kGifMagic, sizeof kGifMagic) &&
               LoadFromGIF(data, size, frames, precise_, transparent_, smooth_, xOrigin_, yOrigin_, keepAlpha)) {
        ok = true;
    } else {
        ok = LoadFromPNG(data, size, frames, precise_, transparent_, smooth_, xOrigin_, yOrigin_, keepAlpha);
    }
    MemoryManager_Free(data);
    return ok;
}

bool CSprite::LoadFromPNG(const uint8_t* data, size_t size, int32_t frames, bool precise_, bool transparent_,
                          bool smooth_, int32_t xOrigin_, int32_t yOrigin_, bool keepAlpha) {
    int32_t w = 0, h = 0;
    // The decoder hands back an image it still holds without reading the new data.
    PNG_FreeDecoder();
    const uint32_t* pixels = PNG_LoadScaled(data, size, &w, &h, false);
    if (pixels) LoadFromPixels(pixels, w, h, frames, precise_, transparent_, smooth_, xOrigin_, yOrigin_, keepAlpha);
    // The decoder owns these pixels, so they are released only after LoadFromPixels has used them.
    // The return line then tests the pointer without reading through it.
    PNG_FreeDecoder();
    return pixels != nullptr;
}

bool CSprite::LoadFromJPEG(const uint8_t* data, size_t size, int32_t frames, bool precise_, bool transparent_,
                           bool smooth_, int32_t xOrigin_, int32_t yOrigin_, bool keepAlpha) {
    int32_t w = 0, h = 0;
    uint32_t* pixels = JPEG_Decode(data, size, &w, &h);
    if (!pixels) return false;
    LoadFromPixels(pixels, w, h, frames, precise_, transparent_, smooth_, xOrigin_, yOrigin_, keepAlpha);
    // Unlike the PNG pixels, this buffer is handed over to the caller and has to be freed here.
    MemoryManager_Free(pixels);
    return true;
}

bool CSprite::LoadFromGIF(const uint8_t* data, size_t size, int32_t frames, bool precise_, bool transparent_,
                          bool smooth_, int32_t xOrigin_, int32_t yOrigin_, bool keepAlpha) {
    int32_t w = 0, h = 0;
    uint32_t* pixels = GIF_Decode(data, size, &w, &h);
    if (!pixels) return false;
    LoadFromPixels(pixels, w, h, frames, precise_, transparent_, smooth_, xOrigin_, yOrigin_, keepAlpha);
    MemoryManager_Free(pixels);
    return true;
}

bool CSprite::LoadFromPixels(const uint32_t* pixels, int32_t w, int32_t h, int32_t frames, bool precise_,
                             bool transparent_, bool smooth_, int32_t xOrigin_, int32_t yOrigin_, bool keepAlpha) {
    BitmapLoader* loader = BitmapLoader_Open(pixels, w, h);
    LoadStrip(loader, transparent_, smooth_, frames, keepAlpha);
    delete loader;
    // These fields are set after LoadStrip, because it clears the sprite, and before Rebuild,
    // which works out the bounding box and masks.
    xOrigin = xOrigin_;
    yOrigin = yOrigin_;
    bboxMode = kBBoxModeAutomatic;
    preload = true;
    precise = precise_;
    Rebuild();
    return true;
}

void CSprite::LoadStrip(IBitmapLoader* loader, bool transparent_, bool smooth_, int32_t frames, bool keepAlpha) {
    // The picture is fetched before Clear and belongs to this method, which deletes it below.
    // Without a picture the sprite ends up cleared, with just its name, index and two flags set.
    IBitmap* picture = loader ? loader->GetFrame(0) : nullptr;
    const char* keptName = name;
    const int32_t keptIndex = index;
    Clear();
    name = keptName;
    index = keptIndex;
    transparent = transparent_;
    smooth = smooth_;
    if (!picture) {
        DebugConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    frames = std::max(frames, 1);
    // Columns to the right that do not fill a whole frame are dropped.
    width = picture->GetWidth() / frames;
    height = picture->GetHeight();
    // With keepAlpha the removal and smoothing flags are passed as false, so the alpha stays as
    // decoded; the sprite's own transparent and smooth fields still hold what was asked for.
    // Converting the whole strip once lets each frame be a plain cut from it.
    CBitmap32* whole = keepAlpha ? NewFrame(picture, false, false, true) : NewFrame(picture, transparent_, smooth_, false);
    delete picture;
    frameCount = frames;
    bitmaps = AllocBitmaps(frames);
    bitmapCount = frames;
    for (int32_t i = 0; i < frames; ++i) bitmaps[i] = new CBitmap32(*whole, i * width, 0, width, height);
    delete whole;
}

// Makes a sprite of one frame, replacing what was there. The picture stays the caller's and is not
// deleted, unlike the one in LoadStrip.
void CSprite::CreateFromBitmap(IBitmap* picture, bool precise_, bool transparent_, bool smooth_, bool preload_,
                               int32_t xOrigin_, int32_t yOrigin_, bool keepAlpha) {
    const char* keptName = name;
    const int32_t keptIndex = index;
    Clear();
    name = keptName;
    index = keptIndex;
    frameCount = 1;
    width = picture ? picture->GetWidth() : 0;
    height = picture ? picture->GetHeight() : 0;
    transparent = transparent_;
    smooth = smooth_;
    preload = preload_;
    precise = precise_;
    xOrigin = xOrigin_;
    yOrigin = yOrigin_;
    bboxMode = kBBoxModeAutomatic;
    bitmaps = AllocBitmaps(1);
    bitmapCount = 1;
    bitmaps[0] = NewFrame(picture, transparent_, smooth_, keepAlpha);
    Rebuild();
}

void CSprite::AddFrameFromBitmap(IBitmap* picture, bool transparent_, bool smooth_, bool keepAlpha) {
    // Shared entries belong to the game data and cannot be rebuilt for an added frame, so the
    // sprite is left unchanged.
    if (entries && !ownsEntries) return;
    // The first frame sets the sprite's size; later ones are resized to it below.
    if (frameCount == 0) {
        width = picture ? picture->GetWidth() : 0;
        height = picture ? picture->GetHeight() : 0;
    }
    const int32_t count = frameCount + 1;
    auto* grown = AllocBitmaps(count);
    // The picture pointers move to the new array without being copied, so the old array is freed
    // but not its pictures. Pictures beyond frameCount are deleted: with 3 frames and 5 pictures,
    // items 0 to 2 move, 3 and 4 are deleted, and the new frame becomes item 3.
    for (int32_t i = 0; i < std::min(bitmapCount, count - 1); ++i) grown[i] = bitmaps[i];
    for (int32_t i = count - 1; i < bitmapCount; ++i) delete bitmaps[i];
    MemoryManager_Free(bitmaps);
    bitmaps = grown;
    bitmapCount = count;
    frameCount = count;
    bitmaps[count - 1] = NewFrame(picture, transparent_, smooth_, keepAlpha);
    bitmaps[count - 1]->Resize(width, height);
    Rebuild();
}

void CSprite::Merge(const CSprite& other) {
    if (frameCount == 0) {
        width = other.width;
        height = other.height;
    }
    if (bitmapCount == 0) Error_BuildReport("sprite_merge() requires the destination sprite to have been duplicated", 0);
    if (other.bitmapCount == 0) Error_BuildReport("sprite_merge() requires the source sprite to have been duplicated", 0);
    // Frames without pictures cannot be merged. A sprite with no frames at all gets past this
    // test: as a destination it has just taken the other's size, and as a source it adds nothing.
    if ((bitmapCount == 0 && frameCount > 0) || (other.bitmapCount == 0 && other.frameCount > 0)) return;
    // Both sprites' frames are pictures here (or there are none), so frame and picture counts agree.
    const int32_t added = std::min(other.frameCount, other.bitmapCount);
    const int32_t count = bitmapCount + added;
    auto* grown = AllocBitmaps(count);
    for (int32_t i = 0; i < bitmapCount; ++i) grown[i] = bitmaps[i];
    // The other sprite's pictures are copied and brought to this sprite's size. Merging 3 frames
    // into 2 gives 5, with the copies in items 2 to 4.
    for (int32_t i = 0; i < added; ++i) {
        grown[bitmapCount + i] = new CBitmap32(*other.bitmaps[i]);
        grown[bitmapCount + i]->Resize(width, height);
    }
    // Freed after the loop because other may be this same sprite, whose old array is still being
    // read there.
    MemoryManager_Free(bitmaps);
    bitmaps = grown;
    bitmapCount = count;
    frameCount += added;
    Rebuild();
}

void CSprite::SetAlphaFromSprite(const CSprite& other) {
    if (other.frameCount <= 0) return;
    if (entries && !ownsEntries) {
        Error_BuildReport("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated", 0);
        return;
    }
    if (other.entries && !other.ownsEntries) {
        Error_BuildReport("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", 0);
        return;
    }
    // Keeps the divisor in the loop above 0, together with the frameCount test at the top.
    if (other.bitmapCount <= 0) return;
    for (int32_t i = 0; i < bitmapCount; ++i) {
        // Source frames repeat when there are fewer of them: 5 frames here and 2 in the source use
        // 0, 1, 0, 1, 0.
        const CBitmap32* source = other.bitmaps[i % std::min(other.frameCount, other.bitmapCount)];
        if (bitmaps[i] && source) bitmaps[i]->AlphaFrom(*source);
    }
    // Only the textures and entries are remade; the bounding box and masks are not worked out
    // again.
    InitTextures();
    CreateOwnedEntries();
}

// Sprites of other kinds are not copied, and this one then keeps its contents. The source must be
// a different object, since Clear runs before its fields are read.
void CSprite::CopyFrom(const CSprite& other) {
    if (other.kind != kSpriteKindBitmap) return;
    const char* keptName = name;
    const int32_t keptIndex = index;
    Clear();
    name = keptName;
    index = keptIndex;
    width = other.width;
    height = other.height;
    // The box is copied rather than computed, which is why Rebuild is not used at the end: a box
    // that was set by hand survives.
    bbox = other.bbox;
    transparent = other.transparent;
    smooth = other.smooth;
    preload = other.preload;
    bboxMode = other.bboxMode;
    precise = other.precise;
    xOrigin = other.xOrigin;
    yOrigin = other.yOrigin;
    frameCount = other.frameCount;
    cullRadius = other.cullRadius;
    const bool sharesEntries = other.entries && !other.ownsEntries;
    if (sharesEntries) {
        // The entries stay in the game data; the array is this sprite's own, since every sprite frees
        // its array.
        entries = static_cast<TexturePageEntry**>(MemoryManager_Alloc(
            sizeof(TexturePageEntry*) * size_t(std::max(other.entryCount, 1)), kModule, __LINE__, true));
        if (other.entryCount > 0) std::memcpy(entries, other.entries, sizeof(TexturePageEntry*) * size_t(other.entryCount));
        entryCount = other.entryCount;
        ownsEntries = false;
    }
    bitmaps = AllocBitmaps(other.bitmapCount);
    bitmapCount = other.bitmapCount;
    for (int32_t i = 0; i < bitmapCount; ++i) bitmaps[i] = other.bitmaps[i] ? new CBitmap32(*other.bitmaps[i]) : nullptr;
    InitTextures();
    // When entries are shared, the array made above already describes the frames, so creating
    // owned ones would replace it.
    if (!sharesEntries) CreateOwnedEntries();
    BuildPreciseMasks();
}

// Gives true with no pictures when frameCount is 0. On failure part way the pictures made so far
// stay, so a caller must not take a nonzero bitmapCount for success.
bool CSprite::BitmapsFromTextures() {
    if (kind != kSpriteKindBitmap) return false;
    FreeBitmaps();
    bitmaps = AllocBitmaps(frameCount);
    for (int32_t i = 0; i < frameCount; ++i) {
        const TexturePageEntry* e = entries && i < entryCount ? entries[i] : nullptr;
        if (!e) return false;
        uint8_t* block = GR_Texture_ReadPixelsAt(GR_Texture_GetPage(e->texture), e->x, e->y, e->width, e->height);
        if (!block) return false;
        // Pages may hold a frame scaled down by a whole factor; a crop narrower than the stored width
        // (or a width of 0) gives no factor, and 1 keeps the picture as stored.
        const int32_t k = std::max(e->width > 0 ? int32_t(double(e->cropWidth) / double(e->width)) : 0, 1);
        const int32_t w = e->imageWidth / k, h = e->imageHeight / k;
        IBitmap* picture = TBitmap::Create(kBitmapFormat32Bit, w, h);
        int32_t pitch = 0;
        uint8_t* rows = picture->Lock(0, nullptr, &pitch);
        const int32_t left = e->xOffset / k, top = e->yOffset / k;
        // Only what lies inside the picture is copied: entries are outside input.
        const int32_t cols = std::min<int32_t>(e->width, w - left), lines = std::min<int32_t>(e->height, h - top);
        for (int32_t r = 0; r < lines && cols > 0; ++r)
            std::memcpy(rows + int64_t(top + r) * pitch + int64_t(left) * 4, block + size_t(r) * e->width * 4,
                        size_t(cols) * 4);
        picture->Unlock(rows);
        bitmaps[i] = NewFrame(picture, false, false, true);
        // Counted up as each frame is finished, so that after an early return FreeBitmaps covers
        // exactly the pictures that exist.
        bitmapCount = i + 1;
        delete picture;
        MemoryManager_Free(block);
    }
    return true;
}

// Gives null for a frame that has no picture in memory, even if it can be drawn from a texture
// page; BitmapsFromTextures has to run first for those.
IBitmap* CSprite::FrameToTBitmap(int32_t frame) const {
    if (frame < 0 || frame >= frameCount || kind != kSpriteKindBitmap || !bitmaps || frame >= bitmapCount ||
        !bitmaps[frame])
        return nullptr;
    return bitmaps[frame]->ToTBitmap();
}
