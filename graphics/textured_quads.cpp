// graphics/textured_quads.cpp: quads from texture slots and texture-page entries into the batcher.
#include "graphics/textured_quads.h"

#include <algorithm>
#include <cmath>

#include "graphics/camera_hooks.h"
#include "graphics/colour.h"
#include "graphics/draw_colour.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"

// Turns texture slots and page entries into textured quads for the vertex batcher. A draw finds
// its slot, works out four corners, multiplies texel positions by the slot's inverse page size to
// get texture coordinates, packs a colour for each corner and writes the vertices into memory from
// GR_Batch_AllocVertices. Apart from the tiled draws and GR_TPE_DrawPart, which write their own
// vertices, the draws end in Emit. Depth, corner ids and, for the two plain draws, alpha are read
// from DrawColour at the call, so they must be set beforehand. The slot is checked before anything
// is allocated.
CameraHooks Camera_Hooks;

namespace {

struct Corner { float x, y; };

// Corner ids ride in the lowest bits of red (bit 16) and blue (bit 0).
constexpr uint32_t kCornerBits[4] = {0x000000u, 0x000001u, 0x010000u, 0x010001u};

// Costs red and blue their lowest bit when ids are on: opaque white becomes 0xFFFEFFFE at corner
// 0, 0xFFFFFFFE at corner 2 and stays 0xFFFFFFFF at corner 3.
uint32_t WithId(uint32_t colour, int corner) {
    if (!DrawColour.cornerIds) return colour;
    return (colour & ~0x010001u) | kCornerBits[corner];
}

const TextureSlot* SlotOf(int32_t id) { return GR_Texture_Exists(id) ? &TextureSlots.slots[id] : nullptr; }

// Four corners (top-left, top-right, bottom-right, bottom-left) at offsets from (x, y), turned by a.
void Place(float x, float y, float angle, float threshold, const Corner offsets[4], Corner out[4]) {
    // Below the threshold the sine and cosine are skipped, so unturned corners stay exactly at
    // position plus offset. Callers that work out their own sine and cosine must use the same
    // threshold here.
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 4; ++i) out[i] = {x + offsets[i].x, y + offsets[i].y};
        return;
    }
    const float s = std::sin(angle), c = std::cos(angle);
    // With y growing downwards a positive angle turns anticlockwise: at a quarter turn the offset
    // (10, 0) lands at (x, y - 10).
    for (int i = 0; i < 4; ++i)
        out[i] = {x + offsets[i].x * c + offsets[i].y * s, y - offsets[i].x * s + offsets[i].y * c};
}

// One quad: top-left, top-right, bottom-right, bottom-left.
bool Emit(TexturePage* page, const Corner p[4], float u0, float v0, float u1, float v1, const uint32_t colours[4]) {
    // The page may be null, which the batcher takes as an untextured batch. The four vertices must
    // be written before the batcher is called again, because another call may draw and hand over
    // this memory.
    auto* v = static_cast<Vertex24*>(GR_Batch_AllocVertices(kBatchQuadList, page, kVertexTypeColourUv, 4));
    if (!v) return false;
    const float z = DrawColour.depth;
    // Pairs the coordinates with the corner order: u changes between corners 0 and 1, v between
    // corners 1 and 2.
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int k = 0; k < 4; ++k) v[k] = {p[k].x, p[k].y, z, colours[k], us[k], vs[k]};
    return true;
}

// ids says whether this draw takes corner ids at all; the whole-texture draws that pass false keep
// their colour untouched even when DrawColour.cornerIds is set.
void SameColour(uint32_t colour, bool ids, uint32_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = ids ? WithId(colour, i) : colour;
}

uint32_t AlphaRounded(float alpha) {
    // Clamped before rounding, so an alpha outside 0 .. 1 cannot spill into other colour bytes.
    // Halves round up: 0.5 gives 127.5, then 128.
    const float a = std::clamp(alpha * 255.0f, 0.0f, 255.0f);
    return uint32_t(std::lround(a));
}

