// resources/fonts/font_draw.cpp: one line of text as glyph quads in the vertex batch, or as sprite frames.
#include <cmath>

#include "graphics/colour.h"
#include "graphics/draw_colour.h"
#include "graphics/draw_primitives.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "graphics/textured_quads.h"
#include "graphics/vertex_batch.h"
#include "resources/fonts/font.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"

namespace {

// Draws one line of text by moving a pen from glyph to glyph: each character is looked up, its
// image is placed at the pen plus the glyph's offset, and the pen moves on by the advance. Sprite
// fonts draw frames of their sprite; the others draw rectangles of a page entry or of the glyph
// cache. The four-colour versions also track the distance covered, and compare it with the width
// of the whole line to blend the corner colours of each glyph. A character without a glyph is
// skipped and does not move the pen.
constexpr float kDegreesToRadians = 0.017453292f;
// Corner ids ride in the lowest bits of blue (bit 0) and red (bit 16): TL, TR, BR, BL.
constexpr uint32_t kCornerBits[4] = {0x000000u, 0x000001u, 0x010000u, 0x010001u};

// One corner of a glyph's quad in drawing coordinates. Arrays of four run top-left, top-right,
// bottom-right, bottom-left.
struct Corner { float x, y; };

// Null for a slot that does not exist or has no page; the callers then skip the glyph.
const TextureSlot* SlotWithPage(int32_t id) {
    return GR_Texture_Exists(id) && TextureSlots.slots[id].page ? &TextureSlots.slots[id] : nullptr;
}

// Texture coordinates of a glyph: on a page entry half a border around it, in a cache cell exactly.
void GlyphUVs(const TexturePageEntry* e, const GlyphRecord* g, float b, const TextureSlot* slot, float uv[4]) {
    const float tw = slot->inverseWidth, th = slot->inverseHeight;
    if (e) {
        // With the entry at x 100, a glyph at x 28 of width 8 and a border of 0.5, the columns run
        // from 127.5 to 136.5 before they are scaled to the texture.
        uv[0] = (float(e->x) + g->x - b) * tw;
        uv[1] = (float(e->y) + g->y - b) * th;
        uv[2] = (float(e->x) + g->x + g->width + b) * tw;
        uv[3] = (float(e->y) + g->y + g->height + b) * th;
    } else {
        uv[0] = float(g->x) * tw;
        uv[1] = float(g->y) * th;
        uv[2] = float(g->x + g->width) * tw;
        uv[3] = float(g->y + g->height) * th;
    }
}

// Six vertices: top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
bool EmitGlyph(TexturePage* page, const Corner p[4], const float uv[4], uint32_t argb) {
    auto* v = static_cast<Vertex24*>(GR_Batch_AllocVertices(4, page, kVertexTypeColourUv, 6));
    // False makes the caller give up the rest of the line.
    if (!v) return false;
    const float z = DrawColour.depth;
    // Both arrays follow the corner order of p, so one index picks a position and its texture
    // coordinates.
    const float us[4] = {uv[0], uv[2], uv[2], uv[0]}, vs[4] = {uv[1], uv[1], uv[3], uv[3]};
    constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        const int k = kOrder[i];
        // The two id bits are cleared before the corner's own are set: 0xFF818181 becomes
        // 0xFF808181 at the top-right corner.
        const uint32_t colour = DrawColour.cornerIds ? (argb & ~0x010001u) | kCornerBits[k] : argb;
        v[i] = {p[k].x, p[k].y, z, colour, us[k], vs[k]};
    }
    return true;
}

// The amount along a line of width w; a line whose glyphs all have no advance takes the first colours.
float Along(float t, float w) { return w != 0.0f ? t / w : 0.0f; }

}  // namespace

