// graphics/pixel_readback.cpp: reading and writing device pixels: back buffer, texture pages, page copies, screen grabs.
#include "graphics/pixel_readback.h"

#include <algorithm>
#include <cstring>

#include "core/memory_manager.h"
#include "graphics/images/bitmap.h"
#include "graphics/gr_d3d.h"
#include "graphics/texture_page.h"
#include "graphics/vertex_batch.h"

namespace {

// Copies 32-bit pixels between memory blocks and device surfaces. The page functions clip the
// rectangle first, then use the page's system-memory copy when it has one and the device
// otherwise. GR_GrabScreen and GR_GetPixel are built on GR_ReadBackBuffer, which picks the bound
// target or the back buffer. They share the active device and the TexturePages state, and blocks
// handed out must be freed through the memory manager.
constexpr const char* kModule = "Graphics_ReadBack";

uint8_t* AllocBlock(int32_t width, int32_t height, bool clear) {
    // The sizes are widened before multiplying so that large blocks don't overflow 32 bits; 100 x
    // 50 takes 20000 bytes. Both must be positive, because a negative size would widen to a huge
    // one, so callers reject empty rectangles first.
    return static_cast<uint8_t*>(MemoryManager_Alloc(size_t(width) * size_t(height) * 4, kModule, __LINE__, clear));
}

// A size that would run past `limit` from `start` is cut at it.
int32_t ClipSpan(int32_t start, int32_t span, int32_t limit) {
    // The sum is taken in 64 bits so a very large span cannot wrap. With limit 100, start 90 and
    // span 20 give 10, while start 120 gives -20, which callers treat as empty.
    return int64_t(start) + span > limit ? limit - start : span;
}

// Pages with a current system-memory copy are read and written there; render targets only on the
// device, whose copy of them is the one drawn into.
bool IsLockable(const TexturePage* page) { return !page->renderTarget && page->texels; }

}  // namespace

uint8_t* GR_ReadBackBuffer(int32_t screenWidth, int32_t screenHeight, int32_t x, int32_t y, int32_t* width,
                           int32_t* height) {
    GraphicsFlush();
    // A negative corner moves to 0 and the size is kept: x = -5 with width 20 reads from column 0
    // and still asks for 20 columns.
    x = std::max(x, 0);
    y = std::max(y, 0);
    int32_t w = ClipSpan(x, *width, screenWidth), h = ClipSpan(y, *height, screenHeight);
    if (w <= 0 || h <= 0) return nullptr;
    CGpuDevice* device = ActiveGpuDevice;
    if (!device) return nullptr;
    GpuSurface source = device->GetBackBuffer();
    if (TexturePages.stackDepth > 0 && TexturePages.boundTargets[0]) {
        TexturePage* page = TexturePages.boundTargets[0];
        // The page may not have its device objects yet, so they are created before its surface is
        // taken.
        Textures_EnsureCreated(page);
        source = page->colourSurface;
    }
    GpuSurfaceDesc desc{};
    if (!source || !device->GetSurfaceDesc(source, &desc)) return nullptr;
    // The source can be smaller than the screen size passed in, so the rectangle is clipped again.
    // With a 640-wide screen, a 256-wide target, x = 200 and width 100, the first clip leaves 100
    // and this one cuts it to 56.
    w = ClipSpan(x, w, desc.width);
    h = ClipSpan(y, h, desc.height);
    *width = w;
    *height = h;
    if (w <= 0 || h <= 0) return nullptr;
    // No clearing is needed, since a successful read fills the whole block and a failed one frees
    // it.
    uint8_t* block = AllocBlock(w, h, false);
    if (!device->ReadSurface(source, x, y, w, h, block, w * 4)) {
        MemoryManager_Free(block);
        return nullptr;
    }
    return block;
}

