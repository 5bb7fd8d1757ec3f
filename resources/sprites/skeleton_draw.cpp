// resources/sprites/skeleton_draw.cpp: posed skeletons turned into batched triangles and outlines, their bounds, and their collision tests.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/memory_manager.h"
#include "graphics/draw_colour.h"
#include "graphics/draw_primitives.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "host/skeleton/skeleton.h"
#include "resources/sprites/skeleton_sprite.h"
#include "resources/sprites/sprite.h"

namespace {

// Poses a skeleton and then sends its slots to the vertex batch as triangles, draws its bounds as
// lines, or tests those bounds against points, segments, rectangles, pixels or another skeleton.
// The CSkeletonSpriteData methods choose a state (the instance's own, a temporary one or a copy),
// pose it and draw it. The collision tests pose the state they are called on and leave it that
// way. Order matters, since drawing and bounds read what the last Pose left behind.
constexpr int kTriangleList = 4;

// Multiplies the tints of slot and skeleton with the caller's colour and alpha. The caller's
// colour has red in the low byte, the result has alpha on top, then red, green and blue: with
// white tints and alpha 1, 0x0000FF becomes 0xFFFF0000.
uint32_t VertexColour(const SkSkeleton& sk, const SkSlot& slot, uint32_t colour, float alpha) {
    // Fractions are cut off, so alpha 0.5 gives 127.5 and then 127. The step through int32_t is
    // needed because a float of -1 or less has no defined direct conversion to an unsigned type.
    const auto byte = [](float v) { return uint32_t(int32_t(v)) & 0xFF; };
    const uint32_t a = byte(slot.a * sk.a * alpha * 255.0f);
    const uint32_t r = byte(slot.r * sk.r * (float(colour & 0xFF) / 255.0f) * 255.0f);
    const uint32_t g = byte(slot.g * sk.g * (float((colour >> 8) & 0xFF) / 255.0f) * 255.0f);
    const uint32_t b = byte(slot.b * sk.b * (float((colour >> 16) & 0xFF) / 255.0f) * 255.0f);
    return a << 24 | r << 16 | g << 8 | b;
}

TexturePage* PageOf(const SkAttachment& a) {
    return a.region && a.region->page ? GR_Texture_GetPage(a.region->page->textureSlot) : nullptr;
}

// The animation on track 0 by name, unless it already plays; null: the first animation.
void ChooseAnimation(CSkeletonSprite& s, const char* animation, bool onlyWhenDifferent) {
    if (!animation) {
        s.SetAnimationTrack0(nullptr);
        return;
    }
    // Compared as text, not as pointers. Setting the playing animation again would start it over,
    // so a match leaves it running.
    if (onlyWhenDifferent && std::string(s.GetAnimationName(0)) == animation) return;
    s.SetAnimationTrack0(animation);
}

void ChooseSkin(CSkeletonSprite& s, const char* skin, bool onlyWhenDifferent) {
    if (!skin) {
        s.SetSkin(nullptr);
        return;
    }
    // SetSkin puts the slots back to their setup pose, so a match is skipped to keep attachments
    // changed since.
    if (onlyWhenDifferent && std::string(s.GetSkinName()) == skin) return;
    s.SetSkin(skin);
}

}  // namespace

