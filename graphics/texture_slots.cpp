// graphics/texture_slots.cpp: the texture slot table over texture pages.
#include "graphics/texture_slots.h"

#include <cstring>

#include "core/memory_manager.h"
#include "graphics/images/bitmap32.h"

// Keeps a growable table that maps integer slot numbers to texture pages, so callers can hold an
// index instead of a pointer. The create functions make or accept a page, then go through
// FillSlot, which claims the lowest free entry and records the image size beside inverse sides for
// texture coordinates. Freeing a slot frees its page and leaves a hole for reuse, so an index kept
// after that may later name another texture. Flushing works on the global page list instead of
// this table.
TextureSlotTableData TextureSlots = {nullptr, 0};
bool TextureSurfaceDepthEnabled = true;

namespace {

constexpr const char* kTag = "Graphics_Texture";

// Accepts a null page: the slot is still taken and counts as existing, but GR_Texture_GetPage
// gives null for it.
int32_t FillSlot(int32_t width, int32_t height, TexturePage* page, float inverseWidth, float inverseHeight) {
    const int32_t index = GR_Texture_FindFreeSlot();
    // The reference is taken only after the search, because growing the table can move it.
    TextureSlot& slot = TextureSlots.slots[index];
    slot.page = page;
    slot.width = width;
    slot.height = height;
    slot.inverseWidth = inverseWidth;
    slot.inverseHeight = inverseHeight;
    slot.inUse = 1;
    return index;
}

// A side of zero or less gives 1 instead of a division by zero.
float Inverse(int32_t side) { return side > 0 ? 1.0f / float(side) : 1.0f; }

}  // namespace

// Does not reserve what it finds: until inUse is set, a second call returns the same index.
int32_t GR_Texture_FindFreeSlot() {
    for (int32_t i = 0; i < TextureSlots.length; ++i) {
        if (!TextureSlots.slots[i].inUse) return i;
    }
    const int32_t index = TextureSlots.length;
    TextureSlots.slots = static_cast<TextureSlot*>(
        MemoryManager_Realloc(TextureSlots.slots, sizeof(TextureSlot) * size_t(index + 1), kTag, __LINE__));
    TextureSlots.slots[index] = TextureSlot{};
    ++TextureSlots.length;
    return index;
}

int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget, bool special, int32_t format) {
    uint32_t usage = 0;
    if (renderTarget) {
        usage = kTextureUsageRenderTarget;
        if (special) usage |= 8;
        if (TextureSurfaceDepthEnabled) usage |= kTextureUsageDepth;
    }
    const int32_t kind = format == 1 ? 12 : format == 2 ? 13 : kTexturePageKindARGB;
    TexturePage* page = Textures_CreatePage(width, height, usage, kind);
    // The inverse uses the page's own side, which may differ from the requested one.
    return FillSlot(width, height, page, page ? Inverse(page->width) : 1.0f, page ? Inverse(page->height) : 1.0f);
}

// The slot takes over the page: GR_Texture_Free will free it.
int32_t GR_Texture_WrapPage(TexturePage* page, int32_t width, int32_t height) {
    return FillSlot(width, height, page, Inverse(width), Inverse(height));
}

int32_t GR_Texture_CreateFromFileData(const uint8_t* data, size_t sizeBound, uint32_t /*flags*/) {
    TextureImageInfo info;
    TexturePage* page = Textures_CreateFromImage(data, sizeBound, &info, kTexturePageKindARGB);
    if (!page) info = {};
    return FillSlot(info.width, info.height, page, Inverse(info.width), Inverse(info.height));
}

int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, size_t byteSize) {
    TextureImageInfo info;
    TexturePage* page;
    // A byte count of exactly width x height x 4 means raw pixels, so 64 x 32 needs 8192; anything
    // else is handed over as image data.
    if (width > 0 && height > 0 && byteSize == size_t(width) * size_t(height) * 4)
        page = Textures_CreateFromPixels(static_cast<const uint32_t*>(data), width, height, &info);
    else
        page = Textures_CreateFromImage(static_cast<const uint8_t*>(data), byteSize, &info, kTexturePageKindARGB);
    if (!page) info = {};
    return FillSlot(width, height, page, Inverse(info.width), Inverse(info.height));
}

int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap) {
    if (!bitmap || !bitmap->IsValid()) return -1;
    const Bitmap32Pixels& pixels = bitmap->GetPixels();
    return GR_Texture_CreateFromPixels(bitmap->GetWidth(), bitmap->GetHeight(), pixels.data, size_t(pixels.byteSize));
}

int32_t GR_Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha) {
    if (width <= 0 || height <= 0 || !alpha) return -1;
    const size_t count = size_t(width) * size_t(height);
    auto* block = static_cast<uint32_t*>(MemoryManager_Alloc(count * 4, kTag, __LINE__, false));
    // Coverage goes in the top byte over white, so alpha 0x80 becomes 0x80FFFFFF.
    for (size_t i = 0; i < count; ++i) block[i] = uint32_t(alpha[i]) << 24 | 0xFFFFFFu;
    TexturePage* page = Textures_CreatePage(width, height, 0, kTexturePageKindARGB);
    int32_t slot = -1;
    if (page && Textures_FillFromPixels(page, 0, width, height, block)) {
        slot = FillSlot(width, height, page, Inverse(page->width), Inverse(page->height));
    } else {
        Textures_FreePage(page);
    }
    // The block is only scratch space and is released whether or not the fill worked.
    MemoryManager_Free(block);
    return slot;
}

bool GR_Texture_Exists(int32_t slot) {
    return slot >= 0 && slot < TextureSlots.length && TextureSlots.slots[slot].inUse;
}

TexturePage* GR_Texture_GetPage(int32_t slot) {
    return GR_Texture_Exists(slot) ? TextureSlots.slots[slot].page : nullptr;
}

// The share of the page the image spans: 100 pixels on a 128-wide page give 0.78125. Unused slots
// give 1.
float GR_Texture_GetUVWidth(int32_t slot) {
    if (!GR_Texture_Exists(slot)) return 1.0f;
    return float(TextureSlots.slots[slot].width) * TextureSlots.slots[slot].inverseWidth;
}

float GR_Texture_GetUVHeight(int32_t slot) {
    if (!GR_Texture_Exists(slot)) return 1.0f;
    return float(TextureSlots.slots[slot].height) * TextureSlots.slots[slot].inverseHeight;
}

void GR_Texture_Free(int32_t slot) {
    if (!GR_Texture_Exists(slot)) return;
    TextureSlot& s = TextureSlots.slots[slot];
    Textures_FreePage(s.page);
    s = TextureSlot{};
}

// Makes an on-demand page's texture now.
void GR_Texture_Preload(int32_t slot) { Textures_EnsureCreated(GR_Texture_GetPage(slot)); }

void GR_Texture_SetPriority(int32_t /*slot*/, int32_t /*priority*/) {}

// Drops the table without freeing pages, so GR_Texture_FreeAll empties the slots first.
void GR_Texture_FreeTable() {
    MemoryManager_Free(TextureSlots.slots);
    TextureSlots = {nullptr, 0};
}

void GR_Texture_FreeAll() {
    for (int32_t i = 0; i < TextureSlots.length; ++i) GR_Texture_Free(i);
    GR_Texture_FreeTable();
}

void GR_Texture_Shutdown() { GR_Texture_FreeAll(); }

void GR_Texture_FlushAll() {
    // Walking the page list also reaches pages that no slot holds.
    for (TexturePage* page = TexturePages.head; page; page = page->next) Textures_FlushTexture(page);
}
