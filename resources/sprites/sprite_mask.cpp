// resources/sprites/sprite_mask.cpp: a sprite's bounding box in its three modes and its collision masks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/memory_manager.h"
#include "graphics/images/bitmap32.h"
#include "graphics/texture_page_entry.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/vector_data.h"

namespace {

// Keeps a sprite's bounding box and builds the byte masks that precise collision reads. Masks come
// from packed bits in the game data, from the alpha of the frame bitmaps, or from a shape drawn
// inside the box. All these routes share the mask array, its count and the ready flag: old masks
// are freed, new ones allocated and filled, and the flag is raised last. Because shapes are cut
// from the box, the box has to be settled before the masks are filled.
constexpr const char* kModule = "Sprite_Class";
// Masking leaves alpha in the top byte, and tolerances are compared at that height: alpha 128
// reads as 0x80000000.
constexpr uint32_t kAlphaBits = 0xFF000000u;

// A frame bitmap read at mask positions: transparent wherever the bitmap does not reach, so a
// bitmap of another size than its sprite is never read outside its pixels.
class FramePixels {
public:
    // Borrows the pixels, so the bitmap must outlive this object. A null or invalid bitmap leaves
    // the size at zero, and every read then gives 0.
    explicit FramePixels(const CBitmap32* bitmap) {
        if (bitmap && bitmap->IsValid() && bitmap->GetPixels().data) {
            data_ = bitmap->GetPixels().data;
            width_ = bitmap->GetWidth();
            height_ = bitmap->GetHeight();
        }
    }
    uint32_t At(int32_t x, int32_t y) const {
        // Only the upper ends are tested, so x and y must not be negative; the loops here start at
        // 0.
        return x < width_ && y < height_ ? data_[int64_t(y) * width_ + x] : 0;
    }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

private:
    const uint32_t* data_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Crops an owned entry to the visible area of its frame; a frame with nothing visible keeps a
// one-pixel crop at the origin.
void CropEntry(TexturePageEntry* e, const SpriteRect& visible, bool any) {
    // The visible rectangle still holds its start values in this case, so it must not be used.
    if (!any) {
        e->xOffset = 0;
        e->yOffset = 0;
        e->cropWidth = 1;
        e->cropHeight = 1;
        return;
    }
    // Source position and offset are the same because the entry's image is the uncropped frame.
    e->x = uint16_t(visible.left);
    e->y = uint16_t(visible.top);
    e->xOffset = uint16_t(visible.left);
    e->yOffset = uint16_t(visible.top);
    // Edges are inclusive, hence the 1: columns 3 to 10 make a width of 8.
    e->width = e->cropWidth = uint16_t(visible.right - visible.left + 1);
    e->height = e->cropHeight = uint16_t(visible.bottom - visible.top + 1);
}

}  // namespace

// Overwrites the mask pointer without freeing it, so existing masks must be freed first. It leaves
// the ready flag to the caller, who raises it after filling.
void CSprite::AllocMasks(int32_t count) {
    // A mask counts its bytes in 32 bits; a frame too large for that gets no bytes (nothing solid).
    int64_t bytes = width > 0 && height > 0 ? int64_t(width) * height : 0;
    if (bytes > std::numeric_limits<int32_t>::max()) bytes = 0;
    masks = nullptr;
    if (count > 0) {
        masks = static_cast<SpriteMask*>(
            MemoryManager_Alloc(sizeof(SpriteMask) * size_t(count), kModule, __LINE__, true));
        // Keeps the loop and the stored count in step with what was really allocated.
        if (!masks) count = 0;
    }
    for (int32_t m = 0; m < count; ++m) {
        // Set even when the allocation below fails, so code that writes to a mask has to test its
        // pointer, not its count.
        masks[m].byteCount = int32_t(bytes);
        masks[m].bytes = nullptr;
        if (bytes > 0) {
            masks[m].bytes = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(bytes), kModule, __LINE__, true));
        }
    }
    maskCount = std::max(count, 0);
}