// Steps 1-2 of a part draw: cut the part to the stored area's top-left corner.
void CutToOffsets(const TexturePageEntry* e, float left, float top, float* width, float* height, float* x, float* y,
                  float xscale, float yscale, float s, float c, float* du, float* dv) {
    // left and top count from the full image, while the page holds only an area starting at the
    // entry's offsets. A part starting before that area loses its empty strip; one starting inside
    // it gets the distance in du instead.
    if (e->xOffset > left) {
        // With offset 10, left 4, width 20, scale 2 and no turn, d is 6: x moves by 12, width
        // becomes 14 and du is 0. With left 15 only du changes, to 5.
        const float d = float(e->xOffset) - left;
        *x += std::trunc(d * c * xscale);
        *y -= std::trunc(d * s * yscale);
        *width -= d;
        *du = 0;
    } else {
        *du = left - float(e->xOffset);
    }
    // The same cut for the top edge. Moving down the part's own y axis shifts x by the sine and y
    // by the cosine, matching the turn in Place.
    if (e->yOffset > top) {
        const float d = float(e->yOffset) - top;
        *x += std::trunc(d * s * xscale);
        *y += std::trunc(d * c * yscale);
        *height -= d;
        *dv = 0;
    } else {
        *dv = top - float(e->yOffset);
    }
}

// Corners of a part of size W x H whose top-left is at (x, y).
void PartCorners(float x, float y, float W, float H, float angle, float threshold, Corner p[4]) {
    // The pivot is the part's own top-left corner, so these draws take no origin. W and H arrive
    // already scaled.
    const Corner offsets[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    Place(x, y, angle, threshold, offsets, p);
}

}  // namespace

