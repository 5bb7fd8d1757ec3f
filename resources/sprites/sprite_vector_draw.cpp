// resources/sprites/sprite_vector_draw.cpp: vector frames turned into batched triangles with their fringe, clip layers on the stencil, and shape hit tests.
#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "graphics/colour.h"
#include "graphics/draw_colour.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/render_state.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "graphics/vector_antialias.h"
#include "graphics/vertex_batch.h"
#include "library/math_routines.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/vector_data.h"

namespace {

// Draws a vector frame by carrying each mesh's points from shape space through one matrix,
// colouring them and writing triangles into the batcher. DrawVector, for timeline frames, and
// DrawShape, for single items, both end in EmitShape, which chooses a Paint for each fill or line
// and hands it to EmitFringe and EmitTriangles. Clip layers are counted in the stencil: each
// active mask adds one where it covers, and later drawing passes where the stencil equals the
// number of active masks. DrawShape keeps its masks in the global Shapes between calls, so its
// calls form a sequence opened with id -1 and closed with id -2. CollisionShape reuses the same
// placement and point buffer to test a point against the fill triangles.
constexpr int kTriangleList = 4;
constexpr uint32_t kAddressWrap = 1, kAddressClamp = 3;
constexpr uint32_t kCompareEqual = 3, kCompareAlways = 8;
constexpr uint32_t kStencilKeep = 1, kStencilIncrement = 4, kStencilDecrement = 5;
// Bounds both the list of active masks inside DrawVector and the one DrawShape keeps between
// calls.
constexpr int32_t kMaxShapeMasks = 256;

// The transformed points of one mesh: fill inner and outer, line inner and outer.
VectorPoint FillInner[kVectorMaxPoints], FillOuter[kVectorMaxPoints];
// Shared scratch space: each mesh overwrites the points of the one before, and CollisionShape
// writes to FillInner too. A mesh must therefore be emitted before the next is transformed, and
// two threads cannot use these functions at once.
VectorPoint LineInner[kVectorMaxPoints], LineOuter[kVectorMaxPoints];

// Channels in the order blue, green, red, alpha: the byte order of an ARGB word.
struct Channels {
    int32_t c[4];
};

Channels Split(uint32_t argb) {
    return {{int32_t(argb & 0xFF), int32_t((argb >> 8) & 0xFF), int32_t((argb >> 16) & 0xFF), int32_t(argb >> 24)}};
}

// The clamp is needed because the add terms can take a channel below 0 or above 255. Without it a
// blue of 300 would spill into the green byte; with it the byte is 255.
uint32_t Pack(const int32_t c[4]) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) out |= uint32_t(std::clamp(c[i], 0, 255)) << (8 * i);
    return out;
}

// Each product is divided by 256, not 255, with integer truncation, so full values lose a little.
// Fill, blend and multiply all at 255 give 254 after the first step and 253 after the second,
// before add is applied.
uint32_t SolidColour(uint32_t fill, const Channels& blend, const int32_t* multiply, const int32_t* add) {
    const Channels f = Split(fill);
    int32_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = ((multiply[i] * ((f.c[i] * blend.c[i]) / 256)) / 256) + add[i];
    return Pack(c);
}

// As SolidColour but with no fill colour, since the texture supplies it. Blend and multiply at 255
// give 254 plus add.
uint32_t TexturedColour(const Channels& blend, const int32_t* multiply, const int32_t* add) {
    int32_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = add[i] + (multiply[i] * blend.c[i]) / 256;
    return Pack(c);
}

// Points are row vectors, as Apply shows, so the left factor acts first: Multiply(a, b) applies a
// and then b. Swapping the arguments changes the result.
Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 out;
    Matrix_Multiply(&out, &a, &b);
    return out;
}

Matrix4x4 Scale(float sx, float sy) {
    Matrix4x4 m = kMatrixIdentity;
    m.m[0] = sx;
    m.m[5] = sy;
    return m;
}

Matrix4x4 Translate(float x, float y) {
    Matrix4x4 m = kMatrixIdentity;
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

// S(0.05 sx, 0.05 sy) x R(angle) x T(x, y).
Matrix4x4 Placement(float x, float y, float xScale, float yScale, float angle) {
    Matrix4x4 r;
    Matrix_BuildRotationZ(&r, angle);
    // The order matters: scaling comes first, along the shape's own axes, then rotation about its
    // zero point, then the move to x, y. Shape units are twips, so 200 units at scale 1 become 10
    // pixels.
    return Multiply(Multiply(Scale(kVectorTwipsToPixels * xScale, kVectorTwipsToPixels * yScale), r), Translate(x, y));
}

// Gradient square -16384 .. 16384 to 0 .. 1.
Matrix4x4 GradientNorm() {
    // For example -16384 / 32768 + 0.5 is 0 and 16384 / 32768 + 0.5 is 1.
    return Multiply(Scale(1.0f / 32768.0f, 1.0f / 32768.0f), Translate(0.5f, 0.5f));
}

VectorPoint Apply(const Matrix4x4& m, float x, float y) {
    return {x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13]};
}