void CSprite::FreeMasks() {
    // The flag also marks ownership: masks allocated without raising it afterwards would never be
    // freed here.
    if (!masksReady) return;
    // The byte blocks go first, since their pointers live in the array freed next.
    for (int32_t m = 0; m < maskCount; ++m) MemoryManager_Free(masks[m].bytes);
    MemoryManager_Free(masks);
    masks = nullptr;
    maskCount = 0;
    masksReady = false;
}

// Runs on first need; later calls return at once, so each collision test can call it. The packed
// data is kept, so after FreeMasks the next call unpacks it again.
void CSprite::UnpackMasks() {
    if (masksReady || storedMaskCount == 0 || !storedMasks) return;
    // One stored mask for 4 frames is shared by all of them; 4 stored masks give each frame its
    // own.
    separateMasks = storedMaskCount == frameCount;
    AllocMasks(storedMaskCount);
    // The loader checked that stored-mask-count masks of this size lie inside the game data, and
    // refused masks on frames without pixels or too large for a 32-bit byte count.
    const int32_t rowBytes = (width + 7) / 8;
    const uint8_t* row = storedMasks;
    // maskCount is what could be allocated; a mask without memory ends the unpacking (nothing solid).
    for (int32_t m = 0; m < maskCount; ++m) {
        uint8_t* out = masks[m].bytes;
        // Stops rather than skips: the row pointer advances only while a mask is unpacked, so
        // later masks would read the wrong rows.
        if (!out) break;
        for (int32_t y = 0; y < height; ++y, row += rowBytes) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1, bit 5. At width 10 a row
            // takes 2 bytes and its last 6 bits are passed over.
            for (int32_t x = 0; x < width; ++x) *out++ = uint8_t((row[x >> 3] >> (7 - (x & 7))) & 1);
        }
    }
    masksReady = true;
}

void CSprite::ComputeBoundingBox() {
    // Done before the early returns because it depends on size and origin, not on the box mode.
    cullRadius = Sprite_CullRadius(width, height, xOrigin, yOrigin);
    if (bboxMode == kBBoxModeManual) return;
    if (bboxMode == kBBoxModeFullImage || !transparent) {
        bbox = {0, 0, width - 1, height - 1};
        return;
    }
    if (frameCount == 0) {
        bbox = {0, 0, 0, 0};
        return;
    }
    if (kind == kSpriteKindVector) {
        // Without a timeline the previous box stays.
        if (vectorTimeline) {
            bbox = {int32_t(vectorTimeline->left), int32_t(vectorTimeline->top), int32_t(vectorTimeline->right),
                    int32_t(vectorTimeline->bottom)};
        }
        return;
    }
    // Frames with nothing visible report their own start values, so they leave the box alone.
    bbox = {width - 1, height - 1, 0, 0};
    for (int32_t i = 0; i < bitmapCount; ++i) {
        if (!bitmaps[i]) continue;
        Bitmap32Bounds* b = bitmaps[i]->GetOpaqueBounds();
        // Grows the box to the union of all frames: columns 3 to 10 and 5 to 20 give 3 to 20.
        bbox.left = std::min(bbox.left, b->left);
        bbox.top = std::min(bbox.top, b->top);
        bbox.right = std::max(bbox.right, b->right);
        bbox.bottom = std::max(bbox.bottom, b->bottom);
        // Each call hands over a fresh block, which is released on every turn.
        MemoryManager_Free(b);
    }
}

void CSprite::SetBoundingBoxMode(int32_t mode) {
    // As unsigned, a negative mode becomes very large, so one comparison refuses both ends.
    // Setting the current mode again recomputes nothing.
    if (uint32_t(mode) > uint32_t(kBBoxModeManual) || mode == bboxMode) return;
    bboxMode = mode;
    // On a switch to manual this leaves the box alone, so the old box is the starting point for
    // manual edits.
    ComputeBoundingBox();
}

void CSprite::SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Ignored in the other modes, so the mode has to be set first. The corners are not limited to
    // the frame.
    if (bboxMode == kBBoxModeManual) bbox = {left, top, right, bottom};
}