bool GR_Texture_Draw(int32_t id, float x, float y) {
    const TextureSlot* slot = SlotOf(id);
    if (!slot) return false;
    // The slot has the image's size but the inverses are those of the page: an image 100 wide on a
    // 128 wide page ends at u = 0.78125, not at 1.
    const float w = float(slot->width), h = float(slot->height);
    const Corner p[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    uint32_t colours[4];
    // DrawColour.alpha counts 0 .. 255, while Colour_ToARGB is given a fraction here.
    SameColour(Colour_ToARGB(0xFFFFFF, float(DrawColour.alpha) / 255.0f), true, colours);
    return Emit(slot->page, p, 0, 0, w * slot->inverseWidth, h * slot->inverseHeight, colours);
}

bool GR_TPE_DrawSimple(TexturePageEntry* e, float x, float y) {
    const TextureSlot* slot = e ? SlotOf(e->texture) : nullptr;
    if (!slot) return false;
    // Written back to the entry, so a zero crop size is replaced for later draws as well. This is
    // why the entry is not const.
    if (e->cropWidth == 0) e->cropWidth = 1;
    if (e->cropHeight == 0) e->cropHeight = 1;
    // The quad covers the crop size, while the coordinates below span the entry's width and height
    // on the page. Where the two differ, the stored texels are stretched to fit.
    const float l = x + e->xOffset, t = y + e->yOffset, r = l + e->cropWidth, b = t + e->cropHeight;
    const Corner p[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    uint32_t colours[4];
    SameColour(Colour_ToARGB(0xFFFFFF, float(DrawColour.alpha) / 255.0f), true, colours);
    return Emit(slot->page, p, e->x * slot->inverseWidth, e->y * slot->inverseHeight,
                (e->x + e->width) * slot->inverseWidth, (e->y + e->height) * slot->inverseHeight, colours);
}

// The corners are used as given, without offsets, crop or turning. They must come as top-left,
// top-right, bottom-right, bottom-left, or the image is twisted over the quad.
bool GR_TPE_DrawPos(const TexturePageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                    float y4, uint32_t colour, float alpha) {
    const TextureSlot* slot = e ? SlotOf(e->texture) : nullptr;
    if (!slot) return false;
    const Corner p[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    uint32_t colours[4];
    SameColour(Colour_ToARGB(colour, alpha), true, colours);
    return Emit(slot->page, p, e->x * slot->inverseWidth, e->y * slot->inverseHeight,
                (e->x + e->width) * slot->inverseWidth, (e->y + e->height) * slot->inverseHeight, colours);
}

bool GR_TPE_DrawExt(TexturePageEntry* e, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha) {
    const TextureSlot* slot = e ? SlotOf(e->texture) : nullptr;
    if (!slot) return false;
    if (e->cropWidth == 0) e->cropWidth = 1;
    if (e->cropHeight == 0) e->cropHeight = 1;
    // The origin is a point in the full image, so the stored area's offset is taken from it before
    // scaling. Origin 32, offset 4 and scale 2 give lx = -56; a crop width of 50 then gives rx =
    // 44.
    const float lx = -(xorigin - e->xOffset) * xscale, ty = -(yorigin - e->yOffset) * yscale;
    const float rx = lx + e->cropWidth * xscale, by = ty + e->cropHeight * yscale;
    const Corner offsets[4] = {{lx, ty}, {rx, ty}, {rx, by}, {lx, by}};
    Corner p[4];
    // The offsets are already relative to the origin, so the quad turns about the point (x, y).
    Place(x, y, angle, 0.001f, offsets, p);
    uint32_t colours[4];
    SameColour(Colour_ToARGB(colour, alpha), true, colours);
    return Emit(slot->page, p, e->x * slot->inverseWidth, e->y * slot->inverseHeight,
                (e->x + e->width) * slot->inverseWidth, (e->y + e->height) * slot->inverseHeight, colours);
}

bool GR_Texture_DrawExt(int32_t id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour, float alpha) {
    if (!GR_Texture_Exists(id)) return false;
    TextureSlot* slot = &TextureSlots.slots[id];
    // An empty slot is given a size of 8 x 8 for good, with inverses of 1/8, so the quad has an
    // area and its coordinates run from 0 to 1.
    if (slot->width == 0 || slot->height == 0) {
        slot->width = slot->height = 8;
        slot->inverseWidth = slot->inverseHeight = 0.125f;
    }
    const float w = float(slot->width), h = float(slot->height);
    const float lx = -xorigin * xscale, ty = -yorigin * yscale, rx = lx + w * xscale, by = ty + h * yscale;
    const Corner offsets[4] = {{lx, ty}, {rx, ty}, {rx, by}, {lx, by}};
    Corner p[4];
    Place(x, y, angle, 0.001f, offsets, p);
    uint32_t colours[4];
    // No corner ids here, unlike GR_TPE_DrawExt.
    SameColour(Colour_ToARGB(colour, alpha), false, colours);
    return Emit(slot->page, p, 0, 0, w * slot->inverseWidth, h * slot->inverseHeight, colours);
}

bool GR_TPE_DrawPart(const TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    const TextureSlot* slot = e ? SlotOf(e->texture) : nullptr;
    if (!slot) return false;
    // Uses the same 0.001 limit as PartCorners below, so that the cut and the corners agree on
    // whether the part is turned.
    const bool turned = std::fabs(angle) >= 0.001f;
    const float s = turned ? std::sin(angle) : 0.0f, c = turned ? std::cos(angle) : 1.0f;
    float du, dv;
    // Must run before the limits below, which depend on du and dv, and before scaling, since it
    // changes width and height in image pixels.
    CutToOffsets(e, left, top, &width, &height, &x, &y, xscale, yscale, s, c, &du, &dv);
    const float cw = std::max<float>(e->cropWidth, 1), ch = std::max<float>(e->cropHeight, 1);
    // Keeps the part inside the stored area: with a crop width of 64 and du 50, at most 14 pixels
    // remain.
    width = std::min(width, cw - du);
    height = std::min(height, ch - dv);
    // A part lying wholly in the empty border counts as drawn; false is kept for a bad slot or a
    // failed allocation.
    if (width <= 0 || height <= 0) return true;
    Corner p[4];
    PartCorners(x, y, width * xscale, height * yscale, angle, 0.001f, p);
    // Page texels per image pixel, for entries stored at another size. A crop of 64 stored 32 wide
    // gives 0.5: with e->x 100, du 8 and width 16, the part runs from texel 104 to 112.
    const float rx = e->width / cw, ry = e->height / ch;
    const float u0 = (e->x + rx * du) * slot->inverseWidth, u1 = (e->x + rx * du + rx * width) * slot->inverseWidth;
    const float v0 = (e->y + ry * dv) * slot->inverseHeight, v1 = (e->y + ry * dv + ry * height) * slot->inverseHeight;
    // Type 4 is a triangle list, so these quads share a batch with each other but not with those
    // from Emit; changing between the two draws the open batch.
    auto* v = static_cast<Vertex24*>(GR_Batch_AllocVertices(4, slot->page, kVertexTypeColourUv, 6));
    if (!v) return false;
    const uint32_t base = Colour_ToARGB(colour, alpha);
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    // This draw's own order: top-left, top-right, bottom-left, top-right, bottom-right, bottom-left.
    constexpr int kOrder[6] = {0, 1, 3, 1, 2, 3};
    for (int i = 0; i < 6; ++i) {
        const int k = kOrder[i];
        // The id belongs to the corner, not to the vertex position, so both copies of a shared
        // corner carry the same one.
        v[i] = {p[k].x, p[k].y, DrawColour.depth, WithId(base, k), us[k], vs[k]};
    }
    return true;
}

bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha) {
    const TextureSlot* slot = SlotOf(id);
    if (!slot) return false;
    Corner p[4];
    // The part is taken as given: unlike the entry version, it is not cut to the image.
    PartCorners(x, y, width * xscale, height * yscale, angle, 0.001f, p);
    uint32_t colours[4];
    SameColour(Colour_ToARGB(colour, alpha), false, colours);
    return Emit(slot->page, p, left * slot->inverseWidth, top * slot->inverseHeight, (left + width) * slot->inverseWidth,
                (top + height) * slot->inverseHeight, colours);
}

bool GR_TPE_DrawGeneral(const TexturePageEntry* e, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha) {
    const TextureSlot* slot = e ? SlotOf(e->texture) : nullptr;
    if (!slot) return false;
    const uint32_t a = AlphaRounded(alpha);
    // A finer limit than in GR_TPE_DrawPart. The same value goes to PartCorners, so the cut and
    // the corners agree.
    const bool turned = std::fabs(angle) >= 0.0001f;
    const float s = turned ? std::sin(angle) : 0.0f, c = turned ? std::cos(angle) : 1.0f;
    float du, dv;
    CutToOffsets(e, left, top, &width, &height, &x, &y, xscale, yscale, s, c, &du, &dv);
    width = std::min<float>(width, e->cropWidth);
    height = std::min<float>(height, e->cropHeight);
    Corner p[4];
    PartCorners(x, y, width * xscale, height * yscale, angle, 0.0001f, p);
    // c1 to c4 belong to top-left, top-right, bottom-right and bottom-left, and the device blends
    // between them. The ids go on after packing, because they replace bits of the finished colour.
    const uint32_t colours[4] = {WithId(Colour_PackARGB(c1, a), 0), WithId(Colour_PackARGB(c2, a), 1),
                                 WithId(Colour_PackARGB(c3, a), 2), WithId(Colour_PackARGB(c4, a), 3)};
    return Emit(slot->page, p, (e->x + du) * slot->inverseWidth, (e->y + dv) * slot->inverseHeight,
                (e->x + du + width) * slot->inverseWidth, (e->y + dv + height) * slot->inverseHeight, colours);
}

bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha) {
    const TextureSlot* slot = SlotOf(id);
    if (!slot) return false;
    Corner p[4];
    PartCorners(x, y, width * xscale, height * yscale, angle, 0.0001f, p);
    // One colour for each corner in Emit's order, sharing one alpha and carrying no corner ids.
    const uint32_t colours[4] = {Colour_ToARGB(c1, alpha), Colour_ToARGB(c2, alpha), Colour_ToARGB(c3, alpha),
                                 Colour_ToARGB(c4, alpha)};
    return Emit(slot->page, p, left * slot->inverseWidth, top * slot->inverseHeight, (left + width) * slot->inverseWidth,
                (top + height) * slot->inverseHeight, colours);
}

bool GR_TPE_DrawTiled(TexturePageEntry* e, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                      bool htiled, bool vtiled, uint32_t colour, float alpha) {
    const TextureSlot* slot = e ? SlotOf(e->texture) : nullptr;
    if (!slot || xscale < 0.0001f || yscale < 0.0001f) return false;
    // A tilted or perspective camera has no flat view rectangle to tile over: one quad instead.
    if (Camera_Hooks.activeIsTilted() || (!htiled && !vtiled)) {
        return GR_TPE_DrawExt(e, xorigin, yorigin, x, y, xscale, yscale, 0, colour, alpha);
    }
    const GrRect& view = GraphicsView.region;
    // Tiles repeat at the full image size, while each quad covers only the stored area, so an
    // empty border round the image shows up as spacing between tiles.
    const float cellW = e->imageWidth * xscale, cellH = e->imageHeight * yscale;
    int columns = 1, rows = 1;
    if (htiled && cellW > 0) {
        // Steps back to a start at or left of the view, keeping the pattern in line with x. With
        // view left 0 and cells of 64, x = 100 gives 36 - 64 = -28, and x = -100 gives -100.
        x = view.left + std::fmod(x - view.left, cellW) - cellW;
        // The start can lie almost two cells before the view, hence the + 2. A view 640 wide with
        // cells of 64 gives 12 columns, which from -28 reach 740.
        columns = int(((view.right - view.left) + cellW - 1) / cellW + 2);
    }
    if (vtiled && cellH > 0) {
        y = view.top + std::fmod(y - view.top, cellH) - cellH;
        rows = int(((view.bottom - view.top) + cellH - 1) / cellH + 2);
    }
    if (columns <= 0 || rows <= 0) return true;
    const float u0 = e->x * slot->inverseWidth, u1 = (e->x + e->width) * slot->inverseWidth;
    const float v0 = e->y * slot->inverseHeight, v1 = (e->y + e->height) * slot->inverseHeight;
    const uint32_t base = Colour_ToARGB(colour, alpha);
    const float tileW = e->cropWidth * xscale, tileH = e->cropHeight * yscale;
    // Vertices still to be asked for over the whole grid, in 64 bits because small cells in a
    // large view multiply up quickly.
    int64_t needed = int64_t(columns) * rows * 4;
    Vertex24* v = nullptr;
    int64_t room = 0;
    const float z = DrawColour.depth;
    for (int r = 0; r < rows; ++r) {
        const float top = y + e->yOffset * yscale + r * cellH;
        for (int col = 0; col < columns; ++col) {
            // Takes as many vertices at once as the batcher allows, then the next block when they
            // are used up. The limit must be a multiple of 4, since room has to reach exactly 0.
            if (room == 0) {
                int64_t n = std::min<int64_t>(needed, GR_Batch_GetMaxVertices());
                v = static_cast<Vertex24*>(GR_Batch_AllocVertices(kBatchQuadList, slot->page, kVertexTypeColourUv, int(n)));
                if (!v) return false;
                room = n;
                needed -= n;
            }
            const float left = x + e->xOffset * xscale + col * cellW;
            // Tiles number their corners from the bottom-left: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
            const Vertex24 bl = {left, top + tileH, z, WithId(base, 0), u0, v1};
            const Vertex24 tl = {left, top, z, WithId(base, 1), u0, v0};
            const Vertex24 tr = {left + tileW, top, z, WithId(base, 2), u1, v0};
            const Vertex24 br = {left + tileW, top + tileH, z, WithId(base, 3), u1, v1};
            v[0] = bl; v[1] = tl; v[2] = tr; v[3] = br;
            v += 4;
            room -= 4;
        }
    }
    return true;
}

bool GR_Texture_DrawTiled(int32_t id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                          bool htiled, bool vtiled, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                          uint32_t colour, float alpha) {
    const TextureSlot* slot = SlotOf(id);
    if (!slot) return false;
    const float w = float(slot->width), h = float(slot->height);
    // The step is cut to whole pixels, while the quads keep their exact size: 10 x 1.55 steps by
    // 15 and draws 15.5, so neighbours overlap slightly. The test below also keeps a zero step out
    // of the remainder and the loops.
    const int32_t A = int32_t(w * xscale), B = int32_t(h * yscale);
    if (A <= 0 || B <= 0) return false;
    const uint32_t argb = Colour_PackARGB(colour, AlphaRounded(alpha));
    const float dx = -xorigin * xscale, dy = -yorigin * yscale;
    // Finds the first tile position. An untiled axis keeps its rounded position. Otherwise
    // position 100 with step 64 becomes 36, then -28, and moves on while the tile would end before
    // the area: for an area starting at 200 it reaches 164.
    auto first = [](float pos, int32_t step, bool tiled, float areaStart) {
        int32_t p = int32_t(std::lround(pos));
        if (!tiled) return p;
        p %= step;
        if (p > 0) p -= step;
        while (p + step < areaStart) p += step;
        return p;
    };
    const float uw = w * slot->inverseWidth, vh = h * slot->inverseHeight;
    // The area's far edge is tested before the first tile too, so even an untiled image starting
    // beyond it is not drawn.
    for (int32_t p = first(x, A, htiled, areaLeft); p < areaLeft + areaWidth; p += A) {
        for (int32_t q = first(y, B, vtiled, areaTop); q < areaTop + areaHeight; q += B) {
            // Type 6 is a triangle fan, which the batcher closes after one allocation, so each
            // tile is a draw call of its own, unlike in GR_TPE_DrawTiled.
            auto* v = static_cast<Vertex24*>(GR_Batch_AllocVertices(6, slot->page, kVertexTypeColourUv, 4));
            if (!v) return false;
            const float l = p + dx, t = q + dy, z = DrawColour.depth;
            v[0] = {l, t, z, argb, 0, 0};
            v[1] = {l + w * xscale, t, z, argb, uw, 0};
            v[2] = {l + w * xscale, t + h * yscale, z, argb, uw, vh};
            v[3] = {l, t + h * yscale, z, argb, 0, vh};
            if (!vtiled) break;
        }
        if (!htiled) break;
    }
    return true;
}