// Walks the slots in draw order and adds six vertices for a region or one per triangle index for a
// mesh. Other kinds of attachment, empty slots and slots without a texture page add nothing.
void CSkeletonSprite::DrawSlots(uint32_t colour, float alpha) {
    if (!skeleton) return;
    const float z = DrawColour.depth;
    for (int32_t index : skeleton->drawOrder) {
        const SkSlot& slot = skeleton->slots[size_t(index)];
        const SkAttachment* a = slot.attachment;
        if (!a) continue;
        const uint32_t c = VertexColour(*skeleton, slot, colour, alpha);
        TexturePage* page = PageOf(*a);
        if (!page) continue;
        if (a->kind == kSkRegion) {
            float w[8];
            SkAttachment_WorldVertices(*a, *skeleton, slot, w);
            auto* v = static_cast<Vertex24*>(GR_Batch_AllocVertices(kTriangleList, page, kVertexTypeColourUv, 6));
            if (!v) return;
            // Corners 2, 3, 4, 4, 1, 2 (one-based).
            for (int k : {1, 2, 3, 3, 0, 1}) *v++ = {w[2 * k], w[2 * k + 1], z, c, a->uvs[2 * k], a->uvs[2 * k + 1]};
        } else if (a->kind == kSkMesh && !a->triangles.empty()) {
            // The length counts floats, two per point. At least one is asked for, so the request
            // is never for zero bytes.
            const size_t n = SkAttachment_WorldLength(*a);
            auto* w = static_cast<float*>(MemoryManager_Alloc(sizeof(float) * std::max<size_t>(n, 1), __FILE__, __LINE__, false));
            SkAttachment_WorldVertices(*a, *skeleton, slot, w);
            auto* v = static_cast<Vertex24*>(
                GR_Batch_AllocVertices(kTriangleList, page, kVertexTypeColourUv, int(a->triangles.size())));
            if (v) {
                // Shared points are written once per use: a square of four points and six indices
                // becomes six vertices. Index t has its x at 2t and its y at 2t + 1.
                for (uint16_t t : a->triangles) *v++ = {w[2 * t], w[2 * t + 1], z, c, a->meshUvs[2 * t], a->meshUvs[2 * t + 1]};
            }
            // Reached with or without batch vertices, which is why this branch does not return
            // early as the region branch does.
            MemoryManager_Free(w);
        }
    }
}

void CSkeletonSprite::DrawOutline() {
    if (!bounds) return;
    const SkBounds& b = *bounds;
    GR_Draw_Line(b.minX, b.minY, b.minX, b.maxY);
    GR_Draw_Line(b.minX, b.maxY, b.maxX, b.maxY);
    GR_Draw_Line(b.maxX, b.maxY, b.maxX, b.minY);
    GR_Draw_Line(b.maxX, b.minY, b.minX, b.minY);
    for (const std::vector<float>& p : b.polygons) {
        const size_t n = p.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            // Joins the last point to the first: with four points, i = 3 gives j = 0. An empty
            // polygon never enters the loop, so n is not zero here.
            const size_t j = (i + 1) % n;
            GR_Draw_Line(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]);
        }
    }
}

// Prefers the state of the current instance, so the animation, skin and attachments set on it show
// up. That state without a skeleton draws nothing; the temporary state is used only when there is
// no instance or it has no state.
void CSkeletonSpriteData::DrawFrame(int32_t frame, float x, float y, float xScale, float yScale, float angle,
                                    uint32_t colour, float alpha) {
    CInstance* instance = Skeleton_Hooks.currentInstance();
    if (CSkeletonSprite* s = instance ? Skeleton_Hooks.stateOf(instance) : nullptr) {
        SkYDown = true;
        if (!s->skeleton) return;
        // Passing the instance makes Pose run its animation update even when the pose has not
        // changed.
        s->Pose(frame, x, y, xScale, yScale, angle, instance);
        s->DrawSlots(colour, alpha);
        if (s->drawCollision) s->DrawOutline();
        return;
    }
    DrawSkeleton(nullptr, nullptr, frame, x, y, xScale, yScale, angle, colour, alpha, nullptr);
}

void CSkeletonSpriteData::DrawSkeleton(const char* animation, const char* skin, int32_t frame, float x, float y,
                                       float xScale, float yScale, float angle, uint32_t colour, float alpha,
                                       CInstance* instance) {
    SkYDown = true;
    // An instance's own state keeps the animation, skin and pose chosen here after the draw; a
    // temporary one is gone when the call ends.
    CSkeletonSprite* own = instance ? Skeleton_Hooks.stateOf(instance) : nullptr;
    std::unique_ptr<CSkeletonSprite> temporary;
    if (!own) {
        temporary = std::make_unique<CSkeletonSprite>(this);
        own = temporary.get();
    }
    ChooseAnimation(*own, animation, true);
    ChooseSkin(*own, skin, true);
    own->Pose(frame, x, y, xScale, yScale, angle, nullptr);
    own->DrawSlots(colour, alpha);
}

