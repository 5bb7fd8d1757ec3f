// resources/background.cpp: CBackground's life, texture and entry, its BGND entry, and the pictures it is made from.
#include "resources/background.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "graphics/images/bitmap.h"
#include "graphics/images/bitmap32.h"
#include "graphics/images/bitmap_loader.h"
#include "graphics/images/image_decode.h"
#include "graphics/pixel_readback.h"
#include "graphics/texture_builtins.h"
#include "graphics/texture_page.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "library/save_area.h"
#include "resources/chunk_view.h"

namespace {

// Holds a background as a page entry borrowed from the loaded container, or as a 32-bit picture
// with its own texture slot and its own entry. The paths that make a picture end alike:
// InitTexture uploads it, then CreateOwnedEntry records the new slot, so that order matters. Image
// files pass from LoadFromFile through DecodeImage and a format loader to LoadFromPixels and
// CreateFromTBitmap. ownsEntry decides whether the entry may be freed, since a borrowed one points
// into the container's memory. BitmapFromTexture turns the borrowed form into the owned one.
constexpr const char* kModule = "Background_Class";

// BGND entry layout: name, transparent, smooth, preload, page entry; then the tile-set block.
constexpr uint32_t kEntryBytes = 20;
// Counted from the entry's start, so it includes the 20 bytes above; the tile table follows
// directly behind it.
constexpr uint32_t kTileBlockBytes = 64;

// Copies the bytes instead of casting the pointer, so the address needs no alignment.
int32_t ReadS32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return int32_t(v);
}

constexpr uint8_t kJpegMagic[] = {0xFF, 0xD8, 0xFF};
constexpr uint8_t kGifMagic[] = {'G', 'I', 'F', '8'};
constexpr uint8_t kPngMagic[] = {0x89, 'P', 'N', 'G'};

bool HasPrefix(const uint8_t* data, size_t size, const uint8_t* prefix, size_t n) {
    return data && size >= n && std::memcmp(data, prefix, n) == 0;
}

}  // namespace

// Clear releases whatever the fields hold, so picture, ownsEntry and textureSlot need initial
// values before this body runs.
CBackground::CBackground() { Clear(); }

CBackground::~CBackground() { Clear(); }

// Frees the entry only when it is owned, and drops the handle registered for it first. entry
// itself is left as it was, so the caller must overwrite it at once, as Clear and CreateOwnedEntry
// do.
void CBackground::FreeOwnedEntry() {
    if (ownsEntry) {
        Texture_ForgetEntryHandle(entry);
        MemoryManager_Free(entry);
    }
    ownsEntry = false;
}

void CBackground::Clear() {
    delete picture;
    picture = nullptr;
    width = height = 0;
    transparent = smooth = preload = false;
    FreeOwnedEntry();
    entry = nullptr;
    FreeTexture();
    tileWidth = tileHeight = tileBorderX = tileBorderY = tilesPerRow = 0;
}

// Reads one entry from the container. The checks that can fail come before the fields are filled,
// so a false result leaves the page entry unset and the sizes at 0. A page entry offset of 0 is
// allowed and means no picture.
bool CBackground::LoadFromChunk(const ChunkView& view, uint32_t entryOffset, bool version2) {
    Clear();
    const uint8_t* e = view.At(entryOffset, kEntryBytes);
    if (!e) return false;
    const uint32_t pageEntry = uint32_t(ReadS32(e + 16));
    TexturePageEntry* found = nullptr;
    if (pageEntry != 0) {
        const uint8_t* at = view.At(pageEntry, sizeof(TexturePageEntry));
        if (!at) return false;
        // Points into the container without copying. ownsEntry stays false after Clear, so this
        // entry is never freed here.
        found = reinterpret_cast<TexturePageEntry*>(const_cast<uint8_t*>(at));
    }
    if (version2) {
        const uint8_t* block = view.At(entryOffset, kTileBlockBytes);
        if (block && ReadS32(block + 20) >= 2) {
            const int32_t perTile = ReadS32(block + 44), count = ReadS32(block + 48);
            // Negative counts become 0 before the product. Each factor is below 2^31, so even ids
            // * 4 fits in 64 bits. For example, 2 frames for each of 100 tiles give 200 ids, or
            // 800 bytes to check.
            const uint64_t ids = uint64_t(std::max(perTile, 0)) * uint64_t(std::max(count, 0));
            // The tile table is used in place: it must lie whole inside the container.
            const uint8_t* table = view.At(uint64_t(entryOffset) + kTileBlockBytes, ids * 4);
            if (!table) return false;
            tileWidth = ReadS32(block + 24);
            tileHeight = ReadS32(block + 28);
            tileBorderX = ReadS32(block + 32);
            tileBorderY = ReadS32(block + 36);
            tilesPerRow = ReadS32(block + 40);
            framesPerTile = perTile;
            tileCount = count;
            std::memcpy(&frameLengthMicros, block + 56, 8);
            tileTable = table;
        }
    }
    entry = found;
    if (found) {
        width = int16_t(found->imageWidth);
        height = int16_t(found->imageHeight);
    }
    transparent = ReadS32(e + 4) != 0;
    smooth = ReadS32(e + 8) != 0;
    preload = ReadS32(e + 12) != 0;
    return true;
}

