// tools/packer/chunk_textures.cpp: texture pages (encoded images), the page entries cut from them and
// the named images pointing at entries.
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

// Version 1, the count, then per image the offsets of its name and of its page entry.
void Chunk_WriteEMBI(const FormWriter& game, CFormBuffer& out) {
    out.Put32(1);
    out.Put32(uint32_t(game.embeddedImages.size()));
    for (const FormEmbeddedImage& image : game.embeddedImages) {
        out.PutTextOrNone(image.name);
        if (image.entry >= 0) out.PutPlace(FormPlace::PageEntry, uint32_t(image.entry));
        else out.Put32(0);
    }
}