void CSkeletonSpriteData::DrawSkeletonTime(const char* animation, const char* skin, float time, float x, float y,
                                           float xScale, float yScale, float angle, uint32_t colour, float alpha) {
    SkYDown = true;
    CSkeletonSprite s(this);
    ChooseAnimation(s, animation, false);
    ChooseSkin(s, skin, false);
    int32_t frame = 0;
    if (s.currentAnimation && s.currentAnimation->duration > 0) {
        // Rounds to the nearest engine frame: with 2 seconds, 60 frames and time 0.5 this is 0.25
        // * 60 = 15. Time 2.5 gives 75, which Pose wraps to 15.
        frame = int32_t(std::floor(double(time) / s.currentAnimation->duration * s.GetTrackFrames(0) + 0.5));
    }
    s.Pose(frame, x, y, xScale, yScale, angle, nullptr);
    s.DrawSlots(colour, alpha);
}

void CSkeletonSpriteData::DrawSkeletonInstance(CSkeletonSprite* state, const char* animation, const char* skin,
                                               int32_t frame, float x, float y, float xScale, float yScale,
                                               float angle, uint32_t colour, float alpha) {
    if (!state || !state->skeleton) return;
    SkYDown = true;
    CSkeletonSprite copy(nullptr);
    // Works on a copy, so the caller's state keeps its own animation, skin and pose.
    copy.CopyFrom(*state);
    ChooseAnimation(copy, animation, false);
    ChooseSkin(copy, skin, false);
    copy.Pose(frame, x, y, xScale, yScale, angle, nullptr);
    if (copy.skeleton) {
        // Comes after ChooseSkin and Pose, as both can replace attachments. Only attachments made
        // from sprites are looked up, so those of the new skin stay, while a slot empty in the
        // source is emptied in the copy.
        for (const SkSlot& slot : state->skeleton->slots) {
            copy.SetAttachment(slot.data->name.c_str(), slot.attachment ? slot.attachment->name.c_str() : nullptr, true);
        }
    }
    copy.DrawSlots(colour, alpha);
}

void CSkeletonSpriteData::DrawSkeletonCollision(const char* animation, int32_t frame, float x, float y, float xScale,
                                                float yScale, float angle) {
    SkYDown = true;
    CSkeletonSprite s(this);
    if (animation || (skeletonData && !skeletonData->animations.empty())) ChooseAnimation(s, animation, false);
    s.Pose(frame, x, y, xScale, yScale, angle, nullptr);
    s.DrawOutline();
}

// Whether there are polygons is judged from the last update, before the new pose is set. Edges are
// rounded by adding 0.5 and cutting off: 10.6 becomes 11, 10.4 becomes 10. The rectangle is not
// written on false.
bool CSkeletonSprite::GetBoundingBox(SpriteRect* rect, int32_t f, float x, float y, float xScale, float yScale,
                                     float angle) {
    if (!bounds || bounds->polygons.empty()) return false;
    Pose(f, x, y, xScale, yScale, angle, nullptr);
    *rect = {int32_t(bounds->minX + 0.5f), int32_t(bounds->minY + 0.5f), int32_t(bounds->maxX + 0.5f),
             int32_t(bounds->maxY + 0.5f)};
    return true;
}

// Sets no new pose but recomputes transforms and bounds, so bone values changed since the last
// Pose count.
bool CSkeletonSprite::GetMinMax(float* minX, float* minY, float* maxX, float* maxY) {
    if (!bounds || bounds->polygons.empty()) return false;
    skeleton->UpdateWorldTransform();
    bounds->Update(*skeleton, true);
    *minX = bounds->minX, *minY = bounds->minY, *maxX = bounds->maxX, *maxY = bounds->maxY;
    return true;
}

int32_t CSkeletonSprite::GetBoundsCount() {
    if (!bounds) return 0;
    // The skeleton needs no check: Init makes it together with the bounds and Release drops both.
    bounds->Update(*skeleton, false);
    return int32_t(bounds->polygons.size());
}