void CFontLR::DrawText(float x, float y, const uint16_t* text, uint32_t colour, float alpha) {
    if (!text || !*text) return;
    const float sx = scaleX, sy = scaleY;
    if (sprite >= 0) {
        CSprite* s = Sprite_Get(sprite);
        if (!s) return;
        float pen = x;
        for (; *text; ++text) {
            const GlyphRecord* g = FindGlyph(*text);
            if (!g) continue;
            // In a sprite font g->width is the frame to draw, not a size. A space draws nothing
            // and only moves the pen.
            if (g->code != 32) s->Draw(g->width, g->offset * sx + pen, y, sx, sy, 0.0f, colour, alpha);
            pen += g->advance * sx;
        }
        return;
    }
    const uint32_t argb = Colour_ToARGB(colour, alpha);
    const float b = border;
    float pen = x;
    for (; *text; ++text) {
        const GlyphRecord* g = FindGlyph(*text);
        // The slot is asked for after FindGlyph, because the look-up may first have to bring the
        // glyph into the cache.
        const TextureSlot* slot = g ? SlotWithPage(GlyphTexture()) : nullptr;
        if (!slot) continue;
        const float x0 = pen + g->offset * sx;
        // With pen 10, offset 2, width 8, scale 2 and border 0.5, x0 is 14 and the quad runs from
        // 13.5 to 30.5. The border itself is not scaled.
        const float l = x0 - b, r = x0 + g->width * sx + b, t = y - b, bottom = y + g->height * sy + b;
        const Corner p[4] = {{l, t}, {r, t}, {r, bottom}, {l, bottom}};
        float uv[4];
        GlyphUVs(pageEntry, g, b, slot, uv);
        if (!EmitGlyph(slot->page, p, uv, argb)) return;
        pen += g->advance * sx;
    }
}

void CFontLR::DrawTextTransformed(float x, float y, const uint16_t* text, float xs, float ys, float angle,
                                  uint32_t colour, float alpha) {
    if (!text || !*text) return;
    // An angle this close to 0 takes the upright path. DrawText reads its scales from the font, so
    // the given ones stand in for the call and the font's own must be put back. The two are not
    // multiplied, and the turned path below ignores the font's own as well.
    if (std::fabs(angle) < 0.001f) {
        const float keepX = scaleX, keepY = scaleY;
        scaleX = xs;
        scaleY = ys;
        DrawText(x, y, text, colour, alpha);
        scaleX = keepX;
        scaleY = keepY;
        return;
    }
    const float r = angle * kDegreesToRadians;
    const float cs = std::cos(r), sn = std::sin(r);
    float px = x, py = y;
    if (sprite >= 0) {
        CSprite* s = Sprite_Get(sprite);
        if (!s) return;
        for (; *text; ++text) {
            const GlyphRecord* g = FindGlyph(*text);
            if (!g) continue;
            if (g->code != 32) s->Draw(g->width, xs * cs * g->offset + px, py - xs * sn * g->offset, xs, ys, angle, colour, alpha);
            px += xs * cs * g->advance;
            // y grows downwards, so a positive angle makes the line climb: at 90 degrees and scale
            // 1 an advance of 10 takes 10 from py and leaves px practically unchanged.
            py -= xs * sn * g->advance;
        }
        return;
    }
    const uint32_t argb = Colour_ToARGB(colour, alpha);
    const float b = border;
    for (; *text; ++text) {
        const GlyphRecord* g = FindGlyph(*text);
        const TextureSlot* slot = g ? SlotWithPage(GlyphTexture()) : nullptr;
        if (!slot) continue;
        const float ox = px + xs * cs * g->offset, oy = py - xs * sn * g->offset;
        // The w pair is the step along the glyph's width and the h pair the step down its height.
        // At 90 degrees and scale 1, a glyph of 8 by 12 gives wx 0, wy 8, hx 12 and hy 0.
        const float wx = g->width * xs * cs, wy = g->width * xs * sn;
        const float hx = g->height * ys * sn, hy = g->height * ys * cs;
        const Corner p[4] = {{ox - b, oy - b}, {ox + wx - b, oy - wy - b}, {ox + wx + hx + b, oy - wy + hy + b},
                             {ox + hx + b, oy + hy + b}};
        float uv[4];
        GlyphUVs(pageEntry, g, b, slot, uv);
        if (!EmitGlyph(slot->page, p, uv, argb)) return;
        px += xs * cs * g->advance;
        py -= xs * sn * g->advance;
    }
}