TextureRef CBackground::GetTexture() const {
    // An entry wins over the slot; the bare slot is used only when there is no entry.
    return entry ? TextureRef_Entry(entry) : TextureRef_Slot(textureSlot);
}

void CBackground::FreeTexture() {
    if (textureSlot >= 0) GR_Texture_Free(textureSlot);
    textureSlot = -1;
}

// Call again after each change to the picture, since the old slot is given up and a new one made.
// Without a picture the slot ends as -1, and nothing is preloaded.
void CBackground::InitTexture() {
    FreeTexture();
    textureSlot = picture ? GR_Texture_CreateFromBitmap(picture) : -1;
    if (preload && textureSlot >= 0) GR_Texture_Preload(textureSlot);
}

void CBackground::CreateOwnedEntry() {
    // A borrowed entry is left in place, and without a picture there is no size to describe. An
    // owned entry is replaced, because it still names the previous texture slot.
    if ((entry && !ownsEntry) || !picture) return;
    FreeOwnedEntry();
    auto* e = static_cast<TexturePageEntry*>(MemoryManager_Alloc(sizeof(TexturePageEntry), kModule, __LINE__, true));
    const uint16_t w = uint16_t(picture->GetWidth()), h = uint16_t(picture->GetHeight());
    e->width = e->cropWidth = e->imageWidth = w;
    e->height = e->cropHeight = e->imageHeight = h;
    // Takes the slot as it is now, so InitTexture has to come first.
    e->texture = int16_t(textureSlot);
    entry = e;
    ownsEntry = true;
}

void CBackground::CopyFrom(const CBackground& other) {
    // Clear would destroy the source if an object were copied onto itself.
    if (&other == this) return;
    Clear();
    width = other.width;
    height = other.height;
    transparent = other.transparent;
    smooth = other.smooth;
    preload = other.preload;
    const bool sharesEntry = other.entry && !other.ownsEntry;
    // A borrowed entry is shared by pointer, so both backgrounds depend on the same container
    // memory. An owned one is rebuilt below for the copy's own texture, which keeps the two
    // lifetimes separate.
    if (sharesEntry) entry = other.entry;
    if (other.picture) picture = new CBitmap32(*other.picture);
    InitTexture();
    if (!sharesEntry) CreateOwnedEntry();
}