// The vertices are copied out and count is in points, so eight floats give 4. The name is not
// copied: it points into the attachment and lives only as long as that does.
bool CSkeletonSprite::GetBound(int32_t index, const char** name, int32_t* count, std::vector<float>* vertices) {
    if (!bounds || index < 0 || size_t(index) >= bounds->polygons.size()) return false;
    skeleton->UpdateWorldTransform();
    bounds->Update(*skeleton, true);
    // The update rebuilds the list from the current attachments, so it may be shorter than at the
    // first check.
    if (size_t(index) >= bounds->polygons.size()) return false;
    *name = bounds->boxes[size_t(index)]->name.c_str();
    *vertices = bounds->polygons[size_t(index)];
    *count = int32_t(vertices->size() / 2);
    return true;
}

bool CSkeletonSprite::CollidePoint(int32_t f, float x, float y, float xs, float ys, float angle, float px, float py) {
    Pose(f, x, y, xs, ys, angle, nullptr);
    // A negative answer means no hit; 0 is already a hit.
    return bounds && bounds->ContainsPoint(px, py) >= 0;
}

bool CSkeletonSprite::CollideSegment(int32_t f, float x, float y, float xs, float ys, float angle, float x1, float y1,
                                     float x2, float y2) {
    Pose(f, x, y, xs, ys, angle, nullptr);
    return bounds && bounds->IntersectsSegment(x1, y1, x2, y2) >= 0;
}

bool CSkeletonSprite::CollideRectangle(int32_t f, float x, float y, float xs, float ys, float angle, float x1,
                                       float y1, float x2, float y2) {
    Pose(f, x, y, xs, ys, angle, nullptr);
    if (!bounds) return false;
    // The diagonal first, then the four edges in order round the rectangle.
    const float segments[5][4] = {{x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    for (const auto& s : segments) {
        if (bounds->IntersectsSegment(s[0], s[1], s[2], s[3]) >= 0) return true;
    }
    return false;
}

bool CSkeletonSprite::CollideSkeleton(int32_t f, float x, float y, float xs, float ys, float angle,
                                      CSkeletonSprite* other, int32_t of, float ox, float oy, float oxs, float oys,
                                      float oangle) {
    if (!other) return false;
    Pose(f, x, y, xs, ys, angle, nullptr);
    // Both poses must hold at once, so the other skeleton has to be a different state from this
    // one.
    other->Pose(of, ox, oy, oxs, oys, oangle, nullptr);
    if (!bounds || !other->bounds) return false;
    for (const std::vector<float>& p : other->bounds->polygons) {
        const size_t n = p.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            if (bounds->IntersectsSegment(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]) >= 0) return true;
        }
    }
    return false;
}

namespace {

// Pixels of the skeleton's box that pass the box filter and the caller's test.
template <typename Test>
bool WalkPixels(const SkBounds& b, const SkSkeleton& sk, float x, float y, float xs, float ys, float angle,
                int32_t left, int32_t top, int32_t right, int32_t bottom, Test test) {
    const float W = b.maxX - b.minX, H = b.maxY - b.minY;
    // The skeleton's position measured from the corner of its box; it moves a pixel taken relative
    // to (x, y) into box columns and rows.
    const float ox = sk.x - b.minX, oy = sk.y - b.minY;
    const bool plain = xs == 1.0f && ys == 1.0f && std::fabs(angle) < 0.0001f;
    // Negative because pixels are turned back to the unrotated box. At 90 degrees and scale 1, a
    // pixel 10 above the position lands 10 columns to the right of it.
    const double r = -double(angle) * 3.14159265358979 / 180.0;
    const float s = float(std::sin(r)), k = float(std::cos(r));
    // Walks only the overlap of box and rectangle. A box from 10 to 50 and a rectangle from 60 to
    // 80 give x0 = 60 and x1 = 50, so the loop does not run.
    const int32_t x0 = int32_t(std::max(b.minX, float(left))), x1 = int32_t(std::min(b.maxX, float(right)));
    const int32_t y0 = int32_t(std::max(b.minY, float(top))), y1 = int32_t(std::min(b.maxY, float(bottom)));
    for (int32_t py = y0; py <= y1; ++py) {
        for (int32_t px = x0; px <= x1; ++px) {
            float c, rr;
            if (plain) {
                // With the box's left edge at 10, x - ox - 0.5 is 9.5, cut to 9, so pixel 12 gets
                // column 3.
                c = float(px - int32_t(x - ox - 0.5f));
                rr = float(py - int32_t(y - oy - 0.5f));
            } else {
                c = std::floor((s * (float(py) - y) + k * (float(px) - x)) / xs + ox);
                rr = std::floor((k * (float(py) - y) - s * (float(px) - x)) / ys + oy);
            }
            if (c < 0 || c >= W || rr < 0 || rr >= H) continue;
            if (test(px, py) && b.ContainsPoint(float(px), float(py)) >= 0) return true;
        }
    }
    return false;
}

}  // namespace

