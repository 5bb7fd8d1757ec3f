// resources/sprites/sprite_draw.cpp: CSprite's drawing: frame choice, culling against the view, and the quad emitters.
#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "graphics/camera_hooks.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/textured_quads.h"
#include "library/math_routines.h"
#include "resources/sprites/skeleton_sprite.h"
#include "resources/sprites/sprite.h"

namespace {

// The frame inside the sprite, -1 being the last; false when the sprite has no frames.
bool SelectFrame(int32_t frameCount, int32_t* frame) {
    // Guards the modulo against zero; the caller's frame is left as it was.
    if (frameCount <= 0) return false;
    // With 3 frames, 7 gives 1, while -1 stays -1 and the next line lifts it to 2.
    int32_t f = *frame % frameCount;
    if (f < 0) f += frameCount;
    *frame = f;
    return true;
}

// In the view when the circle (cx, cy, r) reaches the culling rectangle. A tilted or perspective
// camera of layered game data has no flat rectangle to test against, so everything is drawn.
bool InView(double cx, double cy, double r) {
    // Brings the rectangle up to date before it is read.
    GR_UpdateCullRect();
    const GrRect& c = GraphicsView.cull;
    // Each side is compared on its own, so this really tests the square around the circle: one
    // just off a corner may pass and be drawn needlessly. Touching counts: with the left edge at
    // 0, cx -10 and r 10 still passes.
    if (c.top - cy <= r && cy - c.bottom <= r && c.left - cx <= r && cx - c.right <= r) return true;
    return LayerMode && Camera_Hooks.activeIsTilted();
}

// The sprite methods take degrees; the bitmap emitters are handed radians.
float Radians(float degrees) { return float(DegToRad(degrees)); }

// Only logs: the draw call is dropped and the caller is not told. A missing name prints as empty
// text.
void ReportFailure(const char* name) {
    DebugConsole->Output("Error attempting to draw sprite %s\n", name ? name : "");
}

// The frame's page entry when the sprite has an entries array, null otherwise (then the frame's
// texture slot is drawn).
TexturePageEntry* EntryOf(const CSprite& sprite, int32_t frame) {
    // The frame must already have gone through SelectFrame, since only its upper end is checked
    // here. Callers choose the emitter by whether the array exists, so a null entry still goes to
    // the page-entry emitter and is not retried as a texture.
    if (!sprite.entries) return nullptr;
    return frame < sprite.entryCount ? sprite.entries[frame] : nullptr;
}

// -1 stands for no texture, whether the array is missing or too short for the frame.
int32_t SlotOf(const CSprite& sprite, int32_t frame) {
    return sprite.textures && frame < sprite.textureCount ? sprite.textures[frame] : -1;
}

}  // namespace

// Picks the frame, drops what lies outside the view, then hands over by kind. Vector and skeleton
// drawing receive the angle in degrees, bitmaps in radians.
void CSprite::Draw(int32_t frame, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                   float alpha) {
    if (!SelectFrame(frameCount, &frame)) return;
    ProfileMark mark(kMarkSpriteDraw);
    if (!Graphics3DMode && !GraphicsScriptOrtho && kind != kSpriteKindSkeleton) {
        // The circle is centred on the instance position, so the angle does not matter. Sizes are
        // absolute because a mirrored scale is negative: radius 20 with scales -3 and 2 gives 60.
        const double r = std::max(std::fabs(double(cullRadius) * xScale), std::fabs(double(cullRadius) * yScale));
        if (!InView(x, y, r)) return;
    }
    if (kind == kSpriteKindVector) {
        DrawVector(frame, float(xOrigin), float(yOrigin), x, y, xScale, yScale, angle, colour, alpha);
        return;
    }
    if (kind == kSpriteKindSkeleton) {
        // A skeleton sprite whose data is absent draws nothing and logs nothing.
        if (skeletonData) skeletonData->DrawFrame(frame, x, y, xScale, yScale, angle, colour, alpha);
        return;
    }
    if (kind != kSpriteKindBitmap) return;
    const float a = Radians(angle);
    const bool drawn = entries ? GR_TPE_DrawExt(EntryOf(*this, frame), float(xOrigin), float(yOrigin), x, y, xScale,
                                                yScale, a, colour, alpha)
                               : GR_Texture_DrawExt(SlotOf(*this, frame), float(xOrigin), float(yOrigin), x, y, xScale,
                                                    yScale, a, colour, alpha);
    // Reached only by bitmaps, so the log never reports a culled sprite or one of another kind.
    if (!drawn) ReportFailure(name);
}

void CSprite::DrawSimple(int32_t frame, float x, float y) {
    if (!SelectFrame(frameCount, &frame)) return;
    ProfileMark mark(kMarkSpriteDrawSimple);
    // The radius is used as it stands because this path draws at scale 1.
    if (!GraphicsScriptOrtho && kind != kSpriteKindSkeleton && !InView(x, y, cullRadius)) return;
    if (kind == kSpriteKindVector) {
        DrawVector(frame, float(xOrigin), float(yOrigin), x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 1.0f);
        return;
    }
    if (kind == kSpriteKindSkeleton) {
        if (skeletonData) skeletonData->DrawFrame(frame, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 1.0f);
        return;
    }
    if (kind != kSpriteKindBitmap) return;
    // These emitters take the top left corner and no origin, so the origin is subtracted here.
    // With x 100 and origin 8, the image starts at 92.
    const float left = x - float(xOrigin), top = y - float(yOrigin);
    const bool drawn = entries ? GR_TPE_DrawSimple(EntryOf(*this, frame), left, top)
                               : GR_Texture_Draw(SlotOf(*this, frame), left, top);
    if (!drawn) ReportFailure(name);
}

