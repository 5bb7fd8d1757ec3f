// resources/embedded_images.cpp: the EMBI reader: {name, page entry} pairs pointing into the game data.
#include "resources/embedded_images.h"

#include <cstring>
#include <vector>

#include "graphics/texture_page_entry.h"
#include "resources/chunk_readers.h"
#include "resources/game_data.h"

namespace {

// Turns a chunk of name and page-entry offsets into a list of pointers into the game data, then
// answers searches by name over that list. Loading empties the old list first and puts the new one
// in place only after every pair has passed its checks, so a refused chunk leaves no images
// behind. The list owns none of what it points at and has to be cleared before the game data block
// goes.
constexpr uint32_t kVersion = 1;

struct EmbeddedImage {
    const char* name;         // null: none
    TexturePageEntry* entry;  // null: none
};
std::vector<EmbeddedImage> Images;

}  // namespace

bool EMBI_Load(const uint8_t* data, uint32_t size, const uint8_t*) {
    Images.clear();
    const ChunkView view = GameData_ChunkView(data, size);
    if (!view.data || size < 8) return false;
    if (Record_U32(data, 0) != kVersion) return false;
    const uint32_t count = Record_U32(data, 4);
    // Dividing the room that is left avoids an overflowing product: a chunk of 28 bytes has room
    // for (28 - 8) / 8 = 2 pairs.
    if (count > (size - 8) / 8) {
        GameData_Refuse("EMBI: image list past the chunk");
        return false;
    }
    std::vector<EmbeddedImage> images(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t nameOffset = Record_U32(data, 8 + 8 * i), entryOffset = Record_U32(data, 12 + 8 * i);
        const char* name = view.TextAt(nameOffset);
        const uint8_t* entry = entryOffset ? view.At(entryOffset, sizeof(TexturePageEntry)) : nullptr;
        // An offset of 0 means none and passes; only a nonzero offset that resolves to nothing
        // refuses the chunk.
        if ((nameOffset != 0 && !name) || (entryOffset != 0 && !entry)) {
            GameData_Refuse("EMBI: image %u outside the game data", i);
            return false;
        }
        // Entries are drawn in place, as the page entries are: the block is the loader's writable copy.
        images[i] = {name, reinterpret_cast<TexturePageEntry*>(const_cast<uint8_t*>(entry))};
    }
    Images = std::move(images);
    return true;
}

TexturePageEntry* EMBI_Find(const char* name, bool substring) {
    if (!name) return nullptr;
    for (const EmbeddedImage& image : Images) {
        if (!image.name) continue;
        // A matching image without an entry still ends the search, so null can also come from a
        // match.
        if (substring ? std::strstr(image.name, name) != nullptr : std::strcmp(image.name, name) == 0)
            return image.entry;
    }
    return nullptr;
}

int32_t EMBI_Count() { return int32_t(Images.size()); }

void EMBI_Clear() { Images.clear(); }
