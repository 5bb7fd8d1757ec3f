// tools/packer/chunk_textures.cpp: texture pages (encoded images) and the page entries cut from them.
#include "tools/packer/chunk_writers.h"

void Chunk_WriteTPAG(const FormWriter& game, CFormBuffer& out) {
    ResourceList_Write(out, game.pageEntries, [&](const FormPageEntry& e, uint32_t index) {
        out.BindPlace(FormPlace::PageEntry, index, out.Here());
        for (uint16_t field : {e.x, e.y, e.width, e.height, e.xOffset, e.yOffset, e.cropWidth, e.cropHeight,
                               e.fullWidth, e.fullHeight}) {
            out.Put16(field);
        }
        out.Put16(uint16_t(e.texture));
    });
}

// Entries first, then the images, each starting on a 4-byte boundary.
void Chunk_WriteTXTR(const FormWriter& game, CFormBuffer& out) {
    const bool version2 = game.header.majorVersion >= 2;
    std::vector<uint32_t> imageWords;
    ResourceList_Write(out, game.texturePages, [&](const FormTexturePage& page, uint32_t) {
        out.Put32(page.flags);
        if (version2) out.Put32(page.pageValue);
        imageWords.push_back(out.Here());
        out.Put32(0);
    });
    for (size_t i = 0; i < game.texturePages.size(); ++i) {
        const std::vector<uint8_t>& image = game.texturePages[i].image;
        out.Patch32(imageWords[i], out.Here());
        out.PutBytes(image.data(), image.size());
        out.Align4();
    }
}