uint8_t* GR_Texture_ReadPixels(TexturePage* page, int32_t x, int32_t y, int32_t width, int32_t height) {
    GraphicsFlush();
    y = std::max(y, 0);
    CGpuDevice* device = ActiveGpuDevice;
    if (!page || width <= 0 || height <= 0 || !device) return nullptr;
    if (TexturePages.onDemand) Textures_EnsureCreated(page);
    x = std::max(x, 0);
    const int32_t w = ClipSpan(x, width, page->width), h = ClipSpan(y, height, page->height);
    if (w <= 0 || h <= 0) return nullptr;
    // The asked size, not the clipped one: columns and rows beyond the page stay zero.
    uint8_t* block = AllocBlock(width, height, true);
    // Rows are spaced by the asked width even when fewer columns are read, which keeps the zero
    // margin on the right in place.
    const size_t blockPitch = size_t(width) * 4;
    if (IsLockable(page)) {
        // Page rows follow each other without gaps, so on a 256-wide page the pixel at x = 10, y =
        // 2 starts at byte (2 * 256 + 10) * 4 = 2088.
        const auto* texels = reinterpret_cast<const uint8_t*>(page->texels);
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(block + size_t(row) * blockPitch,
                        texels + (size_t(y + row) * size_t(page->width) + size_t(x)) * 4, size_t(w) * 4);
        return block;
    }
    if (!page->colourSurface || !device->ReadSurface(page->colourSurface, x, y, w, h, block, int(blockPitch))) {
        MemoryManager_Free(block);
        return nullptr;
    }
    return block;
}

uint8_t* GR_Texture_ReadPixelsAt(TexturePage* page, int32_t x, int32_t y, int32_t width, int32_t height) {
    return GR_Texture_ReadPixels(page, x, y, width, height);
}

void GR_Texture_WritePixels(const uint8_t* block, TexturePage* page, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
    GraphicsFlush();
    y = std::max(y, 0);
    CGpuDevice* device = ActiveGpuDevice;
    if (!block || !page || width < 1 || height < 1 || !device) return;
    if (TexturePages.onDemand) Textures_EnsureCreated(page);
    x = std::max(x, 0);
    const int32_t w = ClipSpan(x, width, page->width), h = ClipSpan(y, height, page->height);
    if (w <= 0 || h <= 0) return;
    const size_t blockPitch = size_t(width) * 4;
    if (IsLockable(page)) {
        auto* texels = reinterpret_cast<uint8_t*>(page->texels);
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(texels + (size_t(y + row) * size_t(page->width) + size_t(x)) * 4,
                        block + size_t(row) * blockPitch, size_t(w) * 4);
        // The memory copy has changed, so the same clipped rectangle is passed on to bring the
        // page's texture in line with it.
        Textures_UpdateRect(page, x, y, w, h);
        return;
    }
    if (!page->renderTarget && page->texture) {
        // An image whose only copy is its texture.
        device->UpdateTexture(page->texture, 0, x, y, w, h, block, int(blockPitch));
        return;
    }
    if (!page->colourSurface) return;
    // A render target takes pixels only by a copy from another surface: stage them in a texture.
    GpuTexture staging = device->CreateTexture(width, height, 1, false, GpuFormat::A8R8G8B8);
    if (!staging) return;
    if (device->UpdateTexture(staging, 0, 0, 0, width, height, block, int(blockPitch))) {
        // The staging texture holds the whole block, but just the clipped part is copied. Both
        // rectangles are w x h, so the linear filter does no scaling. The page is marked for
        // resolving when the copy succeeds.
        const GpuRect from = {0, 0, w, h}, to = {x, y, x + w, y + h};
        if (device->StretchRect(device->GetTextureSurface(staging, 0), &from, page->colourSurface, &to,
                                kGpuTexFilterLinear))
            page->flags |= kTexturePageFlagResolvePending;
    }
    // Released whether or not the upload and copy worked.
    device->ReleaseTexture(staging);
}

