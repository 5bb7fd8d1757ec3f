// tools/packer/debug_info_writer.cpp: the debug-info file: line tables, source texts and the debugger's texts.
#include "tools/packer/form_buffer.h"

namespace {

// DBGI: per code index a line table {word count; words}.
void WriteLineTables(const FormDebugInfo& info, CFormBuffer& out) {
    ResourceList_Write(out, info.lineTables, [&](const std::vector<uint32_t>& words, uint32_t) {
        out.Put32(uint32_t(words.size()));
        for (uint32_t word : words) out.Put32(word);
    });
}

// SCPT: per code index a record whose first word is the source text.
void WriteSources(const FormDebugInfo& info, CFormBuffer& out) {
    ResourceList_Write(out, info.sources, [&](const std::string& source, uint32_t) { out.PutText(source); });
}

// INST: records whose first word is a text.
void WriteInstanceTexts(const FormDebugInfo& info, CFormBuffer& out) {
    ResourceList_Write(out, info.instanceTexts, [&](const std::string& text, uint32_t) { out.PutText(text); });
}

// The texts themselves, in a chunk the reader passes over.
void WriteTexts(const FormDebugInfo&, CFormBuffer& out) {
    out.Put32(0);
    out.LayOutStrings();
}

struct DebugChunkRow {
    const char* tag;
    void (*write)(const FormDebugInfo& info, CFormBuffer& out);
};
constexpr DebugChunkRow kDebugChunks[] = {
    {"DBGI", WriteLineTables},
    {"SCPT", WriteSources},
    {"INST", WriteInstanceTexts},
    {"STRG", WriteTexts},
};

}  // namespace

std::vector<uint8_t> FormDebugInfo::Build(FormLayout* layout) const {
    CFormBuffer out;
    out.BeginForm();
    for (const DebugChunkRow& row : kDebugChunks) {
        out.BeginChunk(row.tag);
        row.write(*this, out);
        out.EndChunk();
    }
    return out.Finish(layout);
}
