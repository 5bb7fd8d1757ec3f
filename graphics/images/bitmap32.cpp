// graphics/images/bitmap32.cpp: CBitmap32: construction from other pictures, edge treatments and pixel operations.
#include "graphics/images/bitmap32.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/memory_manager.h"
#include "graphics/images/bitmap.h"

namespace {

// Builds 32-bit pictures from other bitmaps, rectangles or a solid colour, then edits their pixels
// in place. Constructors go through Allocate, which sets size, buffer and valid flag together, so
// a refused source or size leaves an invalid bitmap rather than an error. Bitmap sources pass
// through FromIBitmap, which copies rows out under a lock and then runs the edge treatments in a
// fixed order: key out the background, bleed colour into the transparent pixels, soften the rim.
// The pixel operations check validity themselves and do nothing on an invalid bitmap.
constexpr uint32_t kAlphaMask = 0xFF000000u;
constexpr uint32_t kColourMask = 0x00FFFFFFu;
constexpr uint32_t kSmoothStep = 32;

uint32_t AlphaOf(uint32_t p) { return p >> 24; }

uint32_t FromBytesOpaque(const uint8_t* b) { return kAlphaMask | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]; }

}  // namespace

// Releasing first means a refused size leaves the bitmap invalid and empty instead of keeping the
// old picture. The limit is 536870911 pixels, so 23170 x 23170 passes and 23171 x 23171 does not.
bool CBitmap32::Allocate(int32_t w, int32_t h) {
    Release();
    // The byte size is a 32-bit field.
    if (w < 0 || h < 0 || int64_t(w) * h > INT32_MAX / 4) return false;
    const int64_t bytes = int64_t(w) * h * 4;
    pixels.data = static_cast<uint32_t*>(MemoryManager_Alloc(size_t(bytes), "Graphics_Bitmap32", __LINE__, true));
    pixels.byteSize = int32_t(bytes);
    width = w;
    height = h;
    valid = true;
    return true;
}

// Resets every field after freeing, so a second call finds a null pointer and frees nothing.
// Allocate, Assign and the destructor rely on that.
void CBitmap32::Release() {
    if (pixels.data) MemoryManager_Free(pixels.data);
    pixels = {0, nullptr};
    valid = false;
    width = 0;
    height = 0;
}

CBitmap32::~CBitmap32() { Release(); }

CBitmap32::CBitmap32(const CBitmap32& other) { Assign(other); }

void CBitmap32::Assign(const CBitmap32& other) {
    // Without this check Release would free the very pixels that are about to be copied.
    if (&other == this) return;
    Release();
    if (!other.valid || !Allocate(other.width, other.height)) return;
    if (pixels.byteSize > 0) std::memcpy(pixels.data, other.pixels.data, size_t(pixels.byteSize));
}

CBitmap32::CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!source.valid || x < 0 || y < 0 || w < 0 || h < 0) return;
    // The sums are taken in 64 bits, so a large x plus w cannot wrap round and pass as inside the
    // source.
    if (int64_t(source.width) < int64_t(x) + w || int64_t(source.height) < int64_t(y) + h) return;
    if (!Allocate(w, h)) return;
    for (int32_t r = 0; r < h; ++r) {
        std::memcpy(pixels.data + int64_t(r) * w, source.pixels.data + int64_t(y + r) * source.width + x,
                    size_t(w) * 4);
    }
}

CBitmap32::CBitmap32(int32_t w, int32_t h, uint32_t scriptColour) {
    if (!Allocate(std::max(w, 1), std::max(h, 1))) return;
    // Script colours hold red in the low byte while pixels hold blue there, so the two ends swap:
    // 0x0000FF becomes 0xFFFF0000.
    const uint32_t red = scriptColour & 0xFF, green = (scriptColour >> 8) & 0xFF, blue = (scriptColour >> 16) & 0xFF;
    std::fill_n(pixels.data, int64_t(width) * height, kAlphaMask | red << 16 | green << 8 | blue);
}

CBitmap32::CBitmap32(IBitmap* source, bool removeBackground, bool smooth, Bitmap32Alpha alpha) {
    FromIBitmap(source, removeBackground, smooth, alpha);
}

CBitmap32::CBitmap32(TBitmap* source, bool removeBackground, bool smooth) {
    FromTBitmap(source, removeBackground, smooth);
}

