// tools/packer/form_writer.cpp: the chunk order of the game data and the assembly of a container from it.
#include <cassert>

#include "tools/packer/chunk_writers.h"

namespace {

struct ChunkRow {
    const char* tag;  // null: the header's own tag
    ChunkWriter write;  // null: a chunk of size 0, which readers skip
    bool onlyWithCode = false;  // left out of a game without bytecode
    bool onlyWithImages = false;  // left out of a game without embedded images
};

// The order the loader expects. Kinds without a writer of their own yet are written with no entries.
constexpr ChunkRow kChunkOrder[] = {
    {nullptr, Chunk_WriteGEN8},         {"OPTN", Chunk_WriteOPTN},          {"LANG", Chunk_WriteLANG},
    {"EXTN", Chunk_WriteEXTN},          {"SOND", Chunk_WriteSOND},          {"AGRP", Chunk_WriteAGRP},
    {"SPRT", Chunk_WriteSPRT},          {"BGND", Chunk_WriteBGND},          {"PATH", Chunk_WritePATH},
    {"SCPT", Chunk_WriteSCPT},          {"GLOB", Chunk_WriteGLOB},          {"SHDR", Chunk_WriteSHDR}   ,
    {"FONT", Chunk_WriteFONT},          {"TMLN", Chunk_WriteTMLN},          {"OBJT", Chunk_WriteOBJT},
    {"ROOM", Chunk_WriteROOM},          {"DAFL", nullptr},                  {"TPAG", Chunk_WriteTPAG},
    {"CODE", Chunk_WriteCODE, true},    {"VARI", Chunk_WriteVARI, true},    {"FUNC", Chunk_WriteFUNC, true},
    {"EMBI", Chunk_WriteEMBI, false, true},  // before the string pool, which holds its names
    {"STRG", Chunk_WriteSTRG},          {"TXTR", Chunk_WriteTXTR},          {"AUDO", Chunk_WriteAUDO},
};

void CheckBounds(const std::vector<uint8_t>& bytes, uint32_t offset, uint32_t size) {
    assert(size_t(offset) + size <= bytes.size() && "an access past the container's end");
    (void)bytes, (void)offset, (void)size;
}

}  // namespace

void Chunk_WriteEmptyList(const FormWriter&, CFormBuffer& out) { out.Put32(0); }

std::vector<uint8_t> FormWriter::Build(FormLayout* layout) const {
    CFormBuffer out;
    out.BeginForm();
    for (const ChunkRow& row : kChunkOrder) {
        if (row.onlyWithCode && codes.empty()) continue;
        if (row.onlyWithImages && embeddedImages.empty()) continue;
        out.BeginChunk(row.tag != nullptr ? row.tag : Header_Tag(header));
        if (row.write != nullptr) row.write(*this, out);
        out.EndChunk();
    }
    return out.Finish(layout);
}

const FormChunkSpan* FormLayout_Find(const FormLayout& layout, std::string_view tag) {
    for (const FormChunkSpan& chunk : layout.chunks) {
        if (chunk.tag == tag) return &chunk;
    }
    return nullptr;
}

uint32_t Form_Read32(const std::vector<uint8_t>& bytes, uint32_t offset) {
    CheckBounds(bytes, offset, 4);
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

uint16_t Form_Read16(const std::vector<uint8_t>& bytes, uint32_t offset) {
    CheckBounds(bytes, offset, 2);
    return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

void Form_Write32(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value) {
    CheckBounds(bytes, offset, 4);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

void Form_Write16(std::vector<uint8_t>& bytes, uint32_t offset, uint16_t value) {
    CheckBounds(bytes, offset, 2);
    bytes[offset] = uint8_t(value);
    bytes[offset + 1] = uint8_t(value >> 8);
}

void Form_Write8(std::vector<uint8_t>& bytes, uint32_t offset, uint8_t value) {
    CheckBounds(bytes, offset, 1);
    bytes[offset] = value;
}

std::string_view Form_TextAt(const std::vector<uint8_t>& bytes, uint32_t offset) {
    for (size_t end = offset; end < bytes.size(); ++end) {
        if (bytes[end] == 0) return {reinterpret_cast<const char*>(bytes.data()) + offset, end - offset};
    }
    return {};
}