// Fits the whole frame into a w by h area whose top left corner is (x, y); the sprite's origin
// plays no part and no culling is done.
void CSprite::DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour, float alpha) {
    // The sprite's size must be positive because it divides below. A negative w or h draws
    // nothing, so this call cannot mirror.
    if (frameCount < 1 || w <= 0 || h <= 0 || width <= 0 || height <= 0 || kind == kSpriteKindSkeleton) return;
    // The result can be ignored: the line above has already ruled out a sprite without frames.
    SelectFrame(frameCount, &frame);
    // A sprite 32 wide stretched to 48 gets scale 1.5.
    const float sx = w / float(width), sy = h / float(height);
    if (kind == kSpriteKindVector) {
        DrawVector(frame, 0, 0, x, y, sx, sy, 0, colour, alpha);
        return;
    }
    const bool drawn = entries ? GR_TPE_DrawExt(EntryOf(*this, frame), 0, 0, x, y, sx, sy, 0, colour, alpha)
                               : GR_Texture_DrawExt(SlotOf(*this, frame), 0, 0, x, y, sx, sy, 0, colour, alpha);
    if (!drawn) ReportFailure(name);
}

// Draws a piece of a bitmap frame, unrotated and without culling. The piece is passed on
// unclipped, and other kinds are ignored silently.
void CSprite::DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xScale,
                       float yScale, uint32_t colour, float alpha) {
    if (!SelectFrame(frameCount, &frame) || kind != kSpriteKindBitmap) return;
    const bool drawn =
        entries ? GR_TPE_DrawPart(EntryOf(*this, frame), left, top, w, h, x, y, xScale, yScale, 0, colour, alpha)
                : GR_Texture_DrawPart(SlotOf(*this, frame), left, top, w, h, x, y, xScale, yScale, 0, colour, alpha);
    if (!drawn) ReportFailure(name);
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xScale,
                          float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    if (!SelectFrame(frameCount, &frame) || kind != kSpriteKindBitmap) return;
    const float a = Radians(angle);
    const float c = std::cos(a), s = std::sin(a);
    // One scale stands for both axes in the culling circle, so with unequal positive scales the
    // circle is based on the larger.
    const float m = std::max(xScale, yScale);
    if (!GraphicsScriptOrtho) {
        // The centre of the drawn rectangle and half its diagonal.
        const float cx = x + (c * w * 0.5f + s * h * 0.5f) * m;
        // Sine is subtracted because y grows downwards. For w 30, h 40 and m 1, the centre is (x +
        // 15, y + 20) at angle 0 and (x + 20, y - 15) at 90 degrees.
        const float cy = y - (s * w * 0.5f - c * h * 0.5f) * m;
        // For w 30, h 40 and m 2, the diagonal is 50, doubled by the scale and halved to a radius
        // of 50.
        const float r = std::sqrt(w * w + h * h) * std::fabs(m) * 0.5f;
        if (!InView(cx, cy, r)) return;
    }
    const bool drawn = entries ? GR_TPE_DrawGeneral(EntryOf(*this, frame), left, top, w, h, x, y, xScale, yScale, a,
                                                    c1, c2, c3, c4, alpha)
                               : GR_Texture_DrawGeneral(SlotOf(*this, frame), left, top, w, h, x, y, xScale, yScale,
                                                        a, c1, c2, c3, c4, alpha);
    if (!drawn) ReportFailure(name);
}

// Places the frame on four free corners, so origin, scale and angle do not apply. Only page
// entries can do this: a sprite that has just texture slots draws nothing and logs nothing.
void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha) {
    if (!SelectFrame(frameCount, &frame) || !entries) return;
    if (!GR_TPE_DrawPos(EntryOf(*this, frame), x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) ReportFailure(name);
}

// Repeats the frame along the chosen axes. The region arguments reach the vector and texture paths
// only. There is no culling by the sprite's circle, since tiles can be visible while the instance
// position is far outside the view.
void CSprite::DrawTiled(int32_t frame, float x, float y, float xScale, float yScale, bool tileH, bool tileV,
                        float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                        float alpha) {
    if (!SelectFrame(frameCount, &frame)) return;
    if (kind == kSpriteKindVector) {
        DrawTiledVector(frame, x, y, xScale, yScale, tileH, tileV, regionLeft, regionTop, regionWidth, regionHeight,
                        colour, alpha);
        return;
    }
    if (kind != kSpriteKindBitmap) return;
    // The page-entry emitter tiles over the current view region itself.
    const bool drawn = entries ? GR_TPE_DrawTiled(EntryOf(*this, frame), float(xOrigin), float(yOrigin), x, y, xScale,
                                                  yScale, tileH, tileV, colour, alpha)
                               : GR_Texture_DrawTiled(SlotOf(*this, frame), float(xOrigin), float(yOrigin), x, y,
                                                      xScale, yScale, tileH, tileV, regionLeft, regionTop, regionWidth,
                                                      regionHeight, colour, alpha);
    if (!drawn) ReportFailure(name);
}
