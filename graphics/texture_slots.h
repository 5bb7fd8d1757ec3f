// graphics/texture_slots.h: the texture slot table: the texture ids that page entries, sprites and
// scripts hold, each naming a texture page and the size of the image in it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/texture_page.h"

class CBitmap32;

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
extern bool TextureSurfaceDepthEnabled;  // until surface_depth_disable(true)

// First slot not in use, else a new one at the end.
int32_t GR_Texture_FindFreeSlot();
// format 1 and 2 make the special kinds 12 and 13.
int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget, bool special, int32_t format);
// A slot over a page made elsewhere (not owned by the slot until freed through it).
int32_t GR_Texture_WrapPage(TexturePage* page, int32_t width, int32_t height);
// A new slot holding the image ("RAW " or PNG; at most sizeBound bytes are read). A slot is made even
// when the data cannot be decoded: it is in use and has no page. flags bit 0 is kept for the device.
int32_t GR_Texture_CreateFromFileData(const uint8_t* data, size_t sizeBound, uint32_t flags);
// byteSize = width x height x 4: 32-bit pixels 0xAARRGGBB, copied; any other size: encoded image
// data, decoded as by GR_Texture_CreateFromFileData. The slot's size is width x height.
int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, size_t byteSize);
// -1 for a null or invalid bitmap.
int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
// White pixels carrying the alpha map's bytes; -1 when the upload fails.
int32_t GR_Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha);
// True when the slot is inside the table and in use.
bool GR_Texture_Exists(int32_t slot);
// Null for a slot outside the table, not in use, or without a page.
TexturePage* GR_Texture_GetPage(int32_t slot);
// The slot's image size in page coordinates; 1 for a bad id.
float GR_Texture_GetUVWidth(int32_t slot);
float GR_Texture_GetUVHeight(int32_t slot);
// Frees the slot's page and marks it free; nothing for a slot outside the table or not in use.
void GR_Texture_Free(int32_t slot);
void GR_Texture_Preload(int32_t slot);
// Textures have no priority on this device; the call is accepted.
void GR_Texture_SetPriority(int32_t slot, int32_t priority);
// Forgets the slot records and the table without freeing pages (device start-up).
void GR_Texture_FreeTable();
// Frees every slot's page, the records and the table (shutdown; tests).
void GR_Texture_FreeAll();
void GR_Texture_Shutdown();
// Returns every page to its uncreated state (on-demand mode only).
void GR_Texture_FlushAll();
