// graphics/texture_page.cpp: texture pages over the device: creation (at once or on first use), uploads
// from the system-memory copy, stage binding and the render-target stack.
#include "graphics/texture_page.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "graphics/gr_d3d.h"
#include "graphics/images/image_decode.h"
#include "graphics/vertex_batch.h"

// Keeps every texture page in one linked list and pairs each with an optional system-memory copy,
// a device texture and, for targets, drawing surfaces. In on-demand mode a new page holds little
// more than its size and source, and SetupD3DTexture makes the texture when the page is bound,
// drawn to or filled. Otherwise creation does it at once, helped by images decoded on other
// threads. For drawing to a page, callers push the current targets, set the new one and pop
// afterwards; a page drawn to is marked so that its texture is brought up to date when it is next
// bound.
TexturePagesData TexturePages;

namespace {

constexpr const char* kTag = "Graphics_TexturePage";
constexpr uint8_t kRawMagic[4] = {'R', 'A', 'W', ' '};
// Four fields of four bytes each: the magic, the width, the height and the pixel kind. The pixels
// follow directly.
constexpr size_t kRawHeader = 16;

// Builds a little-endian number byte by byte, so the data may start at any address. The casts come
// before the shifts so that a high top byte does not run into the sign bit.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The size is tested before the magic is compared, so data shorter than the header is never read.
bool IsRaw(const uint8_t* data, size_t size) { return data && size >= kRawHeader && std::memcmp(data, kRawMagic, 4) == 0; }

bool IsPng(const uint8_t* data, size_t size) {
    return data && size >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G';
}

// One image of a decode-ahead batch. The pointer in data doubles as the key by which TakeDecoded
// finds it; pixels stay null when decoding fails.
struct DecodedImage {
    const uint8_t* data = nullptr;  // the image, whether or not it decoded
    uint8_t* pixels = nullptr;      // std::free
    int32_t width = 0, height = 0;
    bool done = false;
};

// Images decoded on helper threads while the main thread makes pages of those already done.
struct DecodeAheadState {
    // Must not grow or shrink while helpers run, since they hold references into it. It is filled
    // before the threads start and cleared after they have been joined.
    std::vector<DecodedImage> images;
    std::vector<size_t> sizes;
    // Hands out image indices: each helper takes the next number, so no two of them decode the
    // same entry.
    std::atomic<size_t> next{0};
    std::mutex lock;  // guards each image's done flag and its handing over
    std::condition_variable decoded;
    std::vector<std::thread> threads;
};
DecodeAheadState DecodedAhead;

void DecodeWork() {
    DecodeAheadState& a = DecodedAhead;
    // Fetch and increment are one atomic step. The loop ends once the index reaches the image
    // count, which is also how Textures_DropDecodedAhead makes helpers stop early.
    for (size_t i; (i = a.next++) < a.images.size();) {
        DecodedImage& d = a.images[i];
        int32_t width = 0, height = 0;
        // Decoding runs outside the lock, so helpers work side by side and the lock is held just
        // long enough to publish the outcome. Data that is not PNG is marked done with no pixels,
        // so a waiting caller is still released.
        uint8_t* pixels = IsPng(d.data, a.sizes[i]) ? PNG_DecodeAlone(d.data, a.sizes[i], &width, &height) : nullptr;
        {
            std::lock_guard<std::mutex> hold(a.lock);
            d.pixels = pixels;
            d.width = width;
            d.height = height;
            d.done = true;
        }
        // Everyone is woken because the waiter may want another image; it checks its own done flag
        // again and goes back to sleep if need be.
        a.decoded.notify_all();
    }
}

// The pixels decoded ahead for this data, handed over to the caller once its helper is done with it;
// null when there are none.
uint8_t* TakeDecoded(const uint8_t* data, int32_t* width, int32_t* height) {
    DecodeAheadState& a = DecodedAhead;
    for (DecodedImage& d : a.images) {
        // Reading data without the lock is fine, as it is set before the helpers start and not
        // changed while they run.
        if (d.data != data) continue;
        std::unique_lock<std::mutex> hold(a.lock);
        // Waits even when no helper has reached this image yet, so the batch has to be still
        // running or finished. The predicate also covers an image that was done before the wait
        // began.
        a.decoded.wait(hold, [&] { return d.done; });
        // The same data may be listed twice. If this entry's pixels were already taken or never
        // decoded, the search goes on to the next match.
        if (!d.pixels) continue;
        uint8_t* pixels = d.pixels;
        // Ownership moves to the caller, who releases the pixels with std::free. Clearing the
        // field keeps Textures_DropDecodedAhead from freeing them a second time.
        d.pixels = nullptr;
        *width = d.width;
        *height = d.height;
        return pixels;
    }
    return nullptr;
}

// Kinds 12 and 13 name no device format: the number itself goes to the device, which refuses it.
GpuFormat FormatOfKind(int32_t kind) {
    switch (kind) {
        case kTexturePageKindFile: case kTexturePageKindARGB: return GpuFormat::A8R8G8B8;
        case kTexturePageKindD32: return GpuFormat::D32;
        case kTexturePageKindD24S8: return GpuFormat::D24S8;
        case kTexturePageKindR16F: return GpuFormat::R16F;
        case kTexturePageKindR32F: return GpuFormat::R32F;
        case kTexturePageKindARGB4444: return GpuFormat::A4R4G4B4;
        default: return GpuFormat(uint32_t(kind));
    }
}

int BytesPerPixel(int32_t kind) { return kind == kTexturePageKindARGB4444 ? 2 : 4; }

// Gives 0 when there is no device, which the callers treat like no multisampling.
int Multisample() { return ActiveGpuDevice ? ActiveGpuDevice->GetPresentParams().multisample : 0; }

// Cleared unless the caller overwrites every texel at once.
void AllocCopy(TexturePage* page, bool clear = true) {
    // Four bytes are set aside for each texel whatever the page's kind, plus 16 spare bytes, so a
    // 16-bit page fills just half of its copy. The sizes are widened before multiplying to keep
    // large pages from overflowing 32 bits.
    page->texels = static_cast<uint32_t*>(
        MemoryManager_Alloc(size_t(page->width) * size_t(page->height) * 4 + 16, kTag, __LINE__, clear));
}

TexturePage* NewPage(int32_t width, int32_t height, int32_t kind) {
    // No constructor runs, so the cleared memory is what makes the remaining fields start as null,
    // zero and false. The page joins the list at its head and stays until Textures_FreePage
    // unlinks it.
    auto* page = static_cast<TexturePage*>(MemoryManager_Alloc(sizeof(TexturePage), kTag, __LINE__, true));
    page->kind = kind;
    page->width = width;
    page->height = height;
    page->mipLevels = 1;
    page->next = TexturePages.head;
    TexturePages.head = page;
    return page;
}

void Unlink(TexturePage* page) {
    // Walks the links rather than the pages, so removing the head and removing a page further down
    // are the same assignment. A page that is not in the list changes nothing.
    for (TexturePage** p = &TexturePages.head; *p; p = &(*p)->next) {
        if (*p == page) {
            *p = page->next;
            return;
        }
    }
}

// A target drawn straight into its texture has the texture's level as its surface: not its own to release.
bool OwnColourSurface(CGpuDevice* device, const TexturePage* page) {
    return page->renderTarget && page->colourSurface && page->texture &&
           page->colourSurface != device->GetTextureSurface(page->texture, 0);
}

void ReleaseDeviceObjects(TexturePage* page) {
    CGpuDevice* device = ActiveGpuDevice;
    if (device) {
        // Goes before the texture's release, because the ownership test compares the surface with
        // level 0 of a texture that must still exist.
        if (OwnColourSurface(device, page)) device->ReleaseSurface(page->colourSurface);
        if (page->depthSurface) device->ReleaseSurface(page->depthSurface);
        if (page->texture) device->ReleaseTexture(page->texture);
    }
    // A later texture may get the same handle value. Without this reset Textures_BindToStage would
    // take it for the one already bound and not count the change.
    if (TexturePages.lastTexture == page->texture) TexturePages.lastTexture = {};
    page->colourSurface = {};
    page->depthSurface = {};
    page->texture = {};
}

// Makes the texture and colour surface of a render target; false (and none kept) when one fails.
// Without multisampling the target is drawn straight into its texture, so nothing is copied before
// the texture is sampled. The depth-stencil surface waits for the first draw that asks for depth.
bool MakeTargetObjects(TexturePage* page, uint32_t* result) {
    CGpuDevice* device = ActiveGpuDevice;
    const GpuFormat format = FormatOfKind(page->kind);
    // The last texture argument asks for a render-target texture with a single level; the surface
    // below is either a separate multisampled one or the level itself.
    page->texture = device->CreateTexture(page->width, page->height, 1, true, format);
    if (page->texture)
        page->colourSurface = Multisample() > 1
                                  ? device->CreateRenderTarget(page->width, page->height, format, Multisample())
                                  : device->GetTextureSurface(page->texture, 0);
    if (page->texture && page->colourSurface) return true;
    *result = device->LastResult();
    // The device's result code is saved before this call, since releasing objects could replace
    // it. A texture without a surface goes too, so the page is left as if nothing had been tried.
    ReleaseDeviceObjects(page);
    return false;
}

// Uploads a whole level from the system-memory copy (rows page width x 4 bytes apart).
bool UploadLevel(TexturePage* page, int32_t level) {
    if (!page->texture || !page->texels) return false;
    // Each level halves the size and stops at 1: a page of 256 x 64 has 32 x 8 at level 3 and 4 x
    // 1 at level 6.
    const int32_t w = std::max(1, page->width >> level), h = std::max(1, page->height >> level);
    const int pitch = page->kind == kTexturePageKindARGB4444 ? w * 2 : page->width * 4;
    return ActiveGpuDevice->UpdateTexture(page->texture, level, 0, 0, w, h, page->texels, pitch);
}

// The data stays as it came (game data may be read again, the built-in table is read-only): the
// device order is made in a copy, 32-bit pixels red and blue swapped, 16-bit ones nibble-reversed.
uint8_t* ConvertRaw(const uint8_t* data, size_t count, uint32_t pixelKind) {
    // The caller has already checked that the data holds count pixels after the header. The result
    // belongs to the caller and is released with MemoryManager_Free.
    const size_t bpp = pixelKind == 0 ? 4 : 2;
    auto* out = static_cast<uint8_t*>(MemoryManager_Alloc(count * bpp, kTag, __LINE__, false));
    std::memcpy(out, data + kRawHeader, count * bpp);
    uint8_t* p = out;
    if (pixelKind == 0) {
        for (size_t i = 0; i < count; ++i, p += 4) std::swap(p[0], p[2]);
    } else {
        for (size_t i = 0; i < count; ++i, p += 2) {
            const uint16_t v = uint16_t(p[0] | p[1] << 8);
            // Turns the four nibbles around: 0x1234 becomes 0x4321. The first takes the lowest
            // nibble to the top, the last brings the top one down.
            const uint16_t r = uint16_t((v & 0xF) << 12 | (v & 0xF0) << 4 | (v & 0xF00) >> 4 | (v & 0xF000) >> 12);
            p[0] = uint8_t(r);
            p[1] = uint8_t(r >> 8);
        }
    }
    return out;
}

// Legacy Direct3D gets the managed pool, where the runtime keeps its own copy; other devices get
// the default pool.
void MarkPool(TexturePage* page) { Textures_SetPoolFlags(page, GraphicsDevice.legacyDirect3D ? 1 : 0); }

// A device that gives its textures' pixels back needs no system-memory copy of an uploaded image:
// pixel read-back reads the texture.
bool DeviceKeepsPixels() { return ActiveGpuDevice && ActiveGpuDevice->GetCaps().texturesReadable; }

void ReleaseCopy(TexturePage* page) {
    // Clearing the pointer matters: Textures_FillFromPixels allocates a new copy when it finds
    // none, and Textures_FreePage frees whatever is still there.
    MemoryManager_Free(page->texels);
    page->texels = nullptr;
}

// "-compresstextures": pages made from image files are compressed where the device can hold such textures.
bool CompressImages() { return TexturePages.compress && ActiveGpuDevice && ActiveGpuDevice->GetCaps().compressedTextures; }
// Compression replaces the page's format with DXT5 but leaves page->kind alone, so the rest of the
// code still sees an uncompressed kind.
GpuFormat ImageFormat(int32_t kind) { return CompressImages() ? GpuFormat::DXT5 : FormatOfKind(kind); }

// Writes decoded pixels straight into a new texture of the page's size; false when none was made.
bool UploadImage(TexturePage* page, const uint32_t* pixels) {
    // Needs an active device; callers test for one, directly or through the capability checks. The
    // pixels are not kept, so a caller that wants a copy makes it separately.
    CGpuDevice* device = ActiveGpuDevice;
    page->texture = device->CreateTexture(page->width, page->height, 1, false, ImageFormat(page->kind));
    if (!page->texture) return false;
    device->UpdateTexture(page->texture, 0, 0, 0, page->width, page->height, pixels, page->width * 4);
    page->colourSurface = device->GetTextureSurface(page->texture, 0);
    return true;
}

}  // namespace

