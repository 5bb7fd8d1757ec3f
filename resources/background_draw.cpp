// resources/background_draw.cpp: CBackground's six drawing forms over the quad emitters.
#include "graphics/textured_quads.h"
#include "library/math_routines.h"
#include "resources/background.h"

namespace {

// Draws a background through one of two emitter families: by its page entry when it has one,
// otherwise by its texture slot. Angles arrive in degrees and are turned into radians here before
// they reach the emitters. Stretched drawing goes through DrawExt, while the other forms call an
// emitter directly.
float Radians(float degrees) { return float(DegToRad(degrees)); }

}  // namespace

void CBackground::DrawSimple(float x, float y) {
    if (entry) GR_TPE_DrawSimple(entry, x, y);
    else GR_Texture_Draw(textureSlot, x, y);
}

void CBackground::DrawExt(float x, float y, float xScale, float yScale, float angle, uint32_t colour, float alpha) {
    const float a = Radians(angle);
    if (entry) GR_TPE_DrawExt(entry, 0, 0, x, y, xScale, yScale, a, colour, alpha);
    else GR_Texture_DrawExt(textureSlot, 0, 0, x, y, xScale, yScale, a, colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) {
    // Rules out a division by zero for a background without a picture size, and drops empty or
    // negative targets, so this form cannot mirror.
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
    // The target size becomes a scale: a 64 wide background drawn 128 wide gets xScale 2.
    DrawExt(x, y, w / float(width), h / float(height), 0, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xScale, float yScale,
                           uint32_t colour, float alpha) {
    // Part drawing has no rotation: the angle passed is 0.
    if (entry) GR_TPE_DrawPart(entry, left, top, w, h, x, y, xScale, yScale, 0, colour, alpha);
    else GR_Texture_DrawPart(textureSlot, left, top, w, h, x, y, xScale, yScale, 0, colour, alpha);
}

bool CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xScale, float yScale,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    const float a = Radians(angle);
    return entry ? GR_TPE_DrawGeneral(entry, left, top, w, h, x, y, xScale, yScale, a, c1, c2, c3, c4, alpha)
                 : GR_Texture_DrawGeneral(textureSlot, left, top, w, h, x, y, xScale, yScale, a, c1, c2, c3, c4, alpha);
}

// The region arguments matter only when drawing by texture slot; with a page entry they are
// ignored.
bool CBackground::DrawTiled(float x, float y, float xScale, float yScale, bool tileH, bool tileV, float regionLeft,
                            float regionTop, float regionWidth, float regionHeight, uint32_t colour, float alpha) {
    // The page-entry emitter tiles over the current view region itself.
    return entry ? GR_TPE_DrawTiled(entry, 0, 0, x, y, xScale, yScale, tileH, tileV, colour, alpha)
                 : GR_Texture_DrawTiled(textureSlot, 0, 0, x, y, xScale, yScale, tileH, tileV, regionLeft, regionTop,
                                        regionWidth, regionHeight, colour, alpha);
}