void CSprite::BuildPreciseMasks() {
    // Comes before the conditions, so a sprite that no longer qualifies also loses its current
    // masks.
    FreeMasks();
    const bool framesAreBitmaps = !entries || ownsEntries;
    if (!precise || !transparent || frameCount < 1 || kind != kSpriteKindBitmap || !framesAreBitmaps) return;
    AllocMasks(frameCount);
    for (int32_t i = 0; i < frameCount; ++i) {
        // A missing bitmap reads as transparent, giving that frame an empty mask.
        const FramePixels pixels(i < bitmapCount ? bitmaps[i] : nullptr);
        uint8_t* out = masks[i].bytes;
        if (!out) continue;
        for (int32_t y = 0; y < height; ++y) {
            // Above 0x00FFFFFF means alpha of at least 1, whatever the colour.
            for (int32_t x = 0; x < width; ++x) *out++ = pixels.At(x, y) > 0x00FFFFFFu ? 1 : 0;
        }
    }
    masksReady = true;
}

void CSprite::SetPrecise(bool flag) {
    if (flag == precise) return;
    precise = flag;
    // Also needed when the flag goes off: the rebuild then frees the masks and stops.
    if (kind == kSpriteKindBitmap) BuildPreciseMasks();
}

// Writes one mask from the frame's alpha or from a shape in the current box, then adds the solid
// pixels of an earlier mask if one is given.
void CSprite::FillMask(const SpriteMask* previous, SpriteMask* mask, const CBitmap32* bitmap, int32_t maskKind,
                       uint32_t tolerance) const {
    if (!mask->bytes) return;
    uint8_t* bytes = mask->bytes;
    if (maskKind == kMaskKindPrecise) {
        const FramePixels pixels(bitmap);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) *bytes++ = (pixels.At(x, y) & kAlphaBits) > tolerance ? 1 : 0;
        }
    } else {
        // The shape loops touch only the box, so everything outside it has to be cleared first.
        std::memset(bytes, 0, size_t(mask->byteCount));
        // A manual box may reach outside the frame: only the pixels inside it are visited.
        const int32_t l = std::max(bbox.left, 0), r = std::min(bbox.right, width - 1);
        const int32_t t = std::max(bbox.top, 0), b = std::min(bbox.bottom, height - 1);
        if (maskKind == kMaskKindRectangle) {
            for (int32_t y = t; y <= b; ++y) {
                for (int32_t x = l; x <= r; ++x) bytes[int64_t(y) * width + x] = 1;
            }
        } else if (maskKind == kMaskKindEllipse || maskKind == kMaskKindDiamond) {
            // Taken from the unclipped box, so a shape reaching past the frame is cut off rather
            // than squeezed.
            const int64_t cx = (int64_t(bbox.left) + bbox.right) / 2;
            const int64_t cy = (int64_t(bbox.top) + bbox.bottom) / 2;
            // The half pixel lets the edge pixels in. For columns 0 to 6 the centre is 3 and hx
            // 3.5, so column 0 gives 3 / 3.5 = 0.86; without it the ratio would be 1 and fail the
            // strict test.
            const float hx = float(cx - bbox.left) + 0.5f;
            const float hy = float(cy - bbox.top) + 0.5f;
            if (hx > 0 && hy > 0) {
                for (int32_t y = t; y <= b; ++y) {
                    for (int32_t x = l; x <= r; ++x) {
                        const double dx = double(x - cx) / hx;
                        const double dy = double(y - cy) / hy;
                        const bool inside = maskKind == kMaskKindEllipse ? dx * dx + dy * dy < 1.0
                                                                         : std::abs(dx) + std::abs(dy) < 1.0;
                        bytes[int64_t(y) * width + x] = inside ? 1 : 0;
                    }
                }
            }
        }
    }
    if (previous && previous->bytes) {
        // Stops at the shorter mask, so neither block is read past its end.
        for (int32_t i = 0; i < mask->byteCount && i < previous->byteCount; ++i) mask->bytes[i] |= previous->bytes[i];
    }
}

