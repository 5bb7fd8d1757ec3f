// resources/sprites/sprite_chunk.cpp: one SPRT entry read into a CSprite: fields, extended header, frames, packed masks.
#include <algorithm>
#include <cstring>
#include <limits>

#include "core/game_header.h"
#include "core/memory_manager.h"
#include "graphics/texture_page_entry.h"
#include "resources/chunk_view.h"
#include "resources/sprites/skeleton_sprite.h"
#include "resources/sprites/sprite.h"

namespace {

constexpr const char* kModule = "Sprite_Class";

// Entry words, offsets from the entry's first byte. The box is stored left, right, bottom, top.
constexpr uint32_t kEntryWidth = 4;
constexpr uint32_t kEntryHeight = 8;
constexpr uint32_t kEntryBoxLeft = 12;
constexpr uint32_t kEntryBoxRight = 16;
constexpr uint32_t kEntryBoxBottom = 20;
constexpr uint32_t kEntryBoxTop = 24;
constexpr uint32_t kEntryTransparent = 28;
constexpr uint32_t kEntrySmooth = 32;
constexpr uint32_t kEntryPreload = 36;
constexpr uint32_t kEntryBoxMode = 40;
constexpr uint32_t kEntryCollisionKind = 44;
constexpr uint32_t kEntryXOrigin = 48;
constexpr uint32_t kEntryYOrigin = 52;
constexpr uint32_t kEntryFrameCount = 56;
constexpr uint32_t kEntryClassicKindData = 60;
// Extended header, announced by a frame count of -1; the word at 60 is the entry's format version.
constexpr uint32_t kEntryKind = 64;
constexpr uint32_t kEntrySpeed = 68;      // version-2 mode only
constexpr uint32_t kEntrySpeedType = 72;  // version-2 mode only
constexpr uint32_t kEntryExtendedKindData = 68;
constexpr uint32_t kEntryExtendedKindDataV2 = 76;

constexpr int32_t kExtendedHeaderMarker = -1;
constexpr int32_t kCollisionPrecise = 1;
constexpr int32_t kCollisionRotatedBox = 2;
constexpr uint32_t kVectorEntryListFromVersion = 8;

// An array of `count` page entries named by the offsets that follow; 0 gives a frame without an
// entry. Null when an offset or its entry lies outside the container.
TexturePageEntry** ReadEntryList(const ChunkView& view, ChunkCursor& in, uint32_t count) {
    if (!view.Contains(in.Here(), uint64_t(count) * 4)) return nullptr;
    // Game-data page entries are changed in place when the textures are read: the container is
    // the loader's own writable copy.
    auto** list = static_cast<TexturePageEntry**>(
        MemoryManager_Alloc(sizeof(TexturePageEntry*) * (count ? count : 1), kModule, __LINE__, true));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        in.U32(&offset);
        if (offset == 0) continue;
        const uint8_t* at = view.At(offset, sizeof(TexturePageEntry));
        if (!at) {
            MemoryManager_Free(list);
            return nullptr;
        }
        list[i] = reinterpret_cast<TexturePageEntry*>(const_cast<uint8_t*>(at));
    }
    return list;
}

}  // namespace

