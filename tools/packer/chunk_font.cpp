// tools/packer/chunk_font.cpp: font entries: names, style, the character range, the page entry and the glyph records.
#include "tools/packer/chunk_writers.h"

// Writes one record per font: the fixed fields, then a glyph count, a table of glyph offsets and
// the glyph records, each ending in its own kerning pairs.
void Chunk_WriteFONT(const FormWriter& game, CFormBuffer& out) {
    ResourceList_Write(out, game.fonts, [&](const FormFont& font, uint32_t) {
        out.PutText(font.name);
        out.PutTextOrNone(font.faceName);
        out.PutS32(font.size);
        out.PutBool32(font.bold);
        out.PutBool32(font.italic);
        out.Put16(font.first);
        out.Put8(font.charset);
        // Stored one higher so that 0 is left for negative values: -1 gives 0, 0 gives 1, 3 gives
        // 4.
        out.Put8(font.antialias < 0 ? 0 : uint8_t(font.antialias + 1));
        out.PutS32(font.last);
        if (font.entry < 0) out.Put32(0);
        else out.PutPlace(FormPlace::PageEntry, uint32_t(font.entry));
        out.PutF32(font.scaleX);
        out.PutF32(font.scaleY);
        out.Put32(uint32_t(font.glyphs.size()));
        const uint32_t offsets = out.Here();
        // Glyph records differ in length with their kerning, so the slots are reserved here and
        // each is patched once its record's start is known; glyph 2 uses offsets + 8.
        out.PutZeros(4 * font.glyphs.size());
        for (size_t i = 0; i < font.glyphs.size(); ++i) {
            const FormGlyph& g = font.glyphs[i];
            out.Patch32(offsets + uint32_t(4 * i), out.Here());
            out.Put16(g.code);
            for (int16_t v : {g.x, g.y, g.width, g.height, g.advance, g.offset}) out.Put16(uint16_t(v));
            out.Put16(uint16_t(g.kerning.size()));
            for (const FormKerningPair& pair : g.kerning) {
                out.Put16(pair.preceding);
                out.Put16(uint16_t(pair.amount));
            }
        }
    });
}