// Twips of shape space that make the fringe one pixel wide at level 1; 1 without anti-aliasing.
float FringeWidth(const Matrix4x4& m) {
    const Matrix4x4& world = GraphicsView.matrices[kMatrixWorld];
    const Matrix4x4& view = GraphicsView.matrices[kMatrixView];
    const Matrix4x4& projection = GraphicsView.matrices[kMatrixProjection];
    const Matrix4x4 p = Multiply(Multiply(Multiply(m, world), view), projection);
    const float z = DrawColour.depth;
    const float w = float(GraphicsView.viewportWidth), h = float(GraphicsView.viewportHeight);
    const auto project = [&](float x, float y) {
        const float cx = x * p.m[0] + y * p.m[4] + z * p.m[8] + p.m[12];
        const float cy = x * p.m[1] + y * p.m[5] + z * p.m[9] + p.m[13];
        const float cw = x * p.m[3] + y * p.m[7] + z * p.m[11] + p.m[15];
        // Clip space runs from -1 to 1, a span of 2, so multiplying by the full viewport size
        // gives twice the distance in pixels. The 0.5 in `half` takes that factor out again.
        return VectorPoint{cx / cw * w, cy / cw * h};
    };
    const VectorPoint o = project(0, 0), e = project(1, 0), f = project(0, 1);
    const float le = std::sqrt((e.x - o.x) * (e.x - o.x) + (e.y - o.y) * (e.y - o.y));
    const float lf = std::sqrt((f.x - o.x) * (f.x - o.x) + (f.y - o.y) * (f.y - o.y));
    const float half = 0.5f * std::max(le, lf);
    // At scale 1 with one world unit to the pixel, a step of one twip is 0.05 pixels; le comes out
    // as 0.1, half as 0.05, and L as 20 times the level. A transform that collapses the shape to
    // nothing leaves half at 0, and L is then just the level.
    return float(GR_SwfAA.level) * (half > 0 ? 1.0f / half : 1.0f);
}

// How a part of a mesh is coloured and textured.
struct Paint {
    TexturePage* page = nullptr;
    bool textured = false;  // texture coordinates from `uv` applied to the untransformed point
    bool fixed = false;     // the shader texture: one fixed coordinate
    float fixedU = 0, fixedV = 0;
    Matrix4x4 uv = kMatrixIdentity;
    uint32_t inner = 0, outer = 0;
};

// One batch vertex. `src` is the untransformed point, used for texture coordinates.
void PutVertex(uint8_t*& out, const Paint& paint, const VectorPoint& p, uint32_t colour, float sx, float sy) {
    const float z = DrawColour.depth;
    if (paint.textured) {
        const VectorPoint t = Apply(paint.uv, sx, sy);
        *reinterpret_cast<Vertex24*>(out) = {p.x, p.y, z, colour, t.x, t.y};
        out += sizeof(Vertex24);
    } else if (paint.fixed) {
        *reinterpret_cast<Vertex24*>(out) = {p.x, p.y, z, colour, paint.fixedU, paint.fixedV};
        out += sizeof(Vertex24);
    } else {
        *reinterpret_cast<Vertex16*>(out) = {p.x, p.y, z, colour};
        out += sizeof(Vertex16);
    }
}

// Must make the same choice as PutVertex. The batcher allocates for this type, and a mismatch
// would make PutVertex step by the wrong vertex size.
int VertexType(const Paint& paint) { return paint.textured || paint.fixed ? kVertexTypeColourUv : kVertexTypeColour; }

