// tools/packer/chunk_sprt.cpp: sprite entries: fixed fields, the optional extended header, frames and packed masks.
#include <cassert>

#include "tools/packer/chunk_writers.h"

namespace {

constexpr int32_t kExtendedHeaderMarker = -1;  // in the frame count's place
constexpr int32_t kKindBitmap = 0;
constexpr int32_t kKindVector = 1;
constexpr uint32_t kVectorEntryListFromVersion = 8;

// 0 for a frame without an entry; otherwise the page entry's offset, bound when TPAG is written.
void PutFrameEntries(const std::vector<int32_t>& frames, CFormBuffer& out) {
    for (int32_t frame : frames) {
        if (frame < 0) {
            out.Put32(0);
        } else {
            out.PutPlace(FormPlace::PageEntry, uint32_t(frame));
        }
    }
}

// Rows start on a fresh byte; bit 7 is the leftmost of its eight pixels.
void PutPackedMask(const FormSprite& sprite, const std::vector<uint8_t>& mask, CFormBuffer& out) {
    assert(mask.size() == size_t(sprite.width) * size_t(sprite.height) && "a mask of another size than its sprite");
    for (int32_t y = 0; y < sprite.height; ++y) {
        for (int32_t x0 = 0; x0 < sprite.width; x0 += 8) {
            uint8_t byte = 0;
            for (int32_t x = x0; x < x0 + 8 && x < sprite.width; ++x) {
                if (mask[size_t(y) * size_t(sprite.width) + size_t(x)] != 0) byte |= uint8_t(0x80 >> (x - x0));
            }
            out.Put8(byte);
        }
    }
}

// In version-2 mode the reader takes a frame count from the kind data whenever the header left it 0.
void WriteBitmapData(const FormSprite& sprite, bool version2, CFormBuffer& out) {
    const bool countInKindData = version2 && (sprite.extendedHeader || sprite.frames.empty());
    assert((version2 || !sprite.extendedHeader || sprite.frames.empty()) &&
           "an extended header outside version-2 mode leaves no place for a frame count");
    if (countInKindData) out.Put32(uint32_t(sprite.frames.size()));
    PutFrameEntries(sprite.frames, out);
    out.Put32(uint32_t(sprite.masks.size()));
    for (const std::vector<uint8_t>& mask : sprite.masks) PutPackedMask(sprite, mask, out);
}

void WriteVectorData(const FormSprite& sprite, CFormBuffer& out) {
    out.Put32(sprite.vectorVersion);
    if (sprite.vectorVersion >= kVectorEntryListFromVersion) {
        out.Put32(uint32_t(sprite.frames.size()));
        PutFrameEntries(sprite.frames, out);
    }
    out.PutBytes(sprite.kindBlock.data(), sprite.kindBlock.size());
}

}  // namespace

void Chunk_WriteSPRT(const FormWriter& game, CFormBuffer& out) {
    const bool version2 = game.header.majorVersion >= 2;
    ResourceList_Write(out, game.sprites, [&](const FormSprite& sprite, uint32_t) {
        assert((sprite.extendedHeader || sprite.kind == kKindBitmap) && "only an extended header names a kind");
        out.PutText(sprite.name);
        out.PutS32(sprite.width);
        out.PutS32(sprite.height);
        // The box is stored left, right, bottom, top.
        out.PutS32(sprite.bboxLeft);
        out.PutS32(sprite.bboxRight);
        out.PutS32(sprite.bboxBottom);
        out.PutS32(sprite.bboxTop);
        out.PutBool32(sprite.transparent);
        out.PutBool32(sprite.smooth);
        out.PutBool32(sprite.preload);
        out.PutS32(sprite.bboxMode);
        out.PutS32(sprite.collisionKind);
        out.PutS32(sprite.xOrigin);
        out.PutS32(sprite.yOrigin);
        if (sprite.extendedHeader) {
            out.PutS32(kExtendedHeaderMarker);
            out.Put32(sprite.entryVersion);
            out.PutS32(sprite.kind);
            if (version2) {
                out.PutF32(sprite.playbackSpeed);
                out.PutS32(sprite.playbackSpeedType);
            }
        } else {
            out.Put32(uint32_t(sprite.frames.size()));
        }
        if (sprite.kind == kKindBitmap) {
            WriteBitmapData(sprite, version2, out);
        } else if (sprite.kind == kKindVector) {
            WriteVectorData(sprite, out);
        } else {
            out.PutBytes(sprite.kindBlock.data(), sprite.kindBlock.size());
        }
        out.Align4();
    });
}
