// graphics/texture_page.h: texture pages: a device texture with what it is made from ("RAW " data, an
// image file or system-memory pixels), render-target surfaces, the render-target stack and the
// binding of pages to sampler stages. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/gpu/gpu_device.h"

// Page kinds; 6 and 11 are the ones pixels arrive in.
constexpr int32_t kTexturePageKindFile = 0;
constexpr int32_t kTexturePageKindARGB = 6;
constexpr int32_t kTexturePageKindD32 = 7, kTexturePageKindD24S8 = 8, kTexturePageKindR16F = 9,
                  kTexturePageKindR32F = 10, kTexturePageKindARGB4444 = 11;

constexpr uint32_t kTexturePageFlagResolvePending = 0x1;  // rendered into since the texture was updated
constexpr uint32_t kTexturePageFlagWantsDepth = 0x2;      // a target that gets a depth-stencil surface when asked
// The page carries the page value of its game-data texture entry.
constexpr uint32_t kTexturePageFlagPageValue = 0x10;
// draw_texture_flush leaves the page's texture in place.
constexpr uint32_t kTexturePageFlagKeepOnFlush = 0x40;
constexpr uint32_t kTexturePageFlagDefaultPool = 0x10000, kTexturePageFlagManagedPool = 0x20000;

constexpr uint32_t kTextureUsageRenderTarget = 0x2, kTextureUsageDepth = 0x4;
constexpr int kTextureTargetStackDepth = 8;
constexpr int kTextureMaxTargets = 4;

struct TexturePage {
    int32_t kind;
    int32_t width, height;
    int32_t mipLevels;
    uint32_t flags;
    uint32_t pageValue;  // from the game data's texture entry; meaningful with kTexturePageFlagPageValue
    GpuTexture texture;
    GpuSurface colourSurface;  // render targets: their own; otherwise the texture's level 0
    GpuSurface depthSurface;   // render targets only, made by the first draw that asks for depth
    // System-memory copy (memory manager), width x height x 4 bytes + 16; null for images uploaded to a
    // device that reads its textures back (the texture is then the only copy), may be null otherwise.
    uint32_t* texels;
    const uint8_t* source;     // image data kept for creation on demand; not owned unless kept in sourceOwned
    size_t sourceSize;
    bool sourceOwned;
    bool renderTarget;
    TexturePage* next;  // global list, newest first
};

struct TextureImageInfo {
    int32_t width = 0, height = 0, bitsPerPixel = 0, mipLevels = 0, kind = 0;
};

struct TexturePagesData {
    TexturePage* head = nullptr;
    bool onDemand = false;       // "CreateTexturesOnDemand"
    bool compress = false;       // "-compresstextures": image-file pages compressed where the device can
    int scaleDivisor = 1;        // texture_global_scale
    struct Frame {
        GpuSurface colour[kTextureMaxTargets];
        GpuSurface depth;
        TexturePage* pages[kTextureMaxTargets];
    } stack[kTextureTargetStackDepth] = {};
    int stackDepth = 0;
    TexturePage* boundTargets[kTextureMaxTargets] = {};
    GpuTexture lastTexture;
    int textureChanges = 0;  // the overlay clears it each frame
    const uint8_t* builtinTable = nullptr;  // not owned
    size_t builtinTotal = 0;
};
extern TexturePagesData TexturePages;

TexturePage* Textures_CreatePage(int32_t width, int32_t height, uint32_t usage, int32_t kind);
// "RAW " pixels or a PNG file; the data is not changed and, in on-demand mode, must outlive the page.
// Null when no page can be made.
TexturePage* Textures_CreateFromImage(const uint8_t* data, size_t size, TextureImageInfo* info, int32_t kind);
// Decodes the PNG images among these on several threads, so that Textures_CreateFromImage (pages made at
// once) takes their pixels instead of decoding them itself; an image that does not decode is left to it.
// Textures_DropDecodedAhead frees what was not taken.
void Textures_DecodeAhead(const uint8_t* const* images, const size_t* sizes, size_t count);
void Textures_DropDecodedAhead();
TexturePage* Textures_CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height, TextureImageInfo* info);
void SetupD3DTexture(TexturePage* page);
void Textures_EnsureCreated(TexturePage* page);
void Textures_Prefetch(TexturePage* page);
void Textures_FlushTexture(TexturePage* page);
bool Textures_FillFromPixels(TexturePage* page, int32_t level, int32_t width, int32_t height, const void* pixels);
bool Textures_UpdateRect(TexturePage* page, int32_t x, int32_t y, int32_t width, int32_t height);
void Textures_FreePage(TexturePage* page);
int32_t Textures_GetMaxTextureSize();
// The side a non-render-target page takes: the next power of two, at most the maximum side.
int32_t Textures_RoundSize(int32_t side);
void Textures_BindToStage(int32_t stage, TexturePage* page);
void Textures_SetStageBlending(bool on);
bool Textures_SetRenderTarget(int32_t index, TexturePage* page);
// Target 0 becomes the back buffer with its own depth-stencil surface.
bool Textures_SetBackBufferTarget();
bool Textures_PushTargets();
bool Textures_PopTarget();
bool Textures_PopAllTargets();
int Textures_GetTargetDepth();
// Empties the render-target stack without restoring what the frames saved (device loss).
void Textures_DiscardTargets();
void Textures_ResolveRenderTarget(TexturePage* page);
// Gives the bound target its depth-stencil surface, when it wants one and has none yet: called before a
// draw that tests or writes depth or stencil.
void Textures_ProvideDepth();
void Textures_SetPoolFlags(TexturePage* page, int32_t pool);
// table: count, then count x {size, offset from the table start}; not owned, must outlive the pages.
void Textures_SetBuiltinImages(const uint8_t* table);
TexturePage* Textures_CreateBuiltin(int32_t index);
bool Textures_IsBuiltinData(const void* pointer);
// Frees every page on the list (shutdown; tests).
void Textures_FreeAllPages();
