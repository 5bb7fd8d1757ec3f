// graphics/d3d_primitives.cpp: the immediate 3D builder and its shapes.
#include "graphics/d3d_primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/colour.h"
#include "graphics/draw_colour.h"
#include "graphics/draw_primitives.h"
#include "graphics/model3d.h"
#include "graphics/render_state.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"

namespace {

// Collects 3D vertices between a begin and an end, sends them as one primitive, and builds blocks,
// cylinders, cones, ellipsoids, walls and floors out of such primitives. Builder holds the single
// open primitive: PrimitiveBegin resets it and resolves the texture, the AddVertex forms funnel
// into Append, and PrimitiveEnd hands the array to the recorder or copies it into the vertex
// batch. When the array is full, Append flushes it and the joining vertices are carried over.
// Shapes use the same Builder, so beginning one discards vertices a caller has collected but not
// yet sent.
struct BuilderState {
    Vertex36 vertices[kD3DMaxVertices];
    int count = 0;
    int kind = 0;
    int32_t slot = -1;
    const TexturePageEntry* entry = nullptr;
    float pageWidth = 1, pageHeight = 1;
    int limit = kD3DMaxVertices;
    GraphicsRecorder* recorder = nullptr;
};
BuilderState Builder;

constexpr float kPi = 3.1415927f;

// 999 for triangle lists keeps whole triangles; every other kind fills the buffer.
int FlushLimit(int kind) { return kind == 4 ? kD3DMaxVertices - 1 : kD3DMaxVertices; }

// The lowest bit tells the two colour sources apart: it is cleared here for the draw colour, while
// OwnColour sets it in the caller's colour before packing. The price is at most one step in one
// channel, 0xFFFFFFFF becoming 0xFFFFFFFE.
uint32_t DrawColourVertex() { return DrawColour.colour & ~1u; }
uint32_t OwnColour(uint32_t colour, float alpha) {
    return Colour_PackARGB(colour | 1u, uint32_t(Colour_FloatToByte(alpha)));
}

void Append(float x, float y, float z, float nx, float ny, float nz, float u, float v, uint32_t colour) {
    // The check runs before the store, so a primitive of exactly the limit is sent whole by its
    // end. A flush leaves at most three vertices behind, so there is room afterwards.
    if (Builder.count >= Builder.limit) GR_3D_FlushVertices();
    if (Builder.entry) {
        // Maps 0 to 1 across the entry's crop to its place on the page. With a crop 64 wide at x
        // 128 on a page 256 wide, u = 0.5 becomes (32 + 128) / 256 = 0.625. Without an entry the
        // coordinates pass through untouched.
        u = (float(Builder.entry->cropWidth) * u + float(Builder.entry->x)) / Builder.pageWidth;
        v = (float(Builder.entry->cropHeight) * v + float(Builder.entry->y)) / Builder.pageHeight;
    }
    Builder.vertices[Builder.count++] = {x, y, z, nx, ny, nz, colour, u, v};
}

}  // namespace

// The pointer is kept but not owned, and is read again at each send, so the recording must stay
// alive while it is set. Null sends to the batcher again.
void GR_3D_SetRecorder(GraphicsRecorder* recorder) { Builder.recorder = recorder; }
int GR_3D_VertexCount() { return Builder.count; }

void GR_3D_PrimitiveBegin(int kind, int64_t texture) {
    Builder.count = 0;
    Builder.kind = kind;
    Builder.limit = FlushLimit(kind);
    if (!GR_ResolveScriptTexture(texture, &Builder.slot, &Builder.entry)) Builder.slot = -1;
    if (Builder.entry) {
        const TexturePage* page = GR_Texture_GetPage(Builder.slot);
        // Read once and used for the vertices up to the next begin. Without a page the size is 1,
        // so the divisions in Append change nothing.
        Builder.pageWidth = page ? float(page->width) : 1.0f;
        Builder.pageHeight = page ? float(page->height) : 1.0f;
    }
}