bool CBackground::BitmapFromTexture() {
    if (picture || !entry) return false;
    // A copy, because the pointer is dropped or its memory freed further down.
    const TexturePageEntry e = *entry;
    uint8_t* block = GR_Texture_ReadPixelsAt(GR_Texture_GetPage(e.texture), e.x, e.y, e.width, e.height);
    if (!block) return false;
    // Pages may hold a picture scaled down by a whole factor; a crop narrower than the stored width
    // (or a width of 0) gives no factor, and 1 keeps the picture as stored.
    const int32_t k = std::max(e.width > 0 ? int32_t(double(e.cropWidth) / double(e.width)) : 0, 1);
    // With a stored width of 100 and a crop width of 200, k is 2, so an image of 200 by 80 becomes
    // a picture of 100 by 40. The offsets are divided by the same factor.
    const int32_t w = e.imageWidth / k, h = e.imageHeight / k;
    IBitmap* copy = TBitmap::Create(kBitmapFormat32Bit, w, h);
    int32_t pitch = 0;
    uint8_t* rows = copy->Lock(0, nullptr, &pitch);
    const int32_t left = e.xOffset / k, top = e.yOffset / k;
    // Only what lies inside the picture is copied: entries are outside input.
    const int32_t cols = std::min<int32_t>(e.width, w - left), lines = std::min<int32_t>(e.height, h - top);
    for (int32_t r = 0; r < lines && cols > 0; ++r)
        std::memcpy(rows + int64_t(top + r) * pitch + int64_t(left) * 4, block + size_t(r) * e.width * 4,
                    size_t(cols) * 4);
    copy->Unlock(rows);
    picture = new CBitmap32(static_cast<TBitmap*>(copy), false, false, true);
    delete copy;
    MemoryManager_Free(block);
    const bool hadEntry = entry != nullptr;
    // A borrowed entry must be let go, or CreateOwnedEntry would return without making one for the
    // new picture.
    if (entry && !ownsEntry) entry = nullptr;
    InitTexture();
    CreateOwnedEntry();
    if (hadEntry && entry) {
        // The new entry was built from the reduced picture, so its logical sizes are scaled back
        // up: with k = 2, a width of 100 becomes 200 again while the stored width stays 100.
        entry->cropWidth = uint16_t(entry->cropWidth * k);
        entry->cropHeight = uint16_t(entry->cropHeight * k);
        entry->imageWidth = entry->cropWidth;
        entry->imageHeight = entry->cropHeight;
    }
    return true;
}

void CBackground::CreateFromTBitmap(IBitmap* source, bool transparent_, bool smooth_, bool preload_, bool keepAlpha) {
    Clear();
    transparent = transparent_;
    smooth = smooth_;
    preload = preload_;
    if (!source) return;
    width = source->GetWidth();
    height = source->GetHeight();
    const int32_t m = Textures_GetMaxTextureSize();
    IBitmap* replacement = nullptr;
    // An oversized source is not scaled; a single-colour picture cut to the limit takes its place.
    // With a limit of 4096, an image of 5000 by 300 becomes 4096 by 300.
    if (width > m || height > m) {
        DebugConsole->Output("Error creating background: image width or height exceeds maximum texture size of %d\n", m);
        width = std::min(width, m);
        height = std::min(height, m);
        replacement = TBitmap::Create(kBitmapFormat32Bit, width, height);
        int32_t pitch = 0;
        uint8_t* rows = replacement->Lock(0, nullptr, &pitch);
        for (int32_t y = 0; y < height; ++y) {
            // Rows are found through the pitch Lock returned, which need not equal width * 4.
            uint8_t* p = rows + int64_t(y) * pitch;
            for (int32_t x = 0; x < width; ++x, p += 4) {
                p[0] = 0;
                p[1] = 0;
                p[2] = 0xFF;
                p[3] = 0xFF;
            }
        }
        replacement->Unlock(rows);
    }
    IBitmap* used = replacement ? replacement : source;
    picture = new CBitmap32(static_cast<TBitmap*>(used), transparent_, smooth_, keepAlpha);
    delete replacement;
    InitTexture();
    CreateOwnedEntry();
}

void CBackground::CreateColour(int32_t w, int32_t h, uint32_t colour, bool preload_) {
    Clear();
    preload = preload_;
    width = w;
    height = h;
    picture = new CBitmap32(w, h, colour);
    InitTexture();
    CreateOwnedEntry();
}

void CBackground::CreateGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind,
                                 bool preload_) {
    Clear();
    preload = preload_;
    width = w;
    height = h;
    picture = new CBitmap32(w, h, colour1, colour2, kind);
    InitTexture();
    CreateOwnedEntry();
}

