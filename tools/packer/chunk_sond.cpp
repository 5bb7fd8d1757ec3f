// tools/packer/chunk_sond.cpp: the audio chunks (SOND, AGRP, AUDO) and the audio group files.
#include "tools/packer/chunk_writers.h"

namespace {

// count; count × offset; each entry {u32 length; the file's bytes}.
void AudioList_Write(CFormBuffer& out, const std::vector<std::vector<uint8_t>>& audio) {
    ResourceList_Write(out, audio, [&](const std::vector<uint8_t>& file, uint32_t) {
        // The length counts the file's bytes without the padding. A 10-byte file is stored as the
        // word 10, its 10 bytes and two zeros, which keeps the next entry on a 4-byte boundary.
        out.Put32(uint32_t(file.size()));
        out.PutBytes(file.data(), file.size());
        out.Align4();
    });
}

}  // namespace

void Chunk_WriteSOND(const FormWriter& game, CFormBuffer& out) {
    // Nine words per sound. The three texts are only references here; their characters are laid
    // out elsewhere in the container.
    ResourceList_Write(out, game.sounds, [&](const FormSound& sound, uint32_t) {
        out.PutText(sound.name);
        out.PutS32(sound.kind);
        out.PutText(sound.type);
        out.PutText(sound.fileName);
        out.Put32(sound.effects);
        out.PutF32(sound.volume);
        out.PutF32(sound.pan);
        out.PutS32(sound.group);
        out.PutS32(sound.audoIndex);
    });
}

void Chunk_WriteAGRP(const FormWriter& game, CFormBuffer& out) {
    ResourceList_Write(out, game.audioGroups, [&](const std::string& name, uint32_t) { out.PutText(name); });
}

void Chunk_WriteAUDO(const FormWriter& game, CFormBuffer& out) { AudioList_Write(out, game.audio); }

// Builds a complete container whose one chunk has the same layout as the main file's AUDO chunk.
// It holds no texts, so no string chunk is needed, and the null argument means that no chunk
// layout is reported.
std::vector<uint8_t> FormAudioGroup_Build(const std::vector<std::vector<uint8_t>>& audio) {
    CFormBuffer out;
    out.BeginForm();
    out.BeginChunk("AUDO");
    AudioList_Write(out, audio);
    out.EndChunk();
    return out.Finish(nullptr);
}