void GR_3D_AddVertexXYZ(float x, float y, float z) { Append(x, y, z, 0, 0, 0, 0, 0, DrawColourVertex()); }
void GR_3D_AddVertexColour(float x, float y, float z, uint32_t colour, float alpha) {
    Append(x, y, z, 0, 0, 0, 0, 0, OwnColour(colour, alpha));
}
void GR_3D_AddVertexTexture(float x, float y, float z, float u, float v) {
    Append(x, y, z, 0, 0, 0, u, v, DrawColourVertex());
}
void GR_3D_AddVertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha) {
    Append(x, y, z, 0, 0, 0, u, v, OwnColour(colour, alpha));
}
void GR_3D_AddVertexNormal(float x, float y, float z, float nx, float ny, float nz) {
    Append(x, y, z, nx, ny, nz, 0, 0, DrawColourVertex());
}
void GR_3D_AddVertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha) {
    Append(x, y, z, nx, ny, nz, 0, 0, OwnColour(colour, alpha));
}
void GR_3D_AddVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    Append(x, y, z, nx, ny, nz, u, v, DrawColourVertex());
}
void GR_3D_AddVertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                        uint32_t colour, float alpha) {
    Append(x, y, z, nx, ny, nz, u, v, OwnColour(colour, alpha));
}

void GR_3D_PrimitiveEnd() {
    // An unknown kind or an empty primitive sends nothing.
    if (Builder.kind < 1 || Builder.kind > 6 || Builder.count == 0) return;
    if (Builder.recorder) {
        GraphicsRecorder_AddPrimitive(Builder.recorder, Builder.kind, Builder.count, Builder.vertices);
        return;
    }
    TexturePage* page = GR_Texture_GetPage(Builder.slot);
    // The vertices are copied as raw bytes, so Vertex36 must match the layout of
    // kVertexTypeNormalColourUv. If the batcher gives no room, the primitive is dropped.
    auto* out = static_cast<Vertex36*>(
        GR_Batch_AllocVertices(Builder.kind, page, kVertexTypeNormalColourUv, Builder.count));
    if (out) std::memcpy(out, Builder.vertices, size_t(Builder.count) * sizeof(Vertex36));
}

void GR_3D_FlushVertices() {
    const int n = Builder.count;
    // These are copies because the restart below writes into the first slots of the same array,
    // where the vertices to keep may lie when few were collected.
    Vertex36 a{}, b{};
    if (n > 0) {
        b = Builder.vertices[n - 1];
        if (Builder.kind == 5 && n >= 2) a = Builder.vertices[n - 2];
        if (Builder.kind == 6) a = Builder.vertices[0];
    }
    GR_3D_PrimitiveEnd();
    Builder.count = 0;
    if (n == 0) return;
    switch (Builder.kind) {
        case 3:
            Builder.vertices[Builder.count++] = b;
            break;
        // A strip continues from its last two vertices. After 1000, vertices 998 and 999 move to
        // the front and the next triangle starts at an even position, as it would have uncut.
        // After 999, the doubled vertex 997 adds a triangle without area, which moves the next one
        // to the odd position it needs.
        case 5:
            Builder.vertices[Builder.count++] = a;
            if (n % 2 != 0) Builder.vertices[Builder.count++] = a;  // keeps the winding of what follows
            Builder.vertices[Builder.count++] = b;
            break;
        // A fan continues from its centre and its last rim point.
        case 6:
            Builder.vertices[Builder.count++] = a;
            Builder.vertices[Builder.count++] = b;
            break;
        // Kinds 1, 2 and 4 carry nothing over, since their primitives share no vertices.
        default:
            break;
    }
}

// ---- Shapes -------------------------------------------------------------------------------------