int32_t Textures_GetMaxTextureSize() {
    const GpuCaps& caps = GraphicsDevice.caps;
    // Before the device has reported its limits both sides are 0, and 8192 stands in. Otherwise
    // the smaller limit counts, as one number is used for both directions.
    if (caps.maxTextureWidth == 0 || caps.maxTextureHeight == 0) return 8192;
    return std::min(caps.maxTextureWidth, caps.maxTextureHeight);
}

int32_t Textures_RoundSize(int32_t side) {
    const int32_t max = Textures_GetMaxTextureSize();
    int32_t s = 1;
    // Doubles from 1 until the side fits: 300 gives 512, 256 stays 256, and 0 or less gives 1.
    // When the next doubling would pass the limit, the limit itself is returned, which then may be
    // smaller than the side asked for.
    while (s < side) {
        if (s * 2 > max) return max;
        s *= 2;
    }
    return s;
}

void Textures_SetPoolFlags(TexturePage* page, int32_t pool) {
    if (!page) return;
    // Both bits are cleared first so that a page never carries two pools. A number other than 0 or
    // 1 leaves it with neither.
    page->flags &= ~(kTexturePageFlagDefaultPool | kTexturePageFlagManagedPool);
    if (pool == 0) page->flags |= kTexturePageFlagDefaultPool;
    else if (pool == 1) page->flags |= kTexturePageFlagManagedPool;
}

