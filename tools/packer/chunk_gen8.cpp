// tools/packer/chunk_gen8.cpp: the header chunk, whose later fields depend on the format version.
#include <cassert>

#include "tools/packer/chunk_writers.h"

namespace {

// Where the room order list starts; everything the header stores at fixed offsets lies before it.
struct RoomOrderRow {
    uint8_t fromVersion;
    uint32_t offset;
};
constexpr RoomOrderRow kRoomOrderOffsets[] = {
    {14, 128}, {13, 124}, {12, 120}, {11, 112}, {10, 104}, {8, 100}, {0, 36},
};

uint32_t RoomOrderOffset(uint8_t formatVersion) {
    for (const RoomOrderRow& row : kRoomOrderOffsets) {
        if (formatVersion >= row.fromVersion) return row.offset;
    }
    assert(false);
    return 36;
}

constexpr uint32_t kUninterpretedWordsBeforeSpeed = 10;

}  // namespace

const char* Header_Tag(const FormHeader& header) {
    switch (header.tag) {
        case FormHeaderTag::GEN7: return "GEN7";
        case FormHeaderTag::GENL: return "GENL";
        case FormHeaderTag::GEN8: break;
    }
    return "GEN8";
}

void Chunk_WriteGEN8(const FormWriter& game, CFormBuffer& out) {
    const FormHeader& h = game.header;
    const uint32_t base = out.Here();
    const uint32_t fixedBytes = RoomOrderOffset(h.formatVersion);
    out.PutZeros(fixedBytes);

    out.Patch8(base + 0, h.debugOff);
    out.Patch8(base + 1, h.formatVersion);
    out.PatchText(base + 8, h.configName);
    out.Patch32(base + 12, uint32_t(h.lastInstanceId));
    out.Patch32(base + 16, uint32_t(h.lastTileId));
    out.Patch32(base + 20, uint32_t(h.gameId));
    // Below version 8 the room order list starts at 36 and covers these offsets.
    if (h.formatVersion >= 8) {
        out.PatchText(base + 40, h.projectName);
        out.Patch32(base + 44, uint32_t(h.majorVersion));
        out.Patch32(base + 60, uint32_t(h.windowWidth));
        out.Patch32(base + 64, uint32_t(h.windowHeight));
        out.Patch32(base + 68, h.infoFlags);
    }
    if (h.formatVersion >= 12) out.Patch64(base + 112, h.featureBits);
    if (h.formatVersion >= 13) out.Patch32(base + 120, uint32_t(h.steamAppId));

    out.Put32(uint32_t(h.roomOrder.size()));
    for (int32_t room : h.roomOrder) out.PutS32(room);

    if (h.formatVersion >= 14 && h.majorVersion >= 2) {
        out.PutZeros(4 * kUninterpretedWordsBeforeSpeed);
        out.PutF32(h.gameSpeed);
    }
}