// Two triangles per fringe edge, in batches the batcher can hold.
void EmitFringe(const Paint& paint, const uint16_t* edges, int32_t count, const VectorPoint* inner,
                const VectorPoint* outer, const VectorPoint* src, const VectorPoint* vectors, float L) {
    // Six vertices make one edge's quad, so counting in whole edges keeps a quad from being split
    // between two allocations.
    const int32_t most = GR_Batch_GetMaxVertices() / 6;
    for (int32_t start = 0; start < count; start += most) {
        const int32_t n = std::min(most, count - start);
        auto* out = static_cast<uint8_t*>(GR_Batch_AllocVertices(kTriangleList, paint.page, VertexType(paint), n * 6));
        // No room ends the fringe here; EmitShape still goes on to the fill or line triangles.
        if (!out) return;
        for (int32_t e = start; e < start + n; ++e) {
            const int32_t i = edges[2 * e], j = edges[2 * e + 1];
            // The texture point of an outer vertex is pushed out in shape space by the same L that
            // PushOut applies after the transform. The texture therefore continues across the
            // fringe at the scale it has in the fill.
            const float oix = src[i].x + L * vectors[i].x, oiy = src[i].y + L * vectors[i].y;
            const float ojx = src[j].x + L * vectors[j].x, ojy = src[j].y + L * vectors[j].y;
            // The quad is split along the diagonal from inner[j] to outer[i], which both triangles
            // share. Colour runs from paint.inner at the outline to paint.outer at the far edge,
            // and that gradient is the soft edge.
            PutVertex(out, paint, inner[i], paint.inner, src[i].x, src[i].y);
            PutVertex(out, paint, inner[j], paint.inner, src[j].x, src[j].y);
            PutVertex(out, paint, outer[i], paint.outer, oix, oiy);
            PutVertex(out, paint, outer[i], paint.outer, oix, oiy);
            PutVertex(out, paint, inner[j], paint.inner, src[j].x, src[j].y);
            PutVertex(out, paint, outer[j], paint.outer, ojx, ojy);
        }
    }
}

void EmitTriangles(const Paint& paint, const uint16_t* triangles, int32_t count, const VectorPoint* inner,
                   const VectorPoint* src) {
    const int32_t most = GR_Batch_GetMaxVertices() / 3;
    for (int32_t start = 0; start < count; start += most) {
        const int32_t n = std::min(most, count - start);
        auto* out = static_cast<uint8_t*>(GR_Batch_AllocVertices(kTriangleList, paint.page, VertexType(paint), n * 3));
        if (!out) return;
        // k counts indices, not triangles, hence the factor of 3 on both ends.
        for (int32_t k = start * 3; k < (start + n) * 3; ++k) {
            const int32_t i = triangles[k];
            PutVertex(out, paint, inner[i], paint.inner, src[i].x, src[i].y);
        }
    }
}

// Points transformed by M, and with a fringe, pushed out by L along their fringe vectors.
void Transform(const Matrix4x4& m, const VectorPoint* src, int32_t count, VectorPoint* out) {
    for (int32_t k = 0; k < count; ++k) out[k] = Apply(m, src[k].x, src[k].y);
}

void PushOut(const Matrix4x4& m, const VectorPoint* inner, const VectorPoint* vectors, int32_t count, float L,
             VectorPoint* out) {
    for (int32_t k = 0; k < count; ++k) {
        const float vx = L * vectors[k].x, vy = L * vectors[k].y;
        // Only the linear part of the matrix applies, because a fringe vector is a direction; the
        // translation is already in inner[k]. The result equals transforming src + L * vector
        // directly.
        out[k] = {inner[k].x + vx * m.m[0] + vy * m.m[4], inner[k].y + vx * m.m[1] + vy * m.m[5]};
    }
}

// The valid page entry of the sprite's list, or null.
const TexturePageEntry* EntryAt(const CSprite& sprite, int32_t index, TexturePage** page) {
    // An index of -1, used for no entry, is turned away here along with anything past the list.
    if (!sprite.entries || index < 0 || index >= sprite.entryCount || !sprite.entries[index]) return nullptr;
    const TexturePageEntry* e = sprite.entries[index];
    *page = GR_Texture_GetPage(e->texture);
    // Callers divide by the page size, so a page without a positive width and height counts as
    // invalid.
    return *page && (*page)->width > 0 && (*page)->height > 0 ? e : nullptr;
}

