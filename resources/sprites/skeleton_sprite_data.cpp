// resources/sprites/skeleton_sprite_data.cpp: a skeleton sprite's atlas and skeleton data loaded from its chunk block or from ".json" and ".atlas" files.
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/memory_manager.h"
#include "graphics/images/image_decode.h"
#include "graphics/texture_slots.h"
#include "host/skeleton/skeleton.h"
#include "library/save_area.h"
#include "resources/sprites/skeleton_sprite.h"

namespace {

// The picture of the chunk being loaded, for the page callback; null when pages come from files.
struct PendingPage {
    // Borrowed from the caller's block, so it is only good while FromChunk is running. CreatePage
    // takes a non-null value as the sign to decode from memory.
    const uint8_t* png = nullptr;
    uint32_t length = 0;
    int32_t width = 0, height = 0;
};
PendingPage Pending;
// Page textures are freed only while their data is destroyed.
bool Destroying = false;

void CreatePage(SkAtlasPage* page, const char* path) {
    int32_t w = 0, h = 0;
    uint32_t* pixels = nullptr;
    uint8_t* file = nullptr;
    // The hook receives only the page and a path, so the chunk's picture has to arrive through
    // Pending. With a chunk the path is ignored, and every page of that atlas would get the same
    // picture.
    if (Pending.png) {
        pixels = PNG_LoadScaled(Pending.png, Pending.length, &w, &h, false);
    } else {
        size_t size = 0;
        file = LoadSave_ReadSaveOrBundleFile(path, &size);
        if (file) pixels = PNG_LoadScaled(file, size, &w, &h, false);
    }
    if (pixels && w > 0 && h > 0) {
        // The size_t casts come before the multiplication, so the byte count at four bytes a pixel
        // is not computed in 32-bit int.
        page->textureSlot = GR_Texture_CreateFromPixels(w, h, pixels, size_t(w) * size_t(h) * 4);
        // The texture has the decoded size, but a chunk page reports the size given with the
        // chunk: a picture decoded to 512 x 512 for a 1024 x 1024 page leaves width and height at
        // 1024.
        page->width = Pending.png ? Pending.width : w;
        page->height = Pending.png ? Pending.height : h;
    }
    // Reached after a failed decode too, and only once the texture has been made from the pixels.
    PNG_FreeDecoder();
    MemoryManager_Free(file);
}

void DisposePage(SkAtlasPage* page) {
    if (Destroying && page->textureSlot >= 0) GR_Texture_Free(page->textureSlot);
}

SkAtlasPageHooks PageHooks() {
    SkAtlasPageHooks hooks;
    hooks.create = CreatePage;
    hooks.dispose = DisposePage;
    return hooks;
}

}  // namespace

CSkeletonSpriteData::~CSkeletonSpriteData() {
    // The skeleton data was read against the atlas, so it goes first. The flag surrounds only the
    // atlas deletion, which lets DisposePage release the texture slots.
    delete skeletonData;
    Destroying = true;
    delete atlas;
    Destroying = false;
}

bool CSkeletonSpriteData::FromChunk(const uint8_t* data, uint32_t jsonLength, uint32_t atlasLength,
                                    uint32_t pngLength, int32_t pageWidth, int32_t pageHeight) {
    skeletonData = nullptr;
    atlas = nullptr;
    // The container stays as it was read: the texts are unscrambled in copies.
    std::string json(reinterpret_cast<const char*>(data), jsonLength);
    // The block holds JSON, atlas text and picture back to back: with lengths 100 and 40, the
    // atlas text starts at byte 100 and the picture at 140.
    std::string atlasText(reinterpret_cast<const char*>(data) + jsonLength, atlasLength);
    Skeleton_Unscramble(reinterpret_cast<uint8_t*>(json.data()), json.size(), SkeletonTextSeed);
    Skeleton_Unscramble(reinterpret_cast<uint8_t*>(atlasText.data()), atlasText.size(), SkeletonTextSeed);
    Pending = {data + jsonLength + atlasLength, pngLength, pageWidth, pageHeight};
    std::string error;
    atlas = SkActiveBackend->readAtlas(atlasText.data(), atlasText.size(), "", PageHooks(), &error);
    // Cleared before the result is checked, so a failed read cannot leave a stale picture for the
    // next atlas loaded from files.
    Pending = {};
    if (!atlas) {
        SkReportError(error.c_str());
        return false;
    }
    skeletonData = SkActiveBackend->readJson(json.data(), json.size(), atlas, &error);
    // The atlas is kept when the JSON fails; IsValid is then false and the destructor frees it.
    if (!skeletonData) SkReportError(error.c_str());
    return skeletonData != nullptr;
}

bool CSkeletonSpriteData::FromFile(const char* path) {
    if (!path) return false;
    const std::string p = path;
    const size_t slash = p.find_last_of("\\/");
    const std::string directory = slash == std::string::npos ? "" : p.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    // Searched in the base name only, so a dot in a folder is harmless: "v1.2/hero.json" gives
    // "v1.2/" and "hero". The extension given is dropped, whatever it is.
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);
    Pending = {};
    return LoadFiles(base.c_str(), directory.c_str());
}

bool CSkeletonSpriteData::LoadFiles(const char* baseName, const char* directory) {
    const std::string atlasName = std::string(directory) + baseName + ".atlas";
    const std::string jsonName = std::string(directory) + baseName + ".json";
    size_t atlasSize = 0, jsonSize = 0;
    uint8_t* atlasText = LoadSave_ReadSaveOrBundleFile(atlasName.c_str(), &atlasSize);
    uint8_t* json = LoadSave_ReadSaveOrBundleFile(jsonName.c_str(), &jsonSize);
    // If either file is missing nothing is parsed or printed, and a buffer that was read is still
    // freed below.
    if (atlasText && json) {
        std::string error;
        atlas = SkActiveBackend->readAtlas(reinterpret_cast<const char*>(atlasText), atlasSize, "", PageHooks(), &error);
        if (atlas) {
            if (!atlas->regions.empty()) {
                const SkAtlasRegion& r = *atlas->regions[0];
                DebugConsole->Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.x, r.y);
            }
            if (!atlas->pages.empty()) {
                const SkAtlasPage& pg = *atlas->pages[0];
                DebugConsole->Output("First page name: %s, size: %d, %d\n", pg.name.c_str(), pg.width, pg.height);
            }
            skeletonData = SkActiveBackend->readJson(reinterpret_cast<const char*>(json), jsonSize, atlas, &error);
        }
        if (skeletonData) {
            DebugConsole->Output("Default skin name: %s\n",
                                 skeletonData->defaultSkin ? skeletonData->defaultSkin->name.c_str() : "");
        } else {
            // Covers both failures, since the atlas and JSON readers write to the same error
            // string.
            DebugConsole->Output("Error: %s\n", error.c_str());
        }
    }
    MemoryManager_Free(atlasText);
    MemoryManager_Free(json);
    return skeletonData != nullptr;
}
