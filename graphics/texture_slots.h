// graphics/texture_slots.h: the texture slot table: the texture ids that page entries, sprites and scripts hold.
#pragma once

#include <cstddef>
#include <cstdint>

class CBitmap32;

// Page kind of 32-bit texels 0xAARRGGBB (bytes blue, green, red, alpha).
constexpr int32_t kTexturePageKindARGB = 6;
// The page carries the page value of its game-data texture entry.
constexpr uint32_t kTexturePageFlagPageValue = 0x10;

// A texture page as far as it exists without a graphics device: its size and the system-memory copy
// of its texels, rows top to bottom without padding.
// TODO: the graphics device issue adds the device texture, surfaces, pools and creation on demand.
struct TexturePage {
    int32_t kind;
    int32_t width, height;
    uint32_t flags;
    uint32_t pageValue;  // from the game data's texture entry; meaningful with kTexturePageFlagPageValue
    uint32_t* texels;    // owned, memory manager; width x height
};

// A slot's size is that of the image it was made from (which the page may round up).
struct TextureSlot {
    TexturePage* page;  // owned; null when no page could be made from the source
    int32_t width, height;
    float inverseWidth, inverseHeight;  // of the page's size; 1 without a page
    uint8_t inUse;
};

// Slot ids are positions in this table; a freed slot is reused by the next creation.
struct TextureSlotTableData {
    TextureSlot* slots;  // owned, memory manager
    int32_t length;
};
extern TextureSlotTableData TextureSlots;

// A new slot holding the decoded image (PNG; at most sizeBound bytes are read). A slot is made even
// when the data cannot be decoded: it is in use and has no page. flags bit 0 is kept for the device.
int32_t GR_Texture_CreateFromFileData(const uint8_t* data, size_t sizeBound, uint32_t flags);
// byteSize = width x height x 4: 32-bit pixels 0xAARRGGBB, copied; any other size: encoded image
// data, decoded as by GR_Texture_CreateFromFileData. The slot's size is width x height.
int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, size_t byteSize);
// -1 for a null or invalid bitmap.
int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
// True when the slot is inside the table and in use.
bool GR_Texture_Exists(int32_t slot);
// Null for a slot outside the table, not in use, or without a page.
TexturePage* GR_Texture_GetPage(int32_t slot);
// Frees the slot's page and marks it free; nothing for a slot outside the table or not in use.
void GR_Texture_Free(int32_t slot);
// Nothing to preload without a device.
void GR_Texture_Preload(int32_t slot);
// Frees every page and the table (shutdown; tests).
void GR_Texture_FreeAll();