// Texture and coordinate mapping of a gradient or bitmap fill; false when it names nothing valid.
bool TexturedPaint(const CSprite& sprite, const VectorFillStyle& style, Paint* paint, uint32_t* address) {
    if (style.type == kVectorFillGradient) {
        const Matrix4x4 u = Multiply(style.matrix, GradientNorm());
        if (style.entryIndex >= 0) {
            TexturePage* page = nullptr;
            const TexturePageEntry* e = EntryAt(sprite, style.entryIndex, &page);
            if (!e) return false;
            const float pw = float(page->width), ph = float(page->height);
            // Squeezes 0 .. 1 into the entry's rectangle on its page, one texel short of the full
            // width. With x 64, width 256 and a page 1024 wide, u runs from 64/1024 to 319/1024,
            // so the far end stays on the entry's last texel.
            Matrix4x4 fit = Scale((float(e->width) - 1.0f) / pw, (float(e->height) - 1.0f) / ph);
            fit.m[12] = float(e->x) / pw;
            fit.m[13] = float(e->y) / ph;
            paint->page = page;
            paint->uv = Multiply(u, fit);
        } else {
            paint->page = GR_Texture_GetPage(style.rampSlot);
            if (!paint->page) return false;
            // The ramp texture is a page of its own, so 0 .. 1 already spans it and no fitting is
            // needed.
            paint->uv = u;
        }
        *address = kAddressClamp;
        return true;
    }
    if (style.bitmapItem < 0 || style.bitmapItem >= sprite.vectorItemCount) return false;
    const VectorItem* item = sprite.vectorItems[style.bitmapItem];
    if (!item) return false;
    Matrix4x4 fit = kMatrixIdentity;
    if (item->entryIndex >= 0) {
        TexturePage* page = nullptr;
        const TexturePageEntry* e = EntryAt(sprite, item->entryIndex, &page);
        // The crop sizes are divisors just below.
        if (!e || e->cropWidth == 0 || e->cropHeight == 0) return false;
        // The entry may be stored at another size than its crop size, and a and b convert between
        // them. With width 100, cropWidth 200, x 300 and a page 1000 wide, bitmap pixel 200
        // becomes 100, then 400 on the page, then u 0.4.
        const float a = float(e->width) / float(e->cropWidth), b = float(e->height) / float(e->cropHeight);
        fit = Scale(a / float(page->width), b / float(page->height));
        fit.m[12] = float(e->x) / float(page->width);
        fit.m[13] = float(e->y) / float(page->height);
        paint->page = page;
    } else {
        TexturePage* page = GR_Texture_GetPage(item->textureSlot);
        if (!page || page->width <= 0 || page->height <= 0) return false;
        fit = Scale(1.0f / float(page->width), 1.0f / float(page->height));
        paint->page = page;
    }
    // The style matrix acts first, taking shape points to bitmap pixels, and `fit` then takes
    // those to page coordinates.
    paint->uv = Multiply(style.matrix, fit);
    *address = style.kind == 0 || style.kind == 2 ? kAddressWrap : kAddressClamp;
    return true;
}

// The colours an object draws with.
struct ObjectColours {
    Channels blend, fringeBlend;
    const int32_t* multiply;
    const int32_t* add;
    const int32_t* fringeAdd;
};

// The shader texture (the sprite's first page entry) when a user shader is current.
void ShaderTexture(const CSprite& sprite, Paint* paint) {
    if (!Shader_GetCurrent()) return;
    TexturePage* page = nullptr;
    const TexturePageEntry* e = EntryAt(sprite, 0, &page);
    if (!e) return;
    paint->page = page;
    paint->fixed = true;
    paint->fixedU = float(e->x) / float(page->width);
    paint->fixedV = float(e->y) / float(page->height);
}