void CSprite::CollisionMask(bool separate, int32_t boxKind, const SpriteRect& rect, int32_t maskKind,
                            uint32_t tolerance) {
    // Leaves before anything is freed, so a sprite that does not qualify keeps its masks and box.
    if (kind != kSpriteKindBitmap || (entries && !ownsEntries)) return;
    FreeMasks();
    AllocMasks(frameCount);

    if (boxKind == kBBoxModeAutomatic) {
        // Starts inside out, so the first pixel that passes sets all four edges.
        SpriteRect box = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                          std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
        for (int32_t i = 0; i < bitmapCount; ++i) {
            const FramePixels pixels(bitmaps[i]);
            // The frame's own visible area (alpha 1 or more), whatever the tolerance.
            SpriteRect visible = {pixels.Width(), pixels.Height(), -1, -1};
            bool any = false;
            for (int32_t y = 0; y < pixels.Height(); ++y) {
                for (int32_t x = 0; x < pixels.Width(); ++x) {
                    const uint32_t alpha = pixels.At(x, y) & kAlphaBits;
                    // The box obeys the tolerance, the crop does not. Alpha 100 against a
                    // tolerance of 0x80000000 stays out of the box but is kept in the crop, so
                    // faint pixels are still drawn.
                    if (alpha > tolerance) {
                        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                               std::max(box.bottom, y)};
                    }
                    if (alpha != 0) {
                        any = true;
                        visible = {std::min(visible.left, x), std::min(visible.top, y), std::max(visible.right, x),
                                   std::max(visible.bottom, y)};
                    }
                }
            }
            if (ownsEntries && i < ownedEntryCount && entries[i]) CropEntry(entries[i], visible, any);
        }
        // An untouched left edge means no pixel passed in any frame.
        bbox = box.left == std::numeric_limits<int32_t>::max() ? SpriteRect{0, 0, 0, 0} : box;
    } else if (boxKind == kBBoxModeFullImage) {
        bbox = {0, 0, width - 1, height - 1};
    } else if (boxKind == kBBoxModeManual) {
        // Limited to the frame, unlike a box set through SetBoundingBox.
        bbox = {Clamp(rect.left, 0, width - 1), Clamp(rect.top, 0, height - 1), Clamp(rect.right, 0, width - 1),
                Clamp(rect.bottom, 0, height - 1)};
    }

    for (int32_t i = 0; i < maskCount; ++i) {
        const SpriteMask* previous = separate || i == 0 ? nullptr : &masks[0];
        FillMask(previous, &masks[i], i < bitmapCount ? bitmaps[i] : nullptr, maskKind, tolerance);
    }
    masksReady = true;
}

// The caller owns the returned block and has to release it through the memory manager. The frame
// number is not wrapped: -1 is out of range here, not the last frame.
SpriteRect* CSprite::GetFrameBoundingBox(int32_t frame) const {
    auto* out = static_cast<SpriteRect*>(MemoryManager_Alloc(sizeof(SpriteRect), kModule, __LINE__, true));
    if (frame < 0 || frame >= frameCount) return out;
    if (kind == kSpriteKindVector) {
        if (vectorTimeline && frame < vectorTimeline->frameCount) {
            const VectorFrame& f = vectorTimeline->frames[frame];
            *out = {int32_t(f.left), int32_t(f.top), int32_t(f.right), int32_t(f.bottom)};
        }
        return out;
    }
    // Page entries take precedence; bitmaps are consulted only when the sprite has no entries
    // array.
    if (entries) {
        const TexturePageEntry* e = frame < entryCount ? entries[frame] : nullptr;
        if (e) *out = {e->xOffset, e->yOffset, e->xOffset + e->width, e->yOffset + e->height};
    } else if (frame < bitmapCount && bitmaps[frame]) {
        Bitmap32Bounds* b = bitmaps[frame]->GetOpaqueBounds();
        *out = {b->left, b->top, b->right, b->bottom};
        MemoryManager_Free(b);
    }
    return out;
}