// Makes an empty page, either an ordinary texture or a render target. The caller must read the
// size back from the page, since an ordinary one may be larger than asked: 300 x 200 becomes 512 x
// 256 outside on-demand mode. Returns null for a side of 0 or less, or when the device refuses.
TexturePage* Textures_CreatePage(int32_t width, int32_t height, uint32_t usage, int32_t kind) {
    if (width <= 0 || height <= 0) return nullptr;
    const bool target = (usage & kTextureUsageRenderTarget) != 0;
    const bool onDemand = TexturePages.onDemand;
    if (!target && !onDemand) {
        width = Textures_RoundSize(width);
        height = Textures_RoundSize(height);
    }
    TexturePage* page = NewPage(width, height, kind);
    page->renderTarget = target;
    if (target && (usage & kTextureUsageDepth)) page->flags |= kTexturePageFlagWantsDepth;
    // An on-demand target goes without a copy, since its content will be drawn by the device.
    if (!(target && onDemand)) AllocCopy(page);
    if (target) Textures_SetPoolFlags(page, 0);
    else MarkPool(page);
    CGpuDevice* device = ActiveGpuDevice;
    // The page is complete as a promise: without a texture, Textures_EnsureCreated makes one
    // later.
    if (onDemand || !device) return page;
    uint32_t result = 0;
    bool made;
    if (target) {
        made = MakeTargetObjects(page, &result);
    } else {
        page->texture = device->CreateTexture(width, height, 1, false, FormatOfKind(kind));
        made = bool(page->texture);
        if (!made) result = device->LastResult();
    }
    if (!made) {
        OutputConsole->Output("CreateTexture failed - %08x\n", result);
        // The page is already in the list, so it has to go through the full release and not just
        // be dropped.
        Textures_FreePage(page);
        return nullptr;
    }
    if (!page->colourSurface) page->colourSurface = device->GetTextureSurface(page->texture, 0);
    return page;
}