// Goes through the meshes in stored order, drawing each mesh's fill before its lines so that the
// outline lies on top. `L` matters only with antiAlias set. Returns the number of triangles asked
// for, with two for each fringe edge.
int32_t EmitShape(const CSprite& sprite, const VectorItem& item, const Matrix4x4& m, const ObjectColours& colours,
                  float L, bool antiAlias) {
    if (item.type != kVectorItemShape) return 0;
    int32_t triangles = 0;
    for (int32_t s = 0; s < item.subshapeCount; ++s) {
        const VectorSubshape& sub = item.subshapes[s];
        for (int32_t k = 0; k < sub.meshCount; ++k) {
            const VectorMesh& mesh = sub.meshes[k];
            if (mesh.fillStyle >= 0 && mesh.fillTriangleCount > 0) {
                if (mesh.fillVertexCount > kVectorMaxPoints) {
                    DebugConsole->Output("SWF subshape has too many verts!!\n");
                    // This leaves the whole mesh, its lines included; the meshes after it are
                    // still drawn.
                    continue;
                }
                Transform(m, mesh.fillVertices, mesh.fillVertexCount, FillInner);
                if (antiAlias) {
                    if (mesh.fillFringeVectorCount > kVectorMaxPoints) {
                        DebugConsole->Output("SWF subshape has too many aa verts!!\n");
                        continue;
                    }
                    PushOut(m, FillInner, mesh.fillFringeVectors,
                            std::min(mesh.fillFringeVectorCount, mesh.fillVertexCount), L, FillOuter);
                }
                // A style index past the list gives null, which skips the fill but not the mesh's
                // lines.
                const VectorFillStyle* style =
                    mesh.fillStyle < sub.fillStyleCount ? sub.fillStyles[mesh.fillStyle] : nullptr;
                Paint paint;
                bool drawable = style != nullptr;
                if (style && style->type == kVectorFillSolid) {
                    ShaderTexture(sprite, &paint);
                    paint.inner = SolidColour(style->colour, colours.blend, colours.multiply, colours.add);
                    paint.outer = SolidColour(style->colour, colours.fringeBlend, colours.multiply, colours.fringeAdd);
                } else if (style && (style->type == kVectorFillGradient || style->type == kVectorFillBitmap)) {
                    uint32_t address = kAddressClamp;
                    drawable = TexturedPaint(sprite, *style, &paint, &address);
                    paint.textured = true;
                    paint.inner = TexturedColour(colours.blend, colours.multiply, colours.add);
                    paint.outer = TexturedColour(colours.fringeBlend, colours.multiply, colours.fringeAdd);
                    if (drawable) {
                        // Sampler 0 stays changed after the fill. DrawVector and DrawShape put it
                        // back through SavedAddress.
                        RenderStateManager::SetSamplerState(0, kSsAddressU, address);
                        RenderStateManager::SetSamplerState(0, kSsAddressV, address);
                    }
                } else {
                    drawable = false;
                }
                if (drawable) {
                    if (antiAlias && mesh.fillFringeEdgeCount > 0) {
                        // The fringe goes in before the fill, so the full-strength triangles are
                        // drawn over it.
                        EmitFringe(paint, mesh.fillFringeEdges, mesh.fillFringeEdgeCount, FillInner, FillOuter,
                                   mesh.fillVertices, mesh.fillFringeVectors, L);
                        triangles += 2 * mesh.fillFringeEdgeCount;
                    }
                    EmitTriangles(paint, mesh.fillTriangles, mesh.fillTriangleCount, FillInner, mesh.fillVertices);
                    triangles += mesh.fillTriangleCount;
                }
            }
            if (mesh.lineColour >= 0 && mesh.lineColour < sub.lineStyleCount && mesh.lineTriangleCount > 0) {
                // Indices were checked against the points kept, so the cut leaves none dangling.
                const int32_t n = std::min(mesh.lineVertexCount, kVectorMaxPoints);
                Transform(m, mesh.lineVertices, n, LineInner);
                if (antiAlias) {
                    PushOut(m, LineInner, mesh.lineFringeVectors,
                            std::min({mesh.lineFringeVectorCount, n, kVectorMaxPoints}), L, LineOuter);
                }
                Paint paint;
                ShaderTexture(sprite, &paint);
                const uint32_t line = sub.lineColours[mesh.lineColour];
                paint.inner = SolidColour(line, colours.blend, colours.multiply, colours.add);
                paint.outer = SolidColour(line, colours.fringeBlend, colours.multiply, colours.fringeAdd);
                if (antiAlias && mesh.lineFringeEdgeCount > 0) {
                    EmitFringe(paint, mesh.lineFringeEdges, mesh.lineFringeEdgeCount, LineInner, LineOuter,
                               mesh.lineVertices, mesh.lineFringeVectors, L);
                    triangles += 2 * mesh.lineFringeEdgeCount;
                }
                EmitTriangles(paint, mesh.lineTriangles, mesh.lineTriangleCount, LineInner, mesh.lineVertices);
                triangles += mesh.lineTriangleCount;
            }
        }
    }
    return triangles;
}

// The six states a clip sequence changes, saved around it.
struct SavedStencil {
    uint32_t ref, enable, func, pass, colourWrite, zWrite;

    // Has to run before the first mask changes anything: StencilTest also reads colourWrite and
    // zWrite from here to turn normal drawing back on between masks.
    void Save() {
        ref = RenderStateManager::GetRenderState(kRsStencilRef);
        enable = RenderStateManager::GetRenderState(kRsStencilEnable);
        func = RenderStateManager::GetRenderState(kRsStencilFunc);
        pass = RenderStateManager::GetRenderState(kRsStencilPass);
        colourWrite = RenderStateManager::GetRenderState(kRsColourWriteEnable);
        zWrite = RenderStateManager::GetRenderState(kRsZWriteEnable);
    }
    void Restore() const {
        RenderStateManager::SetRenderState(kRsStencilRef, ref);
        RenderStateManager::SetRenderState(kRsStencilEnable, enable);
        RenderStateManager::SetRenderState(kRsStencilFunc, func);
        RenderStateManager::SetRenderState(kRsStencilPass, pass);
        RenderStateManager::SetRenderState(kRsColourWriteEnable, colourWrite);
        RenderStateManager::SetRenderState(kRsZWriteEnable, zWrite);
    }
};

// Masks are drawn into the stencil only: up when made, down when removed.
void StencilWrite(uint32_t op) {
    RenderStateManager::SetRenderState(kRsStencilFunc, kCompareAlways);
    RenderStateManager::SetRenderState(kRsStencilPass, op);
    RenderStateManager::SetRenderState(kRsColourWriteEnable, 0);
    RenderStateManager::SetRenderState(kRsZWriteEnable, 0);
}