bool CSkeletonSprite::CollideEllipse(int32_t f, float x, float y, float xs, float ys, float angle,
                                     const SpriteRect& rect) {
    Pose(f, x, y, xs, ys, angle, nullptr);
    if (!bounds || bounds->polygons.empty()) return false;
    // The ellipse fills the rectangle: from 0 to 20 the centre and radius are both 10, so pixel 20
    // on the middle row gives exactly 1 and still counts.
    const int32_t cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    const int32_t rx = (rect.right - rect.left) / 2, ry = (rect.bottom - rect.top) / 2;
    return WalkPixels(*bounds, *skeleton, x, y, xs, ys, angle, rect.left, rect.top, rect.right, rect.bottom,
                      [&](int32_t px, int32_t py) {
                          const double dx = double(px - cx) / rx, dy = double(py - cy) / ry;
                          return dx * dx + dy * dy <= 1.0;
                      });
}

bool CSkeletonSprite::CollideSprite(int32_t f, float x, float y, float xs, float ys, float angle, CSprite* sprite,
                                    const SpriteRect& rect, int32_t spriteFrame, float sx, float sy, float sxs,
                                    float sys, float sangle) {
    if (!sprite || sprite->frameCount <= 0 || !bounds) return false;
    Pose(f, x, y, xs, ys, angle, nullptr);
    if (bounds->polygons.empty()) return false;
    sprite->UnpackMasks();
    if (!sprite->masksReady) sprite->BuildPreciseMasks();
    int32_t m = 0;
    if (sprite->masksReady && sprite->maskCount > 0) {
        m = spriteFrame % sprite->maskCount;
        // The remainder keeps the sign of the frame: -1 with four masks stays -1 and becomes 3
        // here.
        if (m < 0) m += sprite->maskCount;
    }
    const double r = -double(sangle) * 3.14159265358979 / 180.0;
    const float s = float(std::sin(r)), k = float(std::cos(r));
    return WalkPixels(*bounds, *skeleton, x, y, xs, ys, angle, rect.left, rect.top, rect.right, rect.bottom,
                      [&](int32_t px, int32_t py) {
                          // Undoes position, rotation and scale, then adds the origin. With sx
                          // 100, scale 2, origin 16 and no rotation, pixel 110 gives 10 * 0.5 + 16
                          // = 21.
                          const int32_t u = int32_t((s * (float(py) - sy) + k * (float(px) - sx)) * (1.0f / sxs) +
                                                    float(sprite->xOrigin));
                          const int32_t v = int32_t((k * (float(py) - sy) - s * (float(px) - sx)) * (1.0f / sys) +
                                                    float(sprite->yOrigin));
                          if (u < 0 || u >= sprite->width || v < 0 || v >= sprite->height) return false;
                          // Without masks the whole frame rectangle counts as solid.
                          if (!sprite->masksReady || sprite->maskCount == 0) return true;
                          const SpriteMask& mask = sprite->masks[m];
                          // One byte per pixel, row by row. The 64-bit product cannot overflow,
                          // and a missing or short mask is no hit.
                          const int64_t at = int64_t(v) * sprite->width + u;
                          return mask.bytes && at < mask.byteCount && mask.bytes[at] != 0;
                      });
}