// Makes the missing texture from whatever the page holds. Raw source data or a plain copy is
// uploaded, any other source is decoded as an image file, and a page with neither source nor plain
// copy becomes a render target. A page that already has a texture is left alone, so repeated calls
// do no harm. On failure the texture stays null and a later use tries again.
void SetupD3DTexture(TexturePage* page) {
    CGpuDevice* device = ActiveGpuDevice;
    if (!page || !device || page->texture) return;
    uint32_t result = 0;
    if (IsRaw(page->source, page->sourceSize) || (!page->source && page->texels && !page->renderTarget)) {
        page->texture = device->CreateTexture(page->width, page->height, page->mipLevels, false, FormatOfKind(page->kind));
        if (!page->texture) {
            OutputConsole->Output("SetupD3DTexture failed - %08x\n", device->LastResult());
            return;
        }
        const int pitch = page->width * BytesPerPixel(page->kind);
        if (page->source) {
            // Raw data is converted anew each time the texture is made and the converted block is
            // freed after the upload, so the page keeps just the pointer to its source.
            uint8_t* pixels = ConvertRaw(page->source, size_t(page->width) * size_t(page->height),
                                         page->kind == kTexturePageKindARGB4444 ? 1 : 0);
            device->UpdateTexture(page->texture, 0, 0, 0, page->width, page->height, pixels, pitch);
            MemoryManager_Free(pixels);
        } else {
            device->UpdateTexture(page->texture, 0, 0, 0, page->width, page->height, page->texels, page->width * 4);
        }
    } else if (page->source) {
        // An image file: decoded here, since the device takes pixels only.
        int32_t w = 0, h = 0;
        // The decoder's buffer is emptied before and after use; the pixels it returns belong to
        // it, so the upload must come before the second call.
        PNG_FreeDecoder();
        const uint32_t* pixels = IsPng(page->source, page->sourceSize)
                                     ? PNG_LoadScaled(page->source, page->sourceSize, &w, &h, false) : nullptr;
        if (pixels) {
            // The texture takes the size the decoder reports, not the one stored on the page.
            page->texture = device->CreateTexture(w, h, 1, false, ImageFormat(page->kind));
            if (page->texture) device->UpdateTexture(page->texture, 0, 0, 0, w, h, pixels, w * 4);
        }
        PNG_FreeDecoder();
        // Data that is not PNG, a failed decode and a refused texture all end here, with the page
        // still lacking a texture.
        if (!page->texture) return;
    } else {
        page->renderTarget = true;
        if (!MakeTargetObjects(page, &result)) {
            OutputConsole->Output("SetupD3DTexture failed - %08x\n", result);
            return;
        }
    }
    if (page->texture && !page->colourSurface) page->colourSurface = device->GetTextureSurface(page->texture, 0);
}

void Textures_EnsureCreated(TexturePage* page) {
    if (page && !page->texture) SetupD3DTexture(page);
}

void Textures_Prefetch(TexturePage* page) {
    // Outside on-demand mode textures are made at creation, so there is nothing to bring forward.
    if (TexturePages.onDemand) Textures_EnsureCreated(page);
}