// `ref` is the number of active masks, so drawing is kept to where all of them overlap. With two
// masks active, a pixel inside only one holds 1, fails against 2 and is not drawn.
void StencilTest(int32_t ref, const SavedStencil& saved) {
    RenderStateManager::SetRenderState(kRsStencilRef, uint32_t(ref));
    RenderStateManager::SetRenderState(kRsStencilFunc, kCompareEqual);
    RenderStateManager::SetRenderState(kRsStencilPass, kStencilKeep);
    RenderStateManager::SetRenderState(kRsColourWriteEnable, saved.colourWrite);
    RenderStateManager::SetRenderState(kRsZWriteEnable, saved.zWrite);
}

// The constructor reads the current addressing of sampler 0, so an instance must be created before
// anything is drawn, and Restore must be called on every way out.
struct SavedAddress {
    uint32_t u, v;
    SavedAddress()
        : u(RenderStateManager::GetSamplerState(0, kSsAddressU)), v(RenderStateManager::GetSamplerState(0, kSsAddressV)) {}
    void Restore() const {
        RenderStateManager::SetSamplerState(0, kSsAddressU, u);
        RenderStateManager::SetSamplerState(0, kSsAddressV, v);
    }
};

// A draw_shape mask: enough to draw it again when it is removed.
struct ShapeMask {
    const CSprite* sprite;
    int32_t id;
    int32_t depth, clipDepth;
    Matrix4x4 world;
    Channels blend, fringeBlend;
    int32_t multiply[4], add[4], fringeAdd[4];
};

// One sequence is shared by all sprites. The first `count` masks are the active ones, in the order
// they were made, and `saved` is filled only by the call with id -1.
struct ShapeSequence {
    ShapeMask masks[kMaxShapeMasks];
    int32_t count = 0;
    SavedStencil saved = {};
};
ShapeSequence Shapes;

void DrawShapeMask(const ShapeMask& mask) {
    const VectorItem* item = mask.sprite->FindVectorItem(mask.id);
    if (!item) return;
    const ObjectColours colours = {mask.blend, mask.fringeBlend, mask.multiply, mask.add, mask.fringeAdd};
    // No fringe, as when the mask was made, so that removing it touches the same pixels that
    // making it did.
    EmitShape(*mask.sprite, *item, mask.world, colours, 1.0f, false);
}

// Closes the gap and keeps the order: removing 1 from A, B, C leaves A, C. The next mask moves
// into the same index, so a loop must not advance after a removal.
void PopShapeMask(int32_t at) {
    std::copy(Shapes.masks + at + 1, Shapes.masks + Shapes.count, Shapes.masks + at);
    --Shapes.count;
}

}  // namespace

// A linear search in which the first match wins. Display objects and bitmap fills name items by
// position instead, and do not come through here.
VectorItem* CSprite::FindVectorItem(int32_t id) const {
    for (int32_t i = 0; i < vectorItemCount; ++i) {
        if (vectorItems[i] && vectorItems[i]->id == id) return vectorItems[i];
    }
    return nullptr;
}

