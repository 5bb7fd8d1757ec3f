// tools/packer/chunk_bgnd.cpp: background entries: flags, the page entry and, in version-2 mode, the tile set.
#include "tools/packer/chunk_writers.h"

// Writes one record per background through ResourceList_Write: the shared fields come first, and
// from major version 2 on the tile-set fields and tile ids follow in the same record.
void Chunk_WriteBGND(const FormWriter& game, CFormBuffer& out) {
    const bool version2 = game.header.majorVersion >= 2;
    ResourceList_Write(out, game.backgrounds, [&](const FormBackground& background, uint32_t) {
        out.PutText(background.name);
        out.PutBool32(background.transparent);
        out.PutBool32(background.smooth);
        out.PutBool32(background.preload);
        // A negative entry becomes a plain 0, because the cast below would turn -1 into index
        // 4294967295.
        if (background.entry < 0) {
            out.Put32(0);
        } else {
            out.PutPlace(FormPlace::PageEntry, uint32_t(background.entry));
        }
        if (!version2) return;
        const int32_t perTile = background.framesPerTile;
        out.PutS32(background.tileSetVersion);
        out.PutS32(background.tileWidth);
        out.PutS32(background.tileHeight);
        out.PutS32(background.tileBorderX);
        out.PutS32(background.tileBorderY);
        out.PutS32(background.tilesPerRow);
        out.PutS32(perTile);
        // The tile count is derived from the ids: 12 ids at 3 per tile give 4. The test keeps a
        // zero perTile from dividing.
        out.PutS32(perTile > 0 ? int32_t(background.tileIds.size() / size_t(perTile)) : 0);
        out.Put32(0);  // not read
        out.Put64(uint64_t(background.frameLengthMicros));
        for (uint32_t id : background.tileIds) out.Put32(id);
    });
}