// Builds a page from raw or PNG data and describes it in info, which is reset first so that a
// failure never leaves old values. In on-demand mode the page keeps a pointer into the data, so
// the data must outlive the page's need for it; otherwise the pixels are copied or uploaded before
// the return. For raw data the header, not the kind argument, decides the page's kind.
TexturePage* Textures_CreateFromImage(const uint8_t* data, size_t size, TextureImageInfo* info, int32_t kind) {
    TextureImageInfo scratch;
    if (!info) info = &scratch;
    *info = TextureImageInfo{};
    if (!data || size == 0) return nullptr;
    if (IsRaw(data, size)) {
        const uint32_t w = Read32(data + 4), h = Read32(data + 8), pixelKind = Read32(data + 12);
        // These bounds also keep the later casts to signed sizes and the multiplication of width
        // and height within range.
        if (pixelKind > 1 || w == 0 || h == 0 || w > 16384 || h > 16384) return nullptr;
        const size_t bpp = pixelKind == 0 ? 4 : 2;
        // Sizes are checked against the data: a header must not lead past its block.
        if ((size - kRawHeader) / bpp / w < h) return nullptr;
        info->width = int32_t(w);
        info->height = int32_t(h);
        info->bitsPerPixel = pixelKind == 0 ? 32 : 16;
        info->kind = pixelKind == 0 ? kTexturePageKindARGB : kTexturePageKindARGB4444;
        info->mipLevels = 1;
        // The size comes straight from the header, so nothing has to be converted until the
        // texture is needed.
        if (TexturePages.onDemand) {
            TexturePage* page = NewPage(info->width, info->height, info->kind);
            page->source = data;
            page->sourceSize = size;
            MarkPool(page);
            return page;
        }
        TexturePage* page = Textures_CreatePage(info->width, info->height, 0, info->kind);
        if (page) {
            // The page may have been rounded up, for example from 100 x 60 to 128 x 64; the fill
            // puts the image in the top left corner.
            uint8_t* pixels = ConvertRaw(data, size_t(w) * h, pixelKind);
            // 16-bit pages keep theirs: pixel reads and writes go through the copy.
            if (Textures_FillFromPixels(page, 0, info->width, info->height, pixels) && page->texture &&
                pixelKind == 0 && DeviceKeepsPixels())
                ReleaseCopy(page);
            MemoryManager_Free(pixels);
        }
        return page;
    }
    int32_t w = 0, h = 0;
    if (TexturePages.onDemand) {
        if (!IsPng(data, size)) return nullptr;  // no other file kind can be sized without decoding
        if (!PNG_GetSize(data, size, &w, &h, false)) {
            OutputConsole->Output("an error occured");
            w = h = 1;
        } else {
            // The divisor shrinks the page: 1000 with a divisor of 4 gives 250. Integer division
            // could reach 0 for small images, 3 / 4 for instance, so each side is held at 1 or
            // more.
            w = std::max(1, w / TexturePages.scaleDivisor);
            h = std::max(1, h / TexturePages.scaleDivisor);
        }
        TexturePage* page = NewPage(w, h, kTexturePageKindARGB);
        page->source = data;
        page->sourceSize = size;
        MarkPool(page);
        *info = {w, h, 32, 1, kTexturePageKindARGB};
        return page;
    }
    // May block until a helper has finished this very image. If it was not in the batch or did not
    // decode, the ordinary decoder takes over below.
    uint8_t* ahead = TakeDecoded(data, &w, &h);
    // The decoder holds one image at a time: none may be held before or after.
    PNG_FreeDecoder();
    const uint32_t* pixels = ahead ? reinterpret_cast<const uint32_t*>(ahead)
                             : IsPng(data, size) ? PNG_LoadScaled(data, size, &w, &h, false) : nullptr;
    TexturePage* page = nullptr;
    if (pixels && w > 0 && h > 0) {
        // The page keeps the image's own size: the device takes any size, so no stretch to a power of two.
        page = NewPage(w, h, kind == kTexturePageKindFile ? kTexturePageKindARGB : kind);
        MarkPool(page);
        *info = {w, h, 32, 1, page->kind};
        // Without such a device the page keeps a copy, which makes the texture when one can. A
        // compressed texture reads back only an approximation: its page keeps the copy too.
        if (CompressImages()) {
            // The copy is made before the upload is tried: if no compressed texture can be had,
            // SetupD3DTexture builds an uncompressed one from it.
            AllocCopy(page, false);
            std::memcpy(page->texels, pixels, size_t(w) * size_t(h) * 4);
            if (!UploadImage(page, pixels)) SetupD3DTexture(page);
        } else if (!DeviceKeepsPixels() || !UploadImage(page, pixels)) {
            AllocCopy(page, false);
            std::memcpy(page->texels, pixels, size_t(w) * size_t(h) * 4);
            if (ActiveGpuDevice) SetupD3DTexture(page);
        }
    }
    // The two possible owners of the pixels are cleared in turn, the decoder's buffer here and the
    // helper's block after it. Both must wait until the upload and the copying are over.
    PNG_FreeDecoder();
    std::free(ahead);
    return page;
}

// Starts helper threads on a batch of images that Textures_CreateFromImage will ask for later by
// the same data pointers. The data has to stay valid until the batch is dropped. An earlier batch
// is ended first, as there is one shared state. A single image is not worth a thread, and
// on-demand mode decodes nothing in advance.
void Textures_DecodeAhead(const uint8_t* const* images, const size_t* sizes, size_t count) {
    Textures_DropDecodedAhead();
    if (TexturePages.onDemand || count < 2) return;
    DecodeAheadState& a = DecodedAhead;
    a.images.assign(count, {});
    a.sizes.assign(sizes, sizes + count);
    for (size_t i = 0; i < count; ++i) a.images[i].data = images[i];
    // Must be set before the threads start: the previous drop left the counter at the end of the
    // old batch.
    a.next = 0;
    // The main thread makes pages meanwhile, taking the images in order as they are done.
    const size_t helpers = std::min<size_t>(count, std::max(2u, std::thread::hardware_concurrency()) - 1);
    for (size_t i = 0; i < helpers; ++i) a.threads.emplace_back(DecodeWork);
}

void Textures_DropDecodedAhead() {
    DecodeAheadState& a = DecodedAhead;
    // Helpers finish the image they are on and then stop, so the joins below wait for at most one
    // image per thread.
    a.next = a.images.size();  // what no helper has begun is not decoded
    for (std::thread& t : a.threads) t.join();
    a.threads.clear();
    // Safe to touch without the lock now that the threads are joined. Images that were taken have
    // null here, and std::free accepts null.
    for (DecodedImage& d : a.images) std::free(d.pixels);
    a.images.clear();
    a.sizes.clear();
}