CBitmap32::CBitmap32(TBitmap* source, bool removeBackground, bool smooth, bool keepAlpha) {
    if (keepAlpha) {
        // This route skips the re-reading copy, so a source that is not 32-bit leaves the bitmap
        // invalid.
        FromIBitmap(source, removeBackground, smooth, Bitmap32Alpha::Keep);
    } else {
        FromTBitmap(source, removeBackground, smooth);
    }
}

void CBitmap32::FromTBitmap(TBitmap* source, bool removeBackground, bool smooth) {
    if (!source) return;
    const int32_t format = source->GetFormat();
    if (format == kBitmapFormat24Bit || format == kBitmapFormat32Bit) {
        FromIBitmap(source, removeBackground, smooth, Bitmap32Alpha::Opaque);
        return;
    }
    IBitmap* copy = TBitmap::Create();
    copy->CopyFrom(source);
    // The copy's format is checked again inside, and its pixels are copied out, so it can be
    // deleted straight afterwards.
    FromIBitmap(copy, removeBackground, smooth, Bitmap32Alpha::Opaque);
    delete copy;
}

void CBitmap32::FromIBitmap(IBitmap* source, bool removeBackground, bool smooth, Bitmap32Alpha alpha) {
    Release();
    if (!source) return;
    const int32_t format = source->GetFormat();
    const bool opaqueFormat = format == kBitmapFormat24Bit || format == kBitmapFormat32Bit;
    // Keep accepts the 32-bit format alone, since 24-bit pixels have no fourth byte; Opaque
    // accepts both. A refused format leaves the bitmap invalid because Release has already run.
    if (alpha == Bitmap32Alpha::Keep ? format != kBitmapFormat32Bit : !opaqueFormat) return;
    if (!Allocate(source->GetWidth(), source->GetHeight())) return;

    int32_t pitch = 0;
    const uint8_t* base = source->Lock(0, nullptr, &pitch);
    const int bytesPerPixel = format == kBitmapFormat24Bit ? 3 : 4;
    for (int32_t y = 0; y < height; ++y) {
        // Rows are found by the pitch that Lock reports, not by width times pixel size, as the two
        // can differ.
        const uint8_t* in = base + int64_t(y) * pitch;
        uint32_t* out = pixels.data + int64_t(y) * width;
        if (alpha == Bitmap32Alpha::Keep) {
            std::memcpy(out, in, size_t(width) * 4);
            continue;
        }
        for (int32_t x = 0; x < width; ++x, in += bytesPerPixel) out[x] = FromBytesOpaque(in);
    }
    source->Unlock(const_cast<uint8_t*>(base));
    ApplyEdgeTreatments(removeBackground, smooth);
}

void CBitmap32::ApplyEdgeTreatments(bool removeBackground, bool smooth) {
    // Smoothing depends on the background removal: asking for smooth alone changes nothing.
    if (!removeBackground) return;
    RemoveBackground();
    if (smooth) SmoothEdges();
}

void CBitmap32::RemoveBackground() {
    if (!HasPicture()) return;
    const int64_t count = int64_t(width) * height;
    // The key is the first pixel of the last row, index 8 in a 4 x 3 picture. It is read before
    // the loop and compared without alpha, so every pixel of that colour is cut, including ones
    // enclosed by the subject.
    const uint32_t key = pixels.data[int64_t(width) * (height - 1)] & kColourMask;
    for (int64_t k = 0; k < count; ++k) {
        if ((pixels.data[k] & kColourMask) == key) pixels.data[k] &= kColourMask;
    }
    BleedEdges();
}

// Gives transparent pixels the colour of a neighbour that is not transparent, while their alpha
// stays 0. The key colour then no longer sits right beside the visible edge, where blending or
// filtering could pick it up.
void CBitmap32::BleedEdges() {
    if (!HasPicture()) return;
    // Neighbours in the order they are asked: left, right, above, below.
    constexpr int kDx[] = {-1, 1, 0, 0};
    constexpr int kDy[] = {0, 0, -1, 1};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t& p = pixels.data[int64_t(y) * width + x];
            if (AlphaOf(p) != 0) continue;
            for (int n = 0; n < 4; ++n) {
                const int32_t nx = x + kDx[n], ny = y + kDy[n];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                const uint32_t q = pixels.data[int64_t(ny) * width + nx];
                if (AlphaOf(q) == 0) continue;
                // Alpha stays 0, so a pixel filled here is never taken as a source for the next
                // one. That keeps the bleed one pixel wide even though the pass works in place.
                p = q & kColourMask;
                break;
            }
        }
    }
}

