// resources/shader_chunk.cpp: the SHDR chunk reader: one shader record per entry, its texts resolved
// inside the game data, each compiled as it is added.
#include "core/console.h"
#include "graphics/shader.h"
#include "resources/chunk_readers.h"
#include "resources/game_data.h"

namespace {

// Turns the list of shader entries into records and hands each one to Shader_Add. Shader_Load
// empties the table, reads a count and then that many offsets; ReadEntry follows an offset and
// takes the words strictly in stored order. An offset or entry word that cannot be read stops the
// load with a reason.
constexpr uint32_t kExtendedEntry = 0x80000000u;
// Checked before the loop, so a damaged count cannot make the attribute list grow without end.
constexpr uint32_t kMaxAttributes = 0x10000;

// False when a word of the entry lies outside the game data.
bool ReadEntry(const ChunkView& view, uint32_t offset, ShaderRecord* r) {
    ChunkCursor c(view, offset);
    uint32_t name = 0, kind = 0, attributeCount = 0, word = 0;
    if (!c.U32(&name) || !c.U32(&kind)) return false;
    const char* text = view.TextAt(name);
    r->name = text ? text : "";
    // The top bit only says that more words follow, so it is masked off: 0x80000001 is kind 1 with
    // the extended part.
    r->kind = int32_t(kind & ~kExtendedEntry);
    for (const char*& source : r->sources) {
        if (!c.U32(&word)) return false;
        source = view.TextAt(word);
    }
    if (!c.U32(&attributeCount) || attributeCount > kMaxAttributes) return false;
    for (uint32_t i = 0; i < attributeCount; ++i) {
        if (!c.U32(&word)) return false;
        const char* attribute = view.TextAt(word);
        r->attributes.push_back(attribute ? attribute : "");
    }
    if (!(kind & kExtendedEntry)) return true;
    uint32_t level = 0;
    if (!c.U32(&level)) return false;
    // Levels add up: level 2 has the four offset and size pairs of level 1 and then the extra
    // texts.
    if (level >= 1) {
        for (int i = 0; i < 4; ++i) {
            uint32_t at = 0, size = 0;
            if (!c.U32(&at) || !c.U32(&size)) return false;
            r->precompiled[i] = at ? view.At(at, size) : nullptr;
            // The size follows the pointer, so a blob that was not found is recorded with size 0.
            r->precompiledSizes[i] = r->precompiled[i] ? int32_t(size) : 0;
        }
    }
    if (level >= 2) {
        for (const char*& extra : r->extra) {
            if (!c.U32(&word)) return false;
            extra = view.TextAt(word);
            c.Skip(4);
        }
    }
    return true;
}

}  // namespace

bool Shader_Load(const uint8_t* data, uint32_t size, const uint8_t*) {
    Shader_ResetTable();
    const ChunkView view = GameData_ChunkView(data, size);
    ChunkCursor c(view, view.DataOffset());
    uint32_t count = 0;
    // No loaded data or no readable count is a success without shaders.
    if (!view.base || !c.U32(&count)) return true;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        if (!c.U32(&offset)) {
            GameData_Refuse("SHDR: the entry list runs past the game data");
            return false;
        }
        // A zero offset adds no record and is not an error.
        if (offset == 0) continue;
        ShaderRecord entry;
        if (!ReadEntry(view, offset, &entry)) {
            GameData_Refuse("SHDR: shader entry %u runs past the game data", i);
            return false;
        }
        Shader_Add(entry);
    }
    return true;
}