TexturePage* Textures_CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height, TextureImageInfo* info) {
    if (!pixels || width <= 0 || height <= 0) return nullptr;
    // Rounded here as well as in Textures_CreatePage, so that info reports the real page size.
    // Rounding a rounded size gives the same number, so doing it twice changes nothing.
    const int32_t w = TexturePages.onDemand ? width : Textures_RoundSize(width);
    const int32_t h = TexturePages.onDemand ? height : Textures_RoundSize(height);
    if (info) *info = {w, h, 32, 1, kTexturePageKindARGB};
    TexturePage* page = Textures_CreatePage(w, h, 0, kTexturePageKindARGB);
    if (page) Textures_FillFromPixels(page, 0, width, height, pixels);
    return page;
}

// Writes pixels into the page's copy and brings the texture up to date. Input larger than the page
// is cut off at its edges; smaller input leaves the remaining texels as they were. True means the
// pixels are in place, even if there is no device to upload them to yet.
bool Textures_FillFromPixels(TexturePage* page, int32_t level, int32_t width, int32_t height, const void* pixels) {
    if (!page || !pixels || width <= 0 || height <= 0) return false;
    if (!page->texels) AllocCopy(page);
    if (page->kind == kTexturePageKindARGB4444) {
        // 16-bit pixels are copied as one packed run, without regard to rows, so the input is
        // expected to have the page's width.
        const size_t bytes = std::min(size_t(width) * size_t(height), size_t(page->width) * size_t(page->height)) * 2;
        std::memcpy(page->texels, pixels, bytes);
    } else {
        // Source and page can differ in width, so rows are copied one at a time: an image 100 wide
        // in a page 128 wide steps 400 bytes on one side and 512 on the other.
        const int32_t rows = std::min(height, page->height), cols = std::min(width, page->width);
        const auto* src = static_cast<const uint8_t*>(pixels);
        auto* dst = reinterpret_cast<uint8_t*>(page->texels);
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(dst + size_t(y) * size_t(page->width) * 4, src + size_t(y) * size_t(width) * 4, size_t(cols) * 4);
    }
    if (!ActiveGpuDevice) return true;  // uploaded when a device makes the texture
    if (!page->texture) {
        // Making the texture uploads as part of the same call, so no separate upload follows.
        // Outside on-demand mode a missing texture means that creation failed.
        if (TexturePages.onDemand) SetupD3DTexture(page);
        return page->texture ? true : false;
    }
    return UploadLevel(page, level);
}

bool Textures_UpdateRect(TexturePage* page, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!page || !page->texels) return false;
    // The copy already holds the change; a texture made later will pick it up from there.
    if (!page->texture || !ActiveGpuDevice) return true;
    // Cuts the rectangle to the page: x -5 with width 20 leaves columns 0 to 14. A rectangle
    // wholly outside counts as success with nothing to send.
    const int32_t l = std::max(0, x), t = std::max(0, y);
    const int32_t r = std::min(page->width, x + width), b = std::min(page->height, y + height);
    if (r <= l || b <= t) return true;
    // Points at the first texel of the cut rectangle, while the pitch stays that of the full page
    // so that each row starts at the right place.
    const auto* base = reinterpret_cast<const uint8_t*>(page->texels) + (size_t(t) * size_t(page->width) + size_t(l)) * 4;
    return ActiveGpuDevice->UpdateTexture(page->texture, 0, l, t, r - l, b - t, base, page->width * 4);
}

// Gives back the device memory and keeps the page, whose texture is made again at its next use.
// Limited to on-demand mode, which is where that remaking happens. What was drawn to a render
// target is lost, as its new texture starts without the old content.
void Textures_FlushTexture(TexturePage* page) {
    if (!page || !TexturePages.onDemand) return;
    GR_Batch_ForgetPage(page);
    // Saved frames and current bindings stop naming the page, so a later pop does not mark or
    // recreate it.
    for (int f = 0; f < TexturePages.stackDepth; ++f)
        for (TexturePage*& p : TexturePages.stack[f].pages)
            if (p == page) p = nullptr;
    for (TexturePage*& p : TexturePages.boundTargets)
        if (p == page) p = nullptr;
    if (page->texture) ReleaseDeviceObjects(page);
}

void Textures_FreePage(TexturePage* page) {
    if (!page) return;
    // Runs before any release so that the batch no longer refers to the page when its memory goes.
    GR_Batch_ForgetPage(page);
    for (int f = 0; f < TexturePages.stackDepth; ++f) {
        for (TexturePage* p : TexturePages.stack[f].pages) {
            // A pushed frame would restore this page as a target after it was gone, so the free is
            // refused and the page stays whole. Pages that are merely bound now are just unbound
            // from the record below.
            if (p == page) {
                Error_BuildReport("Cannot free this surface - call surface_reset_target before calling surface_free\n", 0);
                return;
            }
        }
    }
    for (TexturePage*& p : TexturePages.boundTargets)
        if (p == page) p = nullptr;
    ReleaseDeviceObjects(page);
    // Source data usually belongs to someone else and is freed just when the page was marked as
    // its owner.
    if (page->sourceOwned) MemoryManager_Free(const_cast<uint8_t*>(page->source));
    MemoryManager_Free(page->texels);
    // Comes before the page's own memory is freed, since the list walk reads the next pointers.
    Unlink(page);
    MemoryManager_Free(page);
}

void Textures_FreeAllPages() {
    // Each round relies on Textures_FreePage removing the head. A refusal would leave the head in
    // place and the loop would never end, which is why the stack depth is reset first.
    while (TexturePages.head) {
        TexturePage* page = TexturePages.head;
        // Frames still pushed at shutdown must not keep a page alive.
        TexturePages.stackDepth = 0;
        Textures_FreePage(page);
    }
}

