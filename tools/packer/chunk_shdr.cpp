// tools/packer/chunk_shdr.cpp: shader entries: name, kind, the eight source texts, the attribute names
// and, for extended entries, the level and its zeroed words.
#include "tools/packer/chunk_writers.h"

void Chunk_WriteSHDR(const FormWriter& game, CFormBuffer& out) {
    ResourceList_Write(out, game.shaders, [&](const FormShader& shader, uint32_t) {
        out.PutText(shader.name);
        out.Put32(uint32_t(shader.kind) | (shader.extended ? 0x80000000u : 0));
        for (const std::optional<std::string>& source : shader.sources) out.PutTextOrNone(source);
        out.Put32(uint32_t(shader.attributes.size()));
        for (const std::string& attribute : shader.attributes) out.PutText(attribute);
        if (!shader.extended) return;
        out.Put32(shader.level);
        if (shader.level >= 1) out.PutZeros(4 * 8);
        if (shader.level >= 2) out.PutZeros(4 * 4);
    });
}