void CSprite::DrawVector(int32_t frame, float xo, float yo, float x, float y, float xScale, float yScale, float angle,
                         uint32_t colour, float alpha) {
    if (!vectorItems || !vectorTimeline || vectorTimeline->frameCount <= 0) return;
    const SavedAddress address;
    SavedStencil saved;
    saved.Save();
    int32_t f = frame % vectorTimeline->frameCount;
    // The remainder of a negative number is negative in C++: frame -1 of 10 gives -1 and becomes
    // 9.
    if (f < 0) f += vectorTimeline->frameCount;
    Matrix4x4 r;
    Matrix_BuildRotationZ(&r, angle);
    // The origin is given in pixels and moved away before scaling, so it is first turned into
    // twips: an origin of 10 becomes a shift of -200. Rotation and scale then act about the
    // origin, which lands on x, y.
    const Matrix4x4 world =
        Multiply(Multiply(Multiply(Translate(-xo / kVectorTwipsToPixels, -yo / kVectorTwipsToPixels),
                                   Scale(kVectorTwipsToPixels * xScale, kVectorTwipsToPixels * yScale)),
                          r),
                 Translate(x, y));
    const Channels blend = Split(Colour_ToARGB(colour, alpha));
    Channels fringeBlend = blend;
    // Zero alpha on the outer edge makes the fringe fade out, apart from what the object's
    // fringeAdd puts back.
    fringeBlend.c[3] = 0;

    const VectorFrame& fr = vectorTimeline->frames[f];
    // Pointers into the frame's own objects, used only during this call.
    const VectorDisplayObject* active[kMaxShapeMasks];
    int32_t activeCount = 0;
    const auto drawObject = [&](const VectorDisplayObject& o, bool antiAlias) {
        if (o.drawFlag == 0 || o.item < 0 || o.item >= vectorItemCount || !vectorItems[o.item]) return;
        // The object's own matrix places it within the frame before the sprite's placement
        // applies.
        const Matrix4x4 m = Multiply(o.matrix, world);
        const float L = antiAlias ? FringeWidth(m) : 1.0f;
        const ObjectColours colours = {blend, fringeBlend, o.multiply, o.add, o.fringeAdd};
        EmitShape(*this, *vectorItems[o.item], m, colours, L, antiAlias);
    };
    for (int32_t i = 0; i < fr.objectCount; ++i) {
        const VectorDisplayObject& o = fr.objects[i];
        // Removes the masks this object lies beyond, before it is drawn. A mask with clipDepth 5
        // still clips an object at depth 5 and is taken away at depth 6. A removed mask does not
        // return, so this relies on the objects coming in rising depth.
        for (int32_t k = 0; k < activeCount;) {
            if (active[k]->clipDepth >= o.depth) {
                ++k;
                continue;
            }
            StencilWrite(kStencilDecrement);
            drawObject(*active[k], false);
            std::copy(active + k + 1, active + activeCount, active + k);
            --activeCount;
            // The count has already dropped, so the reference matches the stencil after the
            // decrement.
            StencilTest(activeCount, saved);
        }
        // With the list full, a further mask is drawn as an ordinary object, clipped by those
        // already active.
        const bool isMask = o.clipDepth > 0 && activeCount < kMaxShapeMasks;
        if (isMask) {
            active[activeCount++] = &o;
            RenderStateManager::SetRenderState(kRsStencilEnable, 1);
            StencilWrite(kStencilIncrement);
        }
        if (activeCount == 0) RenderStateManager::SetRenderState(kRsStencilEnable, 0);
        // A mask goes without a fringe, so the later decrement, also without one, covers the same
        // pixels.
        drawObject(o, GR_SwfAA.enabled && !isMask);
        // Only now does the new mask start to clip; until here the comparison let its own shape
        // through everywhere.
        if (isMask) StencilTest(activeCount, saved);
    }
    // Masks still active at the end of the frame are drawn once more to take their counts out of
    // the stencil. This must come before Restore, which may switch the stencil off.
    if (activeCount > 0) {
        StencilWrite(kStencilDecrement);
        for (int32_t k = 0; k < activeCount; ++k) drawObject(*active[k], false);
    }
    saved.Restore();
    address.Restore();
}

// Ids -1 and -2 open and close a sequence and draw no item of their own. Between them, calls are
// expected in rising depth, as masks are dropped once passed. Without the opening call,
// Shapes.saved does not hold the caller's states, and StencilTest would restore the wrong write
// settings.
void CSprite::DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xScale, float yScale,
                        float angle, uint32_t colour, uint32_t addColour, float alpha) {
    if (!vectorItems) return;
    if (id == -1) {
        Shapes.saved.Save();
        return;
    }
    if (id == -2) {
        if (Shapes.count > 0) {
            // Undoes the masks still active while the stencil is enabled; only then are the states
            // from the opening call put back.
            StencilWrite(kStencilDecrement);
            for (int32_t k = 0; k < Shapes.count; ++k) DrawShapeMask(Shapes.masks[k]);
        }
        Shapes.count = 0;
        Shapes.saved.Restore();
        return;
    }
    const SavedAddress address;
    ShapeMask m;
    m.sprite = this;
    m.id = id;
    m.depth = depth;
    m.clipDepth = clipDepth;
    m.blend = Split(Colour_ToARGB(colour, alpha));
    m.fringeBlend = m.blend;
    m.fringeBlend.c[3] = 0;
    const Channels add = Split(Colour_ToARGB(addColour, alpha));
    for (int i = 0; i < 4; ++i) {
        m.multiply[i] = 255;
        m.add[i] = add.c[i];
        // Alpha is left out so that the outer edge ends at exactly 0: the blend alpha there is 0
        // and nothing is added.
        m.fringeAdd[i] = i == 3 ? 0 : add.c[i];
    }
    m.world = Placement(x, y, xScale, yScale, angle);

    // Runs before the item lookup, so even an unknown id removes the masks its depth has passed.
    for (int32_t k = 0; k < Shapes.count;) {
        if (Shapes.masks[k].clipDepth >= depth) {
            ++k;
            continue;
        }
        StencilWrite(kStencilDecrement);
        DrawShapeMask(Shapes.masks[k]);
        // Uses count - 1 because the mask leaves the list on the next line; it has to stay there
        // until it has been redrawn.
        StencilTest(Shapes.count - 1, Shapes.saved);
        PopShapeMask(k);
    }
    const VectorItem* item = FindVectorItem(id);
    if (!item) {
        address.Restore();
        return;
    }
    // A 257th mask is refused: the item is drawn as an ordinary one.
    const bool isMask = clipDepth >= 1 && Shapes.count < kMaxShapeMasks;
    if (isMask) {
        // Stores a copy of all the placement and colour data, since the mask is redrawn in a later
        // call.
        Shapes.masks[Shapes.count++] = m;
        RenderStateManager::SetRenderState(kRsStencilEnable, 1);
        StencilWrite(kStencilIncrement);
    }
    if (Shapes.count == 0) RenderStateManager::SetRenderState(kRsStencilEnable, 0);
    const bool antiAlias = GR_SwfAA.enabled && !isMask;
    const float L = antiAlias ? FringeWidth(m.world) : 1.0f;
    const ObjectColours colours = {m.blend, m.fringeBlend, m.multiply, m.add, m.fringeAdd};
    EmitShape(*this, *item, m.world, colours, L, antiAlias);
    if (isMask) StencilTest(Shapes.count, Shapes.saved);
    address.Restore();
}