namespace {

// Draws the open batch and turns repeat on for the shape; the destructor draws it and restores repeat.
class ShapeScope {
public:
    // The old setting is read before the body changes it. Flushing before the change lets vertices
    // already queued be drawn with the setting they were queued under.
    ShapeScope() : repeat(GR_GetTextureRepeat()) {
        GraphicsFlush();
        GR_SetTextureRepeat(true);
    }
    ~ShapeScope() {
        // The shape has to be drawn before repeat goes back, or texture repeats above 1 would not
        // tile. As a destructor this also covers the early returns of the wall and the floor.
        GraphicsFlush();
        GR_SetTextureRepeat(repeat);
    }

private:
    bool repeat;
};

struct Ring {
    int steps;
    // Room for 128 steps plus the closing point, which repeats the first.
    float cosines[129], sines[129];
    float cx, cy, rx, ry;
};

Ring MakeRing(float x1, float y1, float x2, float y2, int steps) {
    Ring r;
    // Keeps the step count within what the arrays hold and a closed outline needs: 0 becomes 3 and
    // 500 becomes 128.
    r.steps = std::clamp(steps, 3, 128);
    for (int i = 0; i <= r.steps; ++i) {
        const float angle = float(i) * 2.0f * kPi / float(r.steps);
        r.cosines[i] = std::cos(angle);
        r.sines[i] = std::sin(angle);
    }
    // Centre and half extents: x from 10 to 30 gives cx 20 and rx 10. With x2 below x1 the radius
    // is negative, which mirrors the outline and turns its winding round.
    r.cx = (x1 + x2) / 2, r.cy = (y1 + y2) / 2;
    r.rx = (x2 - x1) / 2, r.ry = (y2 - y1) / 2;
    return r;
}

void Cap(const Ring& r, float z, float nz, float v, int64_t texture, bool downwards) {
    GR_3D_PrimitiveBegin(6, texture);
    GR_3D_AddVertex(r.cx, r.cy, z, 0, 0, nz, 0, v);
    for (int k = 0; k <= r.steps; ++k) {
        // Walking the rim backwards reverses the winding, so the cap at z1 faces away from the one
        // at z2.
        const int i = downwards ? r.steps - k : k;
        GR_3D_AddVertex(r.cx + r.cosines[i] * r.rx, r.cy + r.sines[i] * r.ry, z, 0, 0, nz, 0, v);
    }
    GR_3D_PrimitiveEnd();
}

struct Corner {
    float x, y, z, u, v;
};
// Six corners make two triangles with one flat normal. Faces cannot share corners, because the
// normal is stored in each vertex.
void Face(const Corner (&c)[6], float nx, float ny, float nz) {
    for (const Corner& k : c) GR_3D_AddVertex(k.x, k.y, k.z, nx, ny, nz, k.u, k.v);
}

}  // namespace

void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float H, float V) {
    ShapeScope scope;
    // A single triangle list takes the six faces, 36 vertices, far below the flush limit.
    GR_3D_PrimitiveBegin(4, texture);
    Face({{x1, y1, z1, 0, 0}, {x1, y2, z1, 0, V}, {x2, y2, z1, H, V}, {x2, y2, z1, H, V}, {x2, y1, z1, H, 0},
          {x1, y1, z1, 0, 0}}, 0, 0, -1);
    Face({{x1, y1, z2, 0, 0}, {x2, y1, z2, H, 0}, {x2, y2, z2, H, V}, {x2, y2, z2, H, V}, {x1, y2, z2, 0, V},
          {x1, y1, z2, 0, 0}}, 0, 0, 1);
    Face({{x1, y2, z1, 0, 0}, {x1, y2, z2, 0, V}, {x2, y2, z2, H, V}, {x2, y2, z2, H, V}, {x2, y2, z1, H, 0},
          {x1, y2, z1, 0, 0}}, 0, 1, 0);
    Face({{x2, y2, z1, 0, 0}, {x2, y2, z2, 0, V}, {x2, y1, z2, H, V}, {x2, y1, z2, H, V}, {x2, y1, z1, H, 0},
          {x2, y2, z1, 0, 0}}, 1, 0, 0);
    Face({{x2, y1, z1, 0, 0}, {x2, y1, z2, 0, V}, {x1, y1, z2, H, V}, {x1, y1, z2, H, V}, {x1, y1, z1, H, 0},
          {x2, y1, z1, 0, 0}}, 0, -1, 0);
    Face({{x1, y1, z1, 0, 0}, {x1, y1, z2, 0, V}, {x1, y2, z2, H, V}, {x1, y2, z2, H, V}, {x1, y2, z1, H, 0},
          {x1, y1, z1, 0, 0}}, -1, 0, 0);
    GR_3D_PrimitiveEnd();
}

namespace {
void DrawRound(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float H, float V,
               bool closed, int steps, bool cone) {
    ShapeScope scope;
    const Ring r = MakeRing(x1, y1, x2, y2, steps);
    // The cone has its apex at z2, so only a cylinder gets a cap there; the cap at z1 serves both.
    if (closed && !cone) Cap(r, z2, 1, V, texture, false);
    GR_3D_PrimitiveBegin(5, texture);
    for (int i = 0; i <= r.steps; ++i) {
        // With H = 2 and 8 steps, u grows by 0.25 a step. The loop includes r.steps so that the
        // seam has one pair of vertices with u = 0 and another with u = H.
        const float u = float(i) * H / float(r.steps);
        const float px = r.cx + r.cosines[i] * r.rx, py = r.cy + r.sines[i] * r.ry;
        // The apex is added again at each step, which gives it a matching u and keeps the strip
        // alternating between z2 and z1.
        if (cone) GR_3D_AddVertex(r.cx, r.cy, z2, 0, 0, 1, u, V);
        else GR_3D_AddVertex(px, py, z2, r.cosines[i], r.sines[i], 0, u, V);
        GR_3D_AddVertex(px, py, z1, r.cosines[i], r.sines[i], 0, u, 0);
    }
    GR_3D_PrimitiveEnd();
    if (closed) Cap(r, z1, -1, 0, texture, true);
}
}  // namespace

