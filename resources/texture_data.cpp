// resources/texture_data.cpp: the TPAG and TXTR readers: texture slots for the pages, page entries pointed at them.
#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/console.h"
#include "core/game_header.h"
#include "graphics/texture_page.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "resources/chunk_readers.h"
#include "resources/game_data.h"

namespace {

constexpr uint32_t kTextureFieldOffset = 20;  // of TexturePageEntry::texture

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

int16_t TextureField(const uint8_t* entry) {
    int16_t t;
    std::memcpy(&t, entry + kTextureFieldOffset, 2);
    return t;
}

void SetTextureField(uint8_t* entry, int16_t t) { std::memcpy(entry + kTextureFieldOffset, &t, 2); }

// The entries of the kept TPAG chunk, each once however many slots name it (a second rewrite would
// take the slot for a TXTR index); the list was checked against the container when it was kept.
std::vector<uint8_t*> PageEntries() {
    std::vector<uint8_t*> entries;
    const uint8_t* list = GameData.textureEntries;
    if (!list) return entries;
    const uint32_t count = U32(list);
    entries.reserve(count);
    std::unordered_set<uint32_t> seen;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = U32(list + 4 + 4 * size_t(i));
        // The entries are rewritten in place: the block is writable memory of the loader's.
        if (offset != 0 && seen.insert(offset).second) entries.push_back(const_cast<uint8_t*>(GameData.base) + offset);
    }
    return entries;
}

// The texture fields are rewritten in place once per full pass. When a pass runs again over the same
// block (a restart of the game), the fields hold the slots of the previous pass: they go back to the
// TXTR indices first, or they would be taken for indices.
struct PageEntryRewrite {
    const uint8_t* list = nullptr;
    std::vector<int16_t> original;
    std::vector<int16_t> written;
};
PageEntryRewrite LastRewrite;

void RestoreEarlierRewrite(const std::vector<uint8_t*>& entries) {
    if (LastRewrite.list != GameData.textureEntries || LastRewrite.written.size() != entries.size()) return;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (TextureField(entries[i]) != LastRewrite.written[i]) return;
    }
    for (size_t i = 0; i < entries.size(); ++i) SetTextureField(entries[i], LastRewrite.original[i]);
}

struct TextureEntry {
    uint32_t flags;
    uint32_t pageValue;
    const uint8_t* image;
    size_t sizeBound;
};

}  // namespace

bool TPAG_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    GameData.textureEntries = nullptr;
    const ChunkView view = GameData_ChunkView(data, size);
    uint32_t count = 0;
    if (!view.data || size < 4 || (count = U32(data)) > (size - 4) / 4) {
        GameData_Refuse("TPAG: entry list past the chunk");
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = U32(data + 4 + 4 * size_t(i));
        if (offset != 0 && !view.At(offset, sizeof(TexturePageEntry))) {
            GameData_Refuse("TPAG: entry %u outside the game data", i);
            return false;
        }
    }
    GameData.textureEntries = data;
    return true;
}

bool TXTR_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    const ChunkView view = GameData_ChunkView(data, size);
    uint32_t count = 0;
    if (!view.data || size < 4 || (count = U32(data)) > (size - 4) / 4) {
        GameData_Refuse("TXTR: entry list past the chunk");
        return false;
    }
    const uint32_t entryWords = LayerMode ? 3 : 2;
    std::vector<TextureEntry> textures(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Every entry and image offset is non-zero.
        const uint32_t entryOffset = U32(data + 4 + 4 * size_t(i));
        const uint8_t* entry = entryOffset ? view.At(entryOffset, 4 * entryWords) : nullptr;
        const uint32_t imageOffset = entry ? U32(entry + 4 * (entryWords - 1)) : 0;
        const uint8_t* image = imageOffset ? view.At(imageOffset, 1) : nullptr;
        if (!image) {
            GameData_Refuse("TXTR: texture %u outside the game data", i);
            return false;
        }
        // The decoder may read up to the bound: never past the block.
        const size_t bound = std::min<size_t>(size, size_t(view.end - image));
        textures[i] = {U32(entry), LayerMode ? U32(entry + 4) : 0, image, bound};
    }

    // Decoding dominates the load: the pages are decoded side by side first.
    std::vector<const uint8_t*> images(count);
    std::vector<size_t> bounds(count);
    for (uint32_t i = 0; i < count; ++i) images[i] = textures[i].image, bounds[i] = textures[i].sizeBound;
    Textures_DecodeAhead(images.data(), bounds.data(), count);
    std::vector<int32_t> slotOf(count);
    for (uint32_t i = 0; i < count; ++i) {
        const TextureEntry& t = textures[i];
        slotOf[i] = GR_Texture_CreateFromFileData(t.image, t.sizeBound, t.flags & 1);
        if (t.pageValue != 0) {
            if (TexturePage* page = GR_Texture_GetPage(slotOf[i])) {
                page->pageValue = t.pageValue;
                page->flags |= kTexturePageFlagPageValue;
            }
        }
    }

    Textures_DropDecodedAhead();
    const std::vector<uint8_t*> entries = PageEntries();
    RestoreEarlierRewrite(entries);
    LastRewrite = {GameData.textureEntries, {}, {}};
    for (uint8_t* entry : entries) {
        const int16_t t = TextureField(entry);
        LastRewrite.original.push_back(t);
        if (t >= 0 && uint32_t(t) < count) {
            SetTextureField(entry, int16_t(uint16_t(slotOf[t])));
        } else {
            DebugConsole->Output("what!!!!\n");
        }
        LastRewrite.written.push_back(TextureField(entry));
    }
    return true;
}
