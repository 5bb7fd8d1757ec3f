// graphics/texture_slots.cpp: texture slots over pages that keep their texels in system memory only.
#include "graphics/texture_slots.h"

#include <cstring>

#include "core/memory_manager.h"
#include "resources/bitmap32.h"
#include "resources/image_decode.h"

TextureSlotTableData TextureSlots = {nullptr, 0};

namespace {

constexpr const char* kTag = "Graphics_Texture";

int32_t FindFreeSlot() {
    for (int32_t i = 0; i < TextureSlots.length; ++i) {
        if (!TextureSlots.slots[i].inUse) return i;
    }
    const int32_t index = TextureSlots.length;
    TextureSlots.slots = static_cast<TextureSlot*>(
        MemoryManager_Realloc(TextureSlots.slots, sizeof(TextureSlot) * size_t(index + 1), kTag, __LINE__));
    ++TextureSlots.length;
    return index;
}

// Takes a copy of the pixels; null for an empty picture.
TexturePage* MakePage(int32_t width, int32_t height, const uint32_t* pixels) {
    if (width <= 0 || height <= 0 || !pixels) return nullptr;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    auto* page = static_cast<TexturePage*>(MemoryManager_Alloc(sizeof(TexturePage), kTag, __LINE__, true));
    page->kind = kTexturePageKindARGB;
    page->width = width;
    page->height = height;
    page->texels = static_cast<uint32_t*>(MemoryManager_Alloc(bytes, kTag, __LINE__, false));
    std::memcpy(page->texels, pixels, bytes);
    return page;
}

void FreePage(TexturePage* page) {
    if (!page) return;
    MemoryManager_Free(page->texels);
    MemoryManager_Free(page);
}

int32_t FillSlot(int32_t width, int32_t height, TexturePage* page) {
    const int32_t index = FindFreeSlot();
    TextureSlot& slot = TextureSlots.slots[index];
    slot.page = page;
    slot.width = width;
    slot.height = height;
    slot.inverseWidth = page ? 1.0f / float(page->width) : 1.0f;
    slot.inverseHeight = page ? 1.0f / float(page->height) : 1.0f;
    slot.inUse = 1;
    return index;
}

// The PNG decoder hands back the image it already holds, so none may be held before or after.
TexturePage* DecodePage(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
    // TODO: the engine's own "RAW " form, which the graphics device issue brings with its page kinds.
    if (!data || size == 0) return nullptr;
    PNG_FreeDecoder();
    const uint32_t* pixels = PNG_LoadScaled(data, size, width, height, false);
    TexturePage* page = pixels ? MakePage(*width, *height, pixels) : nullptr;
    PNG_FreeDecoder();
    if (!page) *width = *height = 0;
    return page;
}

}  // namespace

int32_t GR_Texture_CreateFromFileData(const uint8_t* data, size_t sizeBound, uint32_t /*flags*/) {
    int32_t width, height;
    TexturePage* page = DecodePage(data, sizeBound, &width, &height);
    return FillSlot(width, height, page);
}

int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, size_t byteSize) {
    if (width > 0 && height > 0 && byteSize == size_t(width) * size_t(height) * 4) {
        return FillSlot(width, height, MakePage(width, height, static_cast<const uint32_t*>(data)));
    }
    int32_t decodedWidth, decodedHeight;
    TexturePage* page = DecodePage(static_cast<const uint8_t*>(data), byteSize, &decodedWidth, &decodedHeight);
    return FillSlot(width, height, page);
}

int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap) {
    if (!bitmap || !bitmap->IsValid()) return -1;
    const Bitmap32Pixels& pixels = bitmap->GetPixels();
    return GR_Texture_CreateFromPixels(bitmap->GetWidth(), bitmap->GetHeight(), pixels.data, size_t(pixels.byteSize));
}

bool GR_Texture_Exists(int32_t slot) {
    return slot >= 0 && slot < TextureSlots.length && TextureSlots.slots[slot].inUse;
}

TexturePage* GR_Texture_GetPage(int32_t slot) {
    return GR_Texture_Exists(slot) ? TextureSlots.slots[slot].page : nullptr;
}

void GR_Texture_Free(int32_t slot) {
    if (!GR_Texture_Exists(slot)) return;
    TextureSlot& s = TextureSlots.slots[slot];
    FreePage(s.page);
    s = TextureSlot{};
}

void GR_Texture_Preload(int32_t /*slot*/) {}

void GR_Texture_FreeAll() {
    for (int32_t i = 0; i < TextureSlots.length; ++i) GR_Texture_Free(i);
    MemoryManager_Free(TextureSlots.slots);
    TextureSlots = {nullptr, 0};
}
