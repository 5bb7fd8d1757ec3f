// tools/packer/vector_block.cpp: writes a vector block word by word in the order the sprite reader takes it.
#include "tools/packer/vector_block.h"

#include <cstring>

namespace {

// The block is built front to back in one growing byte list, as little-endian 32-bit words with
// raw byte runs padded to the next word. Nothing is patched afterwards, so each count goes out
// before the data it describes, and the order of the calls is the format. The version is settled
// once at the start and passed down to the mesh and fill writers, where it decides which fields
// exist.
struct Out {
    std::vector<uint8_t> bytes;

    void U32(uint32_t w) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
    }
    void S32(int32_t w) { U32(uint32_t(w)); }
    void F32(float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        U32(w);
    }
    void Floats(const float* f, int n) {
        for (int i = 0; i < n; ++i) F32(f[i]);
    }
    void Raw(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    // Padding is counted from the start of the block, so 5 bytes grow to 8 and 8 stay 8.
    void Align4() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
};

// All counts come first, then the arrays in the same order. Counts are in pairs or triangles while
// the loops write every element, so the lists must hold whole groups: 8 floats are 4 vertices. A
// version test around a count must match the one around its array, or a reader loses its place.
void PutMesh(Out& out, uint32_t version, const FormVectorMesh& m) {
    out.U32(0);
    out.S32(m.fillStyle);
    out.S32(m.lineColour);
    out.U32(uint32_t(m.fillVertices.size() / 2));
    out.U32(uint32_t(m.edges.size() / 2));
    out.U32(uint32_t(m.fillTriangles.size() / 3));
    out.U32(uint32_t(m.lineVertices.size() / 2));
    out.U32(uint32_t(m.lineTriangles.size() / 3));
    if (version >= 5) {
        out.U32(uint32_t(m.fillFringeEdges.size() / 2));
        out.U32(uint32_t(m.fillFringeVectors.size() / 2));
    }
    if (version >= 6) {
        out.U32(uint32_t(m.lineFringeEdges.size() / 2));
        out.U32(uint32_t(m.lineFringeVectors.size() / 2));
    }
    for (float f : m.fillVertices) out.F32(f);
    for (uint32_t i : m.edges) out.U32(i);
    for (uint32_t i : m.fillTriangles) out.U32(i);
    for (float f : m.lineVertices) out.F32(f);
    for (uint32_t i : m.lineTriangles) out.U32(i);
    if (version >= 5) {
        for (uint32_t i : m.fillFringeEdges) out.U32(i);
        for (float f : m.fillFringeVectors) out.F32(f);
    }
    if (version >= 6) {
        for (uint32_t i : m.lineFringeEdges) out.U32(i);
        for (float f : m.lineFringeVectors) out.F32(f);
    }
}

void PutFill(Out& out, uint32_t version, const FormVectorFill& f) {
    // A type other than 1, 2 or 3 is written as this word alone.
    out.S32(f.type);
    if (f.type == 1) {
        out.U32(f.colour);
    } else if (f.type == 2) {
        out.S32(f.kind);
        if (version >= 8) out.S32(f.entryIndex);
        out.Floats(f.matrix, 6);
        for (int i = 0; i < 3; ++i) out.U32(0);
        out.U32(uint32_t(f.gradient.size()));
        for (const auto& [ratio, colour] : f.gradient) {
            out.U32(ratio);
            out.U32(colour);
        }
    } else if (f.type == 3) {
        out.S32(f.kind);
        out.S32(f.bitmapId);
        out.Floats(f.matrix, 6);
        for (int i = 0; i < 3; ++i) out.U32(0);
    }
}

}  // namespace

std::vector<uint8_t> VectorBlock_Write(const FormVectorBlock& block) {
    Out out;
    // Without a version word the version field is ignored, and the fields are chosen as for
    // version 4.
    const uint32_t version = block.versionWord ? block.version : 4;
    const uint32_t tables = uint32_t(block.jpegTables.size());
    // The top bit says that a version word follows, which leaves 31 bits for the length: 16 table
    // bytes give 0x80000010 with the word and 0x00000010 without.
    out.U32(tables | (block.versionWord ? 0x80000000u : 0));
    if (block.versionWord) out.U32(block.version);
    out.Raw(block.jpegTables);
    out.Align4();
    out.U32(uint32_t(block.items.size()));
    for (const FormVectorItem& item : block.items) {
        out.S32(item.type);
        out.S32(item.id);
        if (item.type == 1) {
            out.Floats(item.bounds, 4);
            out.U32(uint32_t(item.subshapes.size()));
            for (const FormVectorSubshape& s : item.subshapes) {
                // The three counts stand together before any of the three lists.
                out.U32(uint32_t(s.fills.size()));
                out.U32(uint32_t(s.lineColours.size()));
                out.U32(uint32_t(s.meshes.size()));
                for (const FormVectorFill& f : s.fills) PutFill(out, version, f);
                for (uint32_t c : s.lineColours) out.U32(c);
                for (const FormVectorMesh& m : s.meshes) PutMesh(out, version, m);
            }
        } else if (item.type == 2) {
            out.S32(item.bitmapKind);
            out.S32(item.width);
            out.S32(item.height);
            if (version >= 8) {
                out.S32(item.entryIndex);
            } else {
                out.U32(uint32_t(item.data.size()));
                out.U32(uint32_t(item.alpha.size()));
                out.U32(uint32_t(item.palette.size()));
                // The parts lie back to back and share one padding: lengths 5, 3 and 2 make 10
                // bytes, then 2 zeros.
                out.Raw(item.data);
                out.Raw(item.alpha);
                out.Raw(item.palette);
                out.Align4();
            }
        }
    }
    out.U32(block.kept);
    out.U32(uint32_t(block.frames.size()));
    out.Floats(block.bounds, 4);
    out.U32(uint32_t(block.masks.size()));
    out.S32(block.maskWidth);
    out.S32(block.maskHeight);
    for (const FormVectorFrame& frame : block.frames) {
        out.U32(uint32_t(frame.objects.size()));
        out.Floats(frame.bounds, 4);
        // Each object takes a fixed 25 words, 100 bytes, whatever the version.
        for (const FormVectorObject& o : frame.objects) {
            out.S32(o.drawFlag);
            out.S32(o.item);
            out.S32(o.depth);
            out.S32(o.clipDepth);
            for (int32_t c : o.multiply) out.S32(c);
            for (int32_t c : o.add) out.S32(c);
            out.Floats(o.bounds, 4);
            out.Floats(o.matrix, 6);
            for (int i = 0; i < 3; ++i) out.U32(0);
        }
    }
    for (const std::vector<uint8_t>& mask : block.masks) {
        // The length leaves out the padding, so a reader must round it up to reach the next mask.
        out.U32(uint32_t(mask.size()));
        out.Raw(mask);
        out.Align4();
    }
    return out.bytes;
}