void Textures_BindToStage(int32_t stage, TexturePage* page) {
    CGpuDevice* device = ActiveGpuDevice;
    // The unsigned cast turns negative stages into huge numbers, so one comparison rejects both
    // ends.
    if (uint32_t(stage) > 8 || !device) return;
    // The device has stages 0..7; stage 8 is accepted and goes nowhere.
    if (stage >= kGpuSamplerStages) return;
    if (!page) {
        device->SetTexture(stage, {});
        return;
    }
    // The order matters: the texture must exist before it can be resolved, and the resolve must
    // happen before the device samples it.
    Textures_EnsureCreated(page);
    if (page->flags & kTexturePageFlagResolvePending) Textures_ResolveRenderTarget(page);
    device->SetTexture(stage, page->texture);
    // Counts changes across all stages together, not per stage, and just for the number: the bind
    // above has been sent either way.
    if (page->texture != TexturePages.lastTexture) {
        ++TexturePages.textureChanges;
        TexturePages.lastTexture = page->texture;
    }
}

void Textures_SetStageBlending(bool on) {
    CGpuDevice* device = ActiveGpuDevice;
    if (!device) return;
    if (on) {
        // Multiplies texture by vertex colour, for colour and for alpha alike: a half-transparent
        // vertex over an opaque texel gives half-transparent.
        device->SetTextureStageState(0, GpuTextureStageState::ColorOp, kGpuStageModulate);
        device->SetTextureStageState(0, GpuTextureStageState::ColorArg1, kGpuStageArgTexture);
        device->SetTextureStageState(0, GpuTextureStageState::ColorArg2, kGpuStageArgDiffuse);
        device->SetTextureStageState(0, GpuTextureStageState::AlphaOp, kGpuStageModulate);
        device->SetTextureStageState(0, GpuTextureStageState::AlphaArg1, kGpuStageArgTexture);
        device->SetTextureStageState(0, GpuTextureStageState::AlphaArg2, kGpuStageArgDiffuse);
    } else {
        // SelectArg1 passes the first argument through and ignores the vertex colour. The
        // arguments are not set here, so this relies on Arg1 being the texture, as the other
        // branch sets it.
        device->SetTextureStageState(0, GpuTextureStageState::ColorOp, kGpuStageSelectArg1);
        device->SetTextureStageState(0, GpuTextureStageState::AlphaOp, kGpuStageSelectArg1);
    }
}

bool Textures_SetRenderTarget(int32_t index, TexturePage* page) {
    CGpuDevice* device = ActiveGpuDevice;
    if (!device) return false;
    // Queued drawing still belongs to the old target and must reach it before the switch.
    GraphicsFlush();
    if (page && !page->texture) SetupD3DTexture(page);
    // At least one target is assumed even if the device reports 0, and the array size of a frame
    // is the upper limit.
    const int maxTargets = std::min(std::max(GraphicsDevice.maxRenderTargets, 1), kTextureMaxTargets);
    if (index < 0 || index >= maxTargets || !page || !page->colourSurface) return false;
    bool ok = device->SetRenderTarget(index, page->colourSurface);
    if (index == 0) ok = device->SetDepthStencilSurface(page->depthSurface);
    TexturePages.boundTargets[index] = page;
    // From now on drawing may change the target, so its texture counts as out of date until
    // Textures_BindToStage resolves it.
    page->flags |= kTexturePageFlagResolvePending;
    return ok;
}

bool Textures_SetBackBufferTarget() {
    CGpuDevice* device = ActiveGpuDevice;
    if (!device) return false;
    GraphicsFlush();
    // The back buffer brings its own depth surface, so both are switched together. No page stands
    // behind it, hence the null in the record of bound targets.
    bool ok = device->SetRenderTarget(0, device->GetBackBuffer());
    ok = device->SetDepthStencilSurface(device->GetAutoDepthStencil()) && ok;
    TexturePages.boundTargets[0] = nullptr;
    return ok;
}

// Saves the current targets and changes none; setting the new target is the next step for the
// caller. Returns false when the stack is full, and the caller must then not pop. Without a device
// it still pushes, with empty surfaces, so that the depth stays in step.
bool Textures_PushTargets() {
    if (TexturePages.stackDepth >= kTextureTargetStackDepth) return false;
    CGpuDevice* device = ActiveGpuDevice;
    TexturePagesData::Frame& frame = TexturePages.stack[TexturePages.stackDepth];
    frame = {};
    const int maxTargets = std::min(std::max(GraphicsDevice.maxRenderTargets, 1), kTextureMaxTargets);
    for (int i = 0; i < maxTargets; ++i) {
        // Both the device's surface and the page behind it are saved: the surface is what gets
        // restored, the page is what gets marked and protected from being freed.
        frame.colour[i] = device ? device->GetRenderTarget(i) : GpuSurface{};
        frame.pages[i] = TexturePages.boundTargets[i];
    }
    frame.depth = device ? device->GetDepthStencilSurface() : GpuSurface{};
    ++TexturePages.stackDepth;
    return true;
}