void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                        bool closed, int steps) {
    DrawRound(x1, y1, z1, x2, y2, z2, texture, h, v, closed, steps, false);
}

void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                    bool closed, int steps) {
    DrawRound(x1, y1, z1, x2, y2, z2, texture, h, v, closed, steps, true);
}

void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float H, float V,
                         int steps) {
    ShapeScope scope;
    const Ring r = MakeRing(x1, y1, x2, y2, steps);
    const float cz = (z1 + z2) / 2, rz = (z2 - z1) / 2;
    // Half as many bands as steps, rounded up: 8 and 7 steps both give 4, and the minimum of 3
    // gives 2.
    const int rings = (r.steps + 1) / 2;
    for (int ring = 0; ring < rings; ++ring) {
        // The angle runs from the z2 end, where the cosine is 1, to the z1 end. Neighbouring bands
        // compute their shared edge with the same expression, so no gap opens between them.
        const float a0 = float(ring) * kPi / float(rings), a1 = float(ring + 1) * kPi / float(rings);
        const float s0 = std::sin(a0), c0 = std::cos(a0), s1 = std::sin(a1), c1 = std::cos(a1);
        const float v0 = float(ring) * V / float(rings), v1 = float(ring + 1) * V / float(rings);
        GR_3D_PrimitiveBegin(5, texture);
        for (int j = 0; j <= r.steps; ++j) {
            const float u = float(j) * H / float(r.steps), cj = r.cosines[j], sj = r.sines[j];
            GR_3D_AddVertex(r.cx + cj * s0 * r.rx, r.cy + sj * s0 * r.ry, cz + c0 * rz, cj * s0, sj * s0, c0, u, v0);
            GR_3D_AddVertex(r.cx + cj * s1 * r.rx, r.cy + sj * s1 * r.ry, cz + c1 * rz, cj * s1, sj * s1, c1, u, v1);
        }
        GR_3D_PrimitiveEnd();
    }
}

void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float H, float V) {
    ShapeScope scope;
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // Without length in x and y the normal would divide by zero, so nothing is drawn even if z1
    // and z2 differ.
    if (len == 0) return;
    // Perpendicular to the wall in the xy plane: a wall from (0, 0) to (10, 0) gets the normal (0,
    // -1).
    const float nx = (y2 - y1) / len, ny = -(x2 - x1) / len;
    GR_3D_PrimitiveBegin(6, texture);
    GR_3D_AddVertex(x1, y1, z1, nx, ny, 0, 0, 0);
    GR_3D_AddVertex(x2, y2, z1, nx, ny, 0, H, 0);
    GR_3D_AddVertex(x2, y2, z2, nx, ny, 0, H, V);
    GR_3D_AddVertex(x1, y1, z2, nx, ny, 0, 0, V);
    GR_3D_PrimitiveEnd();
}

void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float H, float V) {
    ShapeScope scope;
    // The floor can slope along x, with height z1 at x1 and z2 at x2, so the length is taken in x
    // and z.
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (z2 - z1) * (z2 - z1));
    if (len == 0) return;
    // A level floor with x2 above x1 gets the normal (0, 0, 1); with x2 below x1 it gets (0, 0,
    // -1).
    const float nx = -(z2 - z1) / len, nz = (x2 - x1) / len;
    GR_3D_PrimitiveBegin(6, texture);
    GR_3D_AddVertex(x1, y1, z1, nx, 0, nz, 0, 0);
    GR_3D_AddVertex(x1, y2, z1, nx, 0, nz, 0, V);
    GR_3D_AddVertex(x2, y2, z2, nx, 0, nz, H, V);
    GR_3D_AddVertex(x2, y1, z2, nx, 0, nz, H, 0);
    GR_3D_PrimitiveEnd();
}