bool GR_Texture_CopyRect(TexturePage* dest, int32_t dx, int32_t dy, TexturePage* source, int32_t sx, int32_t sy,
                         int32_t width, int32_t height) {
    CGpuDevice* device = ActiveGpuDevice;
    if (!dest || !source || !device) return false;
    if (TexturePages.onDemand) {
        Textures_EnsureCreated(dest);
        Textures_EnsureCreated(source);
    }
    GraphicsFlush();
    // A corner off the source moves the destination and shrinks the size; then the same the other way.
    if (sx < 0) { width += sx; dx -= sx; sx = 0; }
    if (sy < 0) { height += sy; dy -= sy; sy = 0; }
    // With sx = -4, dx = 20 and width 10, the source pass gives sx = 0, dx = 24 and width 6. This
    // second pass can only raise sx and sy, so no corner is negative afterwards.
    if (dx < 0) { width += dx; sx -= dx; dx = 0; }
    if (dy < 0) { height += dy; sy -= dy; dy = 0; }
    // The size must fit both pages, so it is clipped against each and the smaller result is used.
    width = std::min(ClipSpan(dx, width, dest->width), ClipSpan(sx, width, source->width));
    height = std::min(ClipSpan(dy, height, dest->height), ClipSpan(sy, height, source->height));
    if (width <= 0 || height <= 0) return true;
    if (!source->colourSurface || !dest->colourSurface) return false;
    const GpuRect from = {sx, sy, sx + width, sy + height}, to = {dx, dy, dx + width, dy + height};
    const bool ok = device->StretchRect(source->colourSurface, &from, dest->colourSurface, &to, kGpuTexFilterLinear);
    dest->flags |= kTexturePageFlagResolvePending;
    return ok;
}

IBitmap* GR_GrabScreen(int32_t x, int32_t y, int32_t width, int32_t height) {
    const GrRect& view = GraphicsView.region;
    const int32_t viewWidth = view.right - view.left, viewHeight = view.bottom - view.top;
    x = std::max(x, 0);
    y = std::max(y, 0);
    width = ClipSpan(x, width, viewWidth);
    height = ClipSpan(y, height, viewHeight);
    if (width < 1 || height < 1) return nullptr;
    IBitmap* bitmap = TBitmap::Create(kBitmapFormat32Bit, width, height);
    int32_t pitch = 0;
    uint8_t* rows = bitmap->Lock(0, nullptr, &pitch);
    int32_t readWidth = width, readHeight = height;
    // The read starts from the bitmap's size and writes back what it obtained. Block rows are
    // readWidth * 4 bytes apart but bitmap rows are pitch apart, hence the copy row by row; the
    // signed 64-bit offset also holds for a negative pitch.
    if (uint8_t* block = GR_ReadBackBuffer(viewWidth, viewHeight, x, y, &readWidth, &readHeight)) {
        // The read may come back narrower than the bitmap (a smaller target): the rest stays zero.
        for (int32_t row = 0; row < std::min(readHeight, height); ++row)
            std::memcpy(rows + int64_t(row) * pitch, block + size_t(row) * size_t(readWidth) * 4,
                        size_t(std::min(readWidth, width)) * 4);
        MemoryManager_Free(block);
    }
    // Unlocking happens after a failed read too, so the caller gets a usable bitmap in both cases.
    bitmap->Unlock(rows);
    return bitmap;
}

uint32_t GR_GetPixel(int32_t x, int32_t y) {
    int32_t w = 1, h = 1;
    uint8_t* block = GR_ReadBackBuffer(GraphicsDevice.drawWidth, GraphicsDevice.drawHeight, x, y, &w, &h);
    // A failed read returns the same 0 as a fully transparent black pixel, so callers cannot tell
    // them apart.
    if (!block) return 0;
    // Swaps blue and red, as the block is blue first and engine colours keep red lowest: bytes 10
    // 20 30 FF (hex) become 0xFF102030. The cast before the shift by 24 keeps alpha out of a
    // signed int's sign bit.
    const uint32_t colour = uint32_t(block[3]) << 24 | uint32_t(block[0]) << 16 | uint32_t(block[1]) << 8 | block[2];
    MemoryManager_Free(block);
    return colour;
}
