// resources/languages.cpp: reading the LANG chunk into the key array and one text array per language.
#include "resources/languages.h"

#include "core/memory_manager.h"
#include "resources/chunk_view.h"
#include "resources/game_data.h"

// Keeps the one shared table of translated texts and fills it from the LANG chunk. Language_Load
// empties the table, checks both counts against the chunk size, then walks the text offsets in
// stored order. A bad text empties the table again through Language_Free, so a half-filled table
// does not remain.
LanguageTableData LanguageTable = {nullptr, nullptr, 0, 0, -1};

namespace {

constexpr const char* kModule = "Language_Manager";

const char** NewTextArray(uint32_t count) {
    return static_cast<const char**>(MemoryManager_Alloc(sizeof(const char*) * count, kModule, __LINE__, true));
}

}  // namespace

void Language_Free() {
    // The text arrays go first, since their addresses are in the record array freed next.
    for (int32_t i = 0; i < LanguageTable.languageCount; ++i) MemoryManager_Free(LanguageTable.languages[i].texts);
    MemoryManager_Free(LanguageTable.languages);
    MemoryManager_Free(LanguageTable.keys);
    LanguageTable = {nullptr, nullptr, 0, 0, -1};
}

bool Language_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    Language_Free();
    const ChunkView v = GameData_ChunkView(data, size);
    const uint64_t at = v.DataOffset();
    uint32_t languages = 0, keys = 0;
    if (size < 12 || !v.ReadU32(at + 4, &languages) || !v.ReadU32(at + 8, &keys)) {
        GameData_Refuse("LANG: chunk of %u bytes is too short", size);
        return false;
    }
    if (int32_t(languages) <= 0 || int32_t(keys) <= 0) return true;

    // Every text offset: the keys, then per language its name, region and one text per key.
    // Each count is held below the chunk's word count first, so the product cannot overflow.
    const uint64_t words = uint64_t(keys) + uint64_t(languages) * (2 + uint64_t(keys));
    // With 3 keys and 2 languages, words is 3 + 2 * (2 + 3) = 13, so the chunk needs 12 + 52 = 64
    // bytes.
    if (keys > size / 4 || languages > size / 4 || 12 + 4 * words > size || !v.Contains(at, 12 + 4 * words)) {
        GameData_Refuse("LANG: %u languages of %u texts do not fit the chunk of %u bytes", languages, keys, size);
        return false;
    }
    uint64_t next = at + 12;
    auto text = [&]() {
        uint32_t offset = 0;
        v.ReadU32(next, &offset);
        next += 4;
        return v.TextAt(offset);
    };
    LanguageTable.keys = NewTextArray(keys);
    LanguageTable.keyCount = int32_t(keys);
    LanguageTable.languages = static_cast<LanguageRecord*>(
        MemoryManager_Alloc(sizeof(LanguageRecord) * languages, kModule, __LINE__, true));
    LanguageTable.languageCount = int32_t(languages);
    bool ok = true;
    // text() stands left of && so that it runs, and next moves on, even after an earlier text has
    // failed.
    for (uint32_t k = 0; k < keys; ++k) ok = (LanguageTable.keys[k] = text()) && ok;
    for (uint32_t l = 0; l < languages; ++l) {
        LanguageRecord& record = LanguageTable.languages[l];
        ok = (record.name = text()) && ok;
        ok = (record.region = text()) && ok;
        record.texts = NewTextArray(keys);
        for (uint32_t k = 0; k < keys; ++k) ok = (record.texts[k] = text()) && ok;
    }
    // Tested only after the loops, when every record has its texts array and Language_Free can
    // release them all.
    if (!ok) {
        GameData_Refuse("LANG: a text lies outside the game data");
        Language_Free();
        return false;
    }
    LanguageTable.current = 0;
    return true;
}