void CFontLR::DrawTextColour(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha) {
    if (!text || !*text) return;
    // The sum of the unscaled advances; it is the full length against which t is measured.
    const float w = float(TextWidth(text));
    const float sx = scaleX, sy = scaleY;
    float t = 0.0f, pen = x;
    // From here on a non-null s means a sprite font. One whose sprite is gone draws nothing.
    CSprite* s = sprite >= 0 ? Sprite_Get(sprite) : nullptr;
    if (sprite >= 0 && !s) return;
    for (; *text; ++text) {
        const GlyphRecord* g = FindGlyph(*text);
        if (!g) continue;
        if (s && g->code == 32) {
            pen += g->advance * sx;
            t += g->advance * sx;
            continue;
        }
        const uint32_t tl = Colour_Merge(c1, c2, Along(t, w)), tr = Colour_Merge(c1, c2, Along(t + g->advance, w));
        const uint32_t br = Colour_Merge(c4, c3, Along(t + g->advance, w)), bl = Colour_Merge(c4, c3, Along(t, w));
        if (s) {
            s->DrawGeneral(g->width, 0, 0, float(s->width), float(s->height), g->offset * sx + pen, y, sx, sy, 0.0f, tl,
                           tr, br, bl, alpha);
            t += g->advance;
            pen += g->advance * sx;
            continue;
        }
        if (!SlotWithPage(GlyphTexture())) continue;
        if (pageEntry)
            GR_TPE_DrawGeneral(pageEntry, g->x, g->y, g->width, g->height, pen + g->offset, y, sx, sy, 0.0f, tl, tr, br,
                               bl, alpha);
        else
            GR_Texture_DrawGeneral(cacheTexture, g->x, g->y, g->width, g->height, pen + g->offset, y, 1.0f, 1.0f, 0.0f,
                                   tl, tr, br, bl, alpha);
        t += g->advance;
        pen += g->advance;
    }
}

void CFontLR::DrawTextColourTransformed(float x, float y, const uint16_t* text, float xs, float ys, float angle,
                                        uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    if (!text || !*text) return;
    const float w = float(TextWidth(text));
    // The sprite is given the angle in degrees, the page-entry and texture calls below the one in
    // radians.
    const float r = angle * kDegreesToRadians;
    const float cs = std::cos(r), sn = std::sin(r);
    float t = 0.0f, px = x, py = y;
    CSprite* s = sprite >= 0 ? Sprite_Get(sprite) : nullptr;
    if (sprite >= 0 && !s) return;
    for (; *text; ++text) {
        const GlyphRecord* g = FindGlyph(*text);
        if (!g) continue;
        const bool spaceOnly = s && g->code == 32;
        // A sprite font needs no texture slot here; the other kinds can draw only when their slot
        // has a page.
        const bool drawable = s || SlotWithPage(GlyphTexture());
        if (!spaceOnly && drawable) {
            const uint32_t tl = Colour_Merge(c1, c2, Along(t, w)), tr = Colour_Merge(c1, c2, Along(t + g->advance, w));
            const uint32_t br = Colour_Merge(c4, c3, Along(t + g->advance, w)), bl = Colour_Merge(c4, c3, Along(t, w));
            // The offset is scaled and turned with the line: an offset of 4 at scale 2 and 90
            // degrees raises the glyph by 8.
            const float gx = px + cs * g->offset * xs, gy = py - sn * g->offset * xs;
            if (s)
                s->DrawGeneral(g->width, 0, 0, float(s->width), float(s->height), gx, gy, xs, ys, angle, tl, tr, br, bl,
                               alpha);
            else if (pageEntry)
                GR_TPE_DrawGeneral(pageEntry, g->x, g->y, g->width, g->height, gx, gy, xs, ys, r, tl, tr, br, bl, alpha);
            else
                GR_Texture_DrawGeneral(cacheTexture, g->x, g->y, g->width, g->height, gx, gy, xs, ys, r, tl, tr, br, bl,
                                       alpha);
        }
        // A glyph that has no texture is passed over without moving the pen, while a sprite font's
        // space goes on to move it.
        if (!spaceOnly && !drawable) continue;
        px += cs * g->advance * xs;
        py -= sn * g->advance * xs;
        if (!spaceOnly) t += g->advance;
    }
}