// Both backgrounds need a picture in memory, which one loaded from the container lacks until
// BitmapFromTexture has run. The texture is then remade so that the new alpha reaches it.
void CBackground::SetAlphaFrom(const CBackground& other) {
    if (!picture || !other.picture) {
        DebugConsole->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    picture->AlphaFrom(*other.picture);
    InitTexture();
    CreateOwnedEntry();
}

bool CBackground::LoadFromFile(const char* name, bool transparent_, bool smooth_, bool preload_, bool keepAlpha) {
    size_t size = 0;
    uint8_t* data = nullptr;
    if (name) data = LoadSave_ReadSaveOrBundleFile(name, &size);
    // The old texture goes even when the read or decoding fails, while the picture and sizes
    // change only after a successful decode.
    FreeTexture();
    const bool ok = data && DecodeImage(name, data, size, transparent_, smooth_, preload_, keepAlpha);
    MemoryManager_Free(data);
    return ok;
}

// The format is chosen by the leading bytes, not by the file name, which serves only the message.
// A matching prefix whose decoder fails ends in the same message and false.
bool CBackground::DecodeImage(const char* path, const uint8_t* data, size_t size, bool transparent_, bool smooth_,
                              bool preload_, bool keepAlpha) {
    if (HasPrefix(data, size, kJpegMagic, sizeof kJpegMagic) &&
        LoadFromJPEG(data, size, transparent_, smooth_, preload_, keepAlpha))
        return true;
    if (HasPrefix(data, size, kGifMagic, sizeof kGifMagic) &&
        LoadFromGIF(data, size, transparent_, smooth_, preload_, keepAlpha))
        return true;
    if (HasPrefix(data, size, kPngMagic, sizeof kPngMagic) &&
        LoadFromPNG(data, size, transparent_, smooth_, preload_, keepAlpha))
        return true;
    DebugConsole->Output("Failed to decode background data in %s\n", path ? path : "");
    return false;
}

bool CBackground::LoadFromPNG(const uint8_t* data, size_t size, bool transparent_, bool smooth_, bool preload_,
                              bool keepAlpha) {
    int32_t w = 0, h = 0;
    // The decoder hands back an image it still holds without reading the new data.
    PNG_FreeDecoder();
    const uint32_t* pixels = PNG_LoadScaled(data, size, &w, &h, false);
    if (pixels) LoadFromPixels(pixels, w, h, transparent_, smooth_, preload_, keepAlpha);
    // Released only after LoadFromPixels has used the pixels, because they belong to the decoder.
    // JPEG and GIF pixels are instead freed by their loaders here.
    PNG_FreeDecoder();
    return pixels != nullptr;
}

bool CBackground::LoadFromJPEG(const uint8_t* data, size_t size, bool transparent_, bool smooth_, bool preload_,
                               bool keepAlpha) {
    int32_t w = 0, h = 0;
    uint32_t* pixels = JPEG_Decode(data, size, &w, &h);
    if (!pixels) return false;
    LoadFromPixels(pixels, w, h, transparent_, smooth_, preload_, keepAlpha);
    MemoryManager_Free(pixels);
    return true;
}

bool CBackground::LoadFromGIF(const uint8_t* data, size_t size, bool transparent_, bool smooth_, bool preload_,
                              bool keepAlpha) {
    int32_t w = 0, h = 0;
    uint32_t* pixels = GIF_Decode(data, size, &w, &h);
    if (!pixels) return false;
    LoadFromPixels(pixels, w, h, transparent_, smooth_, preload_, keepAlpha);
    MemoryManager_Free(pixels);
    return true;
}

bool CBackground::LoadFromPixels(const uint32_t* pixels, int32_t w, int32_t h, bool transparent_, bool smooth_,
                                 bool preload_, bool keepAlpha) {
    BitmapLoader* loader = BitmapLoader_Open(pixels, w, h);
    IBitmap* frame = loader->GetFrame(0);
    // The frame is the source of the new picture, so it and the loader are deleted only after this
    // call.
    CreateFromTBitmap(frame, transparent_, smooth_, preload_, keepAlpha);
    delete frame;
    delete loader;
    return true;
}