bool Textures_PopTarget() {
    CGpuDevice* device = ActiveGpuDevice;
    if (!device || TexturePages.stackDepth <= 0) return false;
    // Drawing queued for the target about to be left has to be sent while it is still bound.
    GraphicsFlush();
    // The frame leaves the stack before anything is restored, so a failure below does not leave it
    // there to be popped again.
    --TexturePages.stackDepth;
    TexturePagesData::Frame& frame = TexturePages.stack[TexturePages.stackDepth];
    const int maxTargets = std::min(std::max(GraphicsDevice.maxRenderTargets, 1), kTextureMaxTargets);
    for (int i = 0; i < maxTargets; ++i) {
        // Target 0 cannot be none on this device; an index above it may be unbound.
        if ((frame.colour[i] || i > 0) && !device->SetRenderTarget(i, frame.colour[i])) return false;
        frame.colour[i] = {};
        TexturePages.boundTargets[i] = frame.pages[i];
        if (TexturePage* page = frame.pages[i]) {
            Textures_EnsureCreated(page);
            // The restored target can be drawn to again, so its texture is once more treated as
            // out of date.
            page->flags |= kTexturePageFlagResolvePending;
        }
        frame.pages[i] = nullptr;
    }
    // Depth is restored after the colour targets, so it is set against the target it belongs to.
    if (!device->SetDepthStencilSurface(frame.depth)) return false;
    frame.depth = {};
    return true;
}

bool Textures_PopAllTargets() {
    while (TexturePages.stackDepth > 0)
        if (!Textures_PopTarget()) {
            // A frame that cannot be restored is dropped rather than retried for ever.
            Textures_DiscardTargets();
            return false;
        }
    return true;
}

int Textures_GetTargetDepth() { return TexturePages.stackDepth; }

// Forgets the frames without touching the device: whatever target is bound now stays bound.
// Clearing them also lets pages they named be freed.
void Textures_DiscardTargets() {
    for (int f = 0; f < TexturePages.stackDepth; ++f) TexturePages.stack[f] = {};
    TexturePages.stackDepth = 0;
}

void Textures_ProvideDepth() {
    CGpuDevice* device = ActiveGpuDevice;
    // Depth surfaces are made just for pages that are targets through a push; with an empty stack
    // there is nothing to provide.
    TexturePage* page = TexturePages.stackDepth > 0 ? TexturePages.boundTargets[0] : nullptr;
    // Cheap to call before each draw: once the surface exists, or if the page was not created with
    // the depth usage, it returns at once.
    if (!device || !page || page->depthSurface || !(page->flags & kTexturePageFlagWantsDepth)) return;
    // Uses the same size and multisampling as the colour surface, since Direct3D needs the two to
    // match.
    page->depthSurface = device->CreateDepthStencil(page->width, page->height, GpuFormat::D24S8, Multisample());
    if (!page->depthSurface || !device->SetDepthStencilSurface(page->depthSurface)) return;
    // A new surface holds nothing yet: it starts cleared, over the whole target.
    const GpuViewport viewport = device->GetViewport();
    // A clear is limited to the viewport, so it is widened to the whole page and the caller's
    // viewport is put back afterwards.
    device->SetViewport({0, 0, page->width, page->height, 0.0f, 1.0f});
    device->Clear(kGpuClearZBuffer | kGpuClearStencil, 0, 1.0f, 0);
    device->SetViewport(viewport);
}

void Textures_ResolveRenderTarget(TexturePage* page) {
    if (!page || !page->texture || !ActiveGpuDevice) return;
    // Cleared even when no copy is needed: a target drawn straight into its texture has nothing to
    // resolve.
    page->flags &= ~kTexturePageFlagResolvePending;
    const GpuSurface level0 = ActiveGpuDevice->GetTextureSurface(page->texture, 0);
    // With multisampling the drawing went to a separate surface, and the stretch reduces its
    // samples into level 0. Otherwise both names mean the same surface and the copy is skipped.
    if (page->colourSurface && level0 && page->colourSurface != level0)
        ActiveGpuDevice->StretchRect(page->colourSurface, nullptr, level0, nullptr, kGpuTexFilterLinear);
}

void Textures_SetBuiltinImages(const uint8_t* table) {
    TexturePages.builtinTable = table;
    TexturePages.builtinTotal = 0;
    if (!table) return;
    // The table starts with the number of images, followed by eight bytes for each: its size, then
    // its offset. Entry 2 therefore begins at byte 20.
    const uint32_t count = Read32(table);
    for (uint32_t i = 0; i < count; ++i) TexturePages.builtinTotal += Read32(table + 4 + i * 8);
}

TexturePage* Textures_CreateBuiltin(int32_t index) {
    const uint8_t* table = TexturePages.builtinTable;
    // The index is checked against the count in the table itself, so an unset table, a negative
    // index or one past the end gives null.
    if (!table || index < 0 || uint32_t(index) >= Read32(table)) return nullptr;
    // Offsets count from the start of the table, not from the end of its index. The page may keep
    // a pointer into the table in on-demand mode, so the table must stay in memory.
    const uint32_t size = Read32(table + 4 + size_t(index) * 8), offset = Read32(table + 8 + size_t(index) * 8);
    return Textures_CreateFromImage(table + offset, size, nullptr, kTexturePageKindFile);
}

bool Textures_IsBuiltinData(const void* pointer) {
    const auto* p = static_cast<const uint8_t*>(pointer);
    return TexturePages.builtinTable && p >= TexturePages.builtinTable &&
           p < TexturePages.builtinTable + TexturePages.builtinTotal;
}