bool CSprite::LoadFromChunk(const ChunkView& view, uint32_t entry, const char** why) {
    Clear();
    // A refused entry leaves the sprite empty, not half read.
    auto refuse = [this] {
        Clear();
        return false;
    };
    int32_t w[15];
    ChunkCursor head(view, entry);
    for (int32_t& word : w) {
        if (!head.S32(&word)) return refuse();
    }
    width = w[kEntryWidth / 4];
    height = w[kEntryHeight / 4];
    bbox = {w[kEntryBoxLeft / 4], w[kEntryBoxTop / 4], w[kEntryBoxRight / 4], w[kEntryBoxBottom / 4]};
    transparent = w[kEntryTransparent / 4] != 0;
    smooth = w[kEntrySmooth / 4] != 0;
    preload = w[kEntryPreload / 4] != 0;
    bboxMode = w[kEntryBoxMode / 4];
    precise = w[kEntryCollisionKind / 4] == kCollisionPrecise;
    rotatedBoxCollision = w[kEntryCollisionKind / 4] == kCollisionRotatedBox;
    xOrigin = w[kEntryXOrigin / 4];
    yOrigin = w[kEntryYOrigin / 4];
    frameCount = w[kEntryFrameCount / 4];

    uint64_t kindData = uint64_t(entry) + kEntryClassicKindData;
    if (frameCount == kExtendedHeaderMarker) {
        uint32_t word = 0;
        if (!view.ReadU32(uint64_t(entry) + kEntryKind, &word)) return refuse();
        kind = int32_t(word);
        kindData = uint64_t(entry) + kEntryExtendedKindData;
        if (LayerMode) {
            uint32_t speedBits = 0, speedType = 0;
            if (!view.ReadU32(uint64_t(entry) + kEntrySpeed, &speedBits) ||
                !view.ReadU32(uint64_t(entry) + kEntrySpeedType, &speedType)) {
                return refuse();
            }
            std::memcpy(&playbackSpeed, &speedBits, sizeof playbackSpeed);
            playbackSpeedType = int32_t(speedType);
            kindData = uint64_t(entry) + kEntryExtendedKindDataV2;
        }
        frameCount = 0;
    } else if (frameCount < 0) {
        return refuse();
    }

    ChunkCursor in(view, kindData);
    if (kind == kSpriteKindBitmap) {
        if (LayerMode && frameCount == 0) {
            uint32_t count = 0;
            if (!in.U32(&count) || count > uint32_t(std::numeric_limits<int32_t>::max())) return refuse();
            frameCount = int32_t(count);
        }
        entries = ReadEntryList(view, in, uint32_t(frameCount));
        if (!entries) return refuse();
        entryCount = frameCount;

        uint32_t maskWords = 0;
        if (!in.U32(&maskWords) || maskWords > uint32_t(std::numeric_limits<int32_t>::max())) return refuse();
        // Masks are one per frame or one for all: a larger count only makes empty masks pile up
        // (zero-sized frames take no bytes in the game data, so the bounds check below cannot catch it).
        if (maskWords > uint32_t(std::max(frameCount, 1))) return refuse();
        if (maskWords > 0 && (width == 0 || height == 0)) {
            // No pixels, no rows to mask: refused here, before anything walks them.
            if (why) *why = "masks on a sprite without pixels";
            return refuse();
        }
        if (maskWords > 0) {
            // Unpacked, each mask takes width x height bytes, counted in 32 bits.
            if (width < 0 || height < 0 || int64_t(width) * height > std::numeric_limits<int32_t>::max()) {
                return refuse();
            }
            const uint64_t packed = uint64_t(maskWords) * uint64_t(height) * ((uint64_t(width) + 7) / 8);
            if (!view.Contains(in.Here(), packed)) return refuse();
            storedMaskCount = int32_t(maskWords);
            storedMasks = view.base + in.Here();
            separateMasks = storedMaskCount == frameCount;
        } else {
            storedMaskCount = 0;
            storedMasks = nullptr;
        }
        cullRadius = Sprite_CullRadius(width, height, xOrigin, yOrigin);
    } else if (kind == kSpriteKindVector) {
        uint32_t version = 0;
        if (!in.U32(&version)) return refuse();
        if (version >= kVectorEntryListFromVersion) {
            uint32_t count = 0;
            if (!in.U32(&count) || count > uint32_t(std::numeric_limits<int32_t>::max())) return refuse();
            entries = ReadEntryList(view, in, count);
            if (!entries) return refuse();
            entryCount = int32_t(count);
        }
        vectorFromChunk = true;
        // The block runs to the chunk's end at most; it is checked against that before every read.
        const uint64_t at = in.Here();
        const uint64_t chunkEnd = uint64_t(view.DataOffset()) + view.size;
        if (!view.Contains(at, 0) || at > chunkEnd || !view.Contains(at, chunkEnd - at)) return refuse();
        const int32_t xo = xOrigin, yo = yOrigin;
        if (!LoadVectorData(view.base + at, size_t(chunkEnd - at), xo, yo)) {
            if (why) *why = "a vector block that does not read";
            return refuse();
        }
    } else if (kind == kSpriteKindSkeleton) {
        uint32_t skipped = 0, json = 0, atlas = 0, png = 0, pageWidth = 0, pageHeight = 0;
        if (!in.U32(&skipped) || !in.U32(&json) || !in.U32(&atlas) || !in.U32(&png) || !in.U32(&pageWidth) ||
            !in.U32(&pageHeight)) {
            return refuse();
        }
        // The three parts must lie inside this chunk.
        const uint64_t parts = uint64_t(json) + atlas + png;
        const uint64_t chunkEnd = uint64_t(view.DataOffset()) + view.size;
        const uint8_t* block = view.At(in.Here(), parts);
        if (!block || in.Here() + parts > chunkEnd) return refuse();
        skeletonData = new CSkeletonSpriteData();
        // A block the runtime cannot read leaves a sprite that draws nothing, as it would elsewhere.
        skeletonData->FromChunk(block, json, atlas, png, int32_t(pageWidth), int32_t(pageHeight));
        frameCount = kSkeletonFrameCount;
    }
    return true;
}