// Builds the same placement as DrawShape, so a point given in the space of x and y is tested
// against the shape as it would be drawn there. Lines and fringes do not count, and the first
// triangle containing the point ends the search. An unknown id or an item that is not a shape
// gives false.
bool CSprite::CollisionShape(int32_t id, float x, float y, float angle, float xScale, float yScale, float px,
                             float py) const {
    const Matrix4x4 m = Placement(x, y, xScale, yScale, angle);
    const VectorItem* item = FindVectorItem(id);
    if (!item || item->type != kVectorItemShape || item->subshapeCount <= 0) return false;
    for (int32_t s = 0; s < item->subshapeCount; ++s) {
        const VectorSubshape& sub = item->subshapes[s];
        for (int32_t k = 0; k < sub.meshCount; ++k) {
            const VectorMesh& mesh = sub.meshes[k];
            if (mesh.fillStyle < 0 || mesh.fillTriangleCount <= 0) continue;
            Transform(m, mesh.fillVertices, std::min(mesh.fillVertexCount, kVectorMaxPoints), FillInner);
            for (int32_t t = 0; t < mesh.fillTriangleCount; ++t) {
                const VectorPoint& a = FillInner[mesh.fillTriangles[3 * t]];
                const VectorPoint& b = FillInner[mesh.fillTriangles[3 * t + 1]];
                const VectorPoint& c = FillInner[mesh.fillTriangles[3 * t + 2]];
                if (PointInTriangle(px, py, a.x, a.y, b.x, b.y, c.x, c.y)) return true;
            }
        }
    }
    return false;
}

void CSprite::DrawTiledVector(int32_t frame, float x, float y, float sx, float sy, bool tileH, bool tileV,
                              float regionLeft, float regionTop, float regionWidth, float regionHeight,
                              uint32_t colour, float alpha) {
    // A zero scale would give a tile no size and leave nothing to draw.
    if (sx == 0.0f || sy == 0.0f) return;
    // Brings a value into 0 up to the period, negatives included: -10 with period 64 gives floor
    // -1 and so 54. A period that is not positive returns the value unchanged, which avoids
    // dividing by zero.
    const auto wrap = [](float value, float period) {
        if (!(period > 0.0f)) return value;
        const float q = std::floor(float(value / period));
        return float(value - q * period);
    };
    const float tw = std::fabs(sx) * float(width), th = std::fabs(sy) * float(height);
    float ox = float(xOrigin) * sx, oy = float(yOrigin) * sy;
    // With a negative scale the origin falls on the other side of the cell. For width 64, xOrigin
    // 16 and sx -1, ox goes from -16 to 48, and the mirrored copy then spans 0 to 64.
    if (ox < 0) ox += tw;
    if (oy < 0) oy += th;
    const float rx = tileH ? regionLeft : 0.0f, ry = tileV ? regionTop : 0.0f;
    float fx = wrap(x - rx - ox, tw), fy = wrap(y - ry - oy, th);
    // Starts the first copy at or before the region's edge so that no gap is left there. With x
    // 100, a region at 0, ox 0 and tw 64, fx is 36 and becomes -28; copies then fall at -28, 36
    // and 100, in step with x.
    if (fx > 0) fx -= tw;
    if (fy > 0) fy -= th;
    // A zero tile size cannot tile: one copy.
    const int32_t columns = tileH && tw > 0 ? int32_t(std::ceil(regionWidth / tw)) + 1 : 1;
    const int32_t rows = tileV && th > 0 ? int32_t(std::ceil(regionHeight / th)) + 1 : 1;
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            // DrawVector places the sprite's origin at the given point, so ox and oy are added
            // back to the corner of the cell. The origin itself is passed unscaled because
            // DrawVector scales it.
            DrawVector(frame, float(xOrigin), float(yOrigin), ox + rx + fx + float(j) * tw,
                       oy + ry + fy + float(i) * th, sx, sy, 0.0f, colour, alpha);
        }
    }
}