// Each transparent pixel takes 32 off the alpha of every neighbour in its 3 x 3 block, so the loss
// adds up: an opaque pixel touching three transparent ones ends at 255 - 96 = 159.
void CBitmap32::SmoothEdges() {
    if (!HasPicture()) return;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (AlphaOf(pixels.data[int64_t(y) * width + x]) != 0) continue;
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny) {
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
                    uint32_t& q = pixels.data[int64_t(ny) * width + nx];
                    // The test stops the subtraction from wrapping below zero. Starting from 255,
                    // seven steps reach 31 and an eighth is skipped, so a fully opaque pixel never
                    // becomes transparent here.
                    if (AlphaOf(q) >= kSmoothStep) q -= kSmoothStep << 24;
                }
            }
        }
    }
}

void CBitmap32::AlphaFrom(const CBitmap32& other) {
    if (!valid || !other.valid) return;
    // Only the overlap from the top-left corner is changed; pixels beyond the other picture keep
    // their alpha.
    const int32_t w = std::min(width, other.width), h = std::min(height, other.height);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t o = other.pixels.data[int64_t(y) * other.width + x];
            const uint32_t brightness = (((o >> 16) & 0xFF) + ((o >> 8) & 0xFF) + (o & 0xFF)) / 3;
            uint32_t& p = pixels.data[int64_t(y) * width + x];
            // Taking the smaller value means the mask can lower alpha but not raise it. A mask
            // colour of 0xFF8000 has brightness (255 + 128 + 0) / 3 = 127, so alpha 255 becomes
            // 127 and alpha 50 stays.
            p = (p & kColourMask) | std::min(AlphaOf(p), brightness) << 24;
        }
    }
}

void CBitmap32::Resize(int32_t w, int32_t h) {
    if (!valid || w < 0 || h < 0 || (w == width && h == height)) return;
    // Checked before the old buffer is detached, so a size that is too large leaves the picture
    // untouched.
    if (int64_t(w) * h > INT32_MAX / 4) return;
    const int32_t oldWidth = width, oldHeight = height;
    uint32_t* old = pixels.data;
    // Detaching the buffer keeps the Release inside Allocate from freeing pixels that the loop
    // below still reads.
    pixels.data = nullptr;
    Allocate(w, h);
    for (int32_t y = 0; y < h; ++y) {
        const int64_t sy = int64_t(y) * oldHeight / h;
        for (int32_t x = 0; x < w; ++x) {
            // Nearest-neighbour sampling, rounded down: going from 4 to 2 columns reads 0 and 2,
            // going from 2 to 4 reads 0, 0, 1, 1.
            pixels.data[int64_t(y) * w + x] = old[sy * oldWidth + int64_t(x) * oldWidth / w];
        }
    }
    if (old) MemoryManager_Free(old);
}

Bitmap32Bounds* CBitmap32::GetOpaqueBounds() const {
    auto* b = static_cast<Bitmap32Bounds*>(
        MemoryManager_Alloc(sizeof(Bitmap32Bounds), "Graphics_Bitmap32", __LINE__, true));
    if (!HasPicture()) return b;
    *b = {width - 1, height - 1, 0, 0};
    // The box starts inverted so that the first visible pixel sets all four sides. Right and
    // bottom are inclusive: a single visible pixel at (2, 1) gives 2, 1, 2, 1.
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (AlphaOf(pixels.data[int64_t(y) * width + x]) == 0) continue;
            b->left = std::min(b->left, x);
            b->top = std::min(b->top, y);
            b->right = std::max(b->right, x);
            b->bottom = std::max(b->bottom, y);
        }
    }
    return b;
}

IBitmap* CBitmap32::ToTBitmap() const {
    if (!valid) return nullptr;
    IBitmap* out = TBitmap::Create(kBitmapFormat32Bit, width, height);
    int32_t pitch = 0;
    uint8_t* base = out->Lock(0, nullptr, &pitch);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = base + int64_t(y) * pitch;
        for (int32_t x = 0; x < width; ++x, row += 4) {
            const uint32_t p = pixels.data[int64_t(y) * width + x];
            // Red goes first here, whereas FromIBitmap expects blue first, so reading the result
            // back through it would swap the two.
            row[0] = uint8_t(p >> 16);
            row[1] = uint8_t(p >> 8);
            row[2] = uint8_t(p);
            row[3] = uint8_t(p >> 24);
        }
    }
    out->Unlock(base);
    return out;
}
