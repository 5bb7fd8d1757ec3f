// room/particles/particle_draw.cpp: drawing a system's particles with the built-in shape textures, the game data's
// images named like the shapes, or sprites, and the shape textures' life.
#include <algorithm>
#include <cmath>

#include "graphics/builtin_images.h"
#include "graphics/colour.h"
#include "graphics/draw_colour.h"
#include "graphics/render_state.h"
#include "graphics/texture_page.h"
#include "graphics/textured_quads.h"
#include "graphics/vertex_batch.h"
#include "resources/chunk_readers.h"
#include "resources/embedded_images.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/particles/particle_tables.h"
#include "room/particles/particles.h"

namespace {

// Draws a particle system by walking its particles in order and drawing each one as a sprite, an
// embedded image or a quad on a built-in shape page. ParticleSystem_Draw picks the direction and
// DrawRange does the work, with a VertexRun gathering neighbouring quads on one page. The run must
// be closed before the blend mode changes or another kind of drawing starts. The shape pages and
// images sit in the shared Particles state, filled by the create and find functions and emptied at
// shutdown.
constexpr float kRadians = 0.017453292f;
// A quad of the batcher is drawn as the triangles 0-1-2 and 2-3-0: the six corners of a triangle list
// in two thirds of the vertices.
constexpr int kVerticesPerParticle = 4;

// A triangle wave for inputs from 0 to 4: 0 gives -1, 1 gives 0, 2 gives 1 and 3 gives 0 again.
float Triangle(float t) { return (t > 2.0f ? 4.0f - t : t) - 1.0f; }

bool AdditiveOn() {
    return RenderStateManager::GetRenderState(kRsSrcBlend) == 5 && RenderStateManager::GetRenderState(kRsDestBlend) == 2;
}

// Room for the particles' vertices taken from the batcher in runs, so a run of particles on one page
// costs one request; what a run leaves over is given back before anything else is drawn.
class VertexRun {
public:
    ~VertexRun() { Close(); }
    Vertex24* Take(TexturePage* page, int32_t particlesLeft) {
        if (page != page_ || left_ < kVerticesPerParticle) {
            Close();
            const int32_t most = GR_Batch_GetMaxVertices() / kVerticesPerParticle;
            // Asks for whole quads only, up to the batcher's limit: with room for 1000 vertices,
            // 400 particles get 250 quads now and the rest on a later request.
            const int32_t n = std::min(std::max(particlesLeft, 1), most) * kVerticesPerParticle;
            out_ = static_cast<Vertex24*>(GR_Batch_AllocVertices(kBatchQuadList, page, kVertexTypeColourUv, n));
            if (!out_) return nullptr;
            page_ = page;
            left_ = n;
        }
        Vertex24* v = out_;
        out_ += kVerticesPerParticle;
        left_ -= kVerticesPerParticle;
        return v;
    }
    void Close() {
        if (left_ > 0) GR_Batch_ReturnVertices(left_);
        left_ = 0;
        out_ = nullptr;
        page_ = nullptr;
    }

private:
    TexturePage* page_ = nullptr;
    Vertex24* out_ = nullptr;
    int32_t left_ = 0;
};

void WriteShape(Vertex24* v, float px, float py, float hw, float hh, float angle, uint32_t colour) {
    static constexpr float kCorners[kVerticesPerParticle][4] = {
        {-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
    // The centre snaps to whole pixels, while the corner offsets keep their fractions.
    const float cx = std::trunc(px), cy = std::trunc(py), z = DrawColour.depth;
    const bool turned = std::fabs(angle) >= 0.0001f;
    const float a = angle * kRadians, c = turned ? std::cos(a) : 1.0f, s = turned ? std::sin(a) : 0.0f;
    for (int i = 0; i < kVerticesPerParticle; ++i) {
        const float ox = kCorners[i][0] * hw, oy = kCorners[i][1] * hh;
        // Screen y points down, so the sine is subtracted to turn counterclockwise: at 90 degrees
        // the offset (1, 0) becomes (0, -1), which is up.
        v[i] = {cx + ox * c + oy * s, cy - ox * s + oy * c, z, colour, kCorners[i][2], kCorners[i][3]};
    }
}

void DrawRange(const ParticleSystem& s, int32_t first, int32_t end, int32_t step) {
    VertexRun run;
    bool additive = AdditiveOn();
    for (int32_t i = first; i != end; i += step) {
        const Particle& p = s.particles[i];
        if (p.life <= 0) break;
        const ParticleType* t = ParticleType_Get(p.type);
        if (!t) continue;
        CSprite* sprite = Sprite_Get(t->sprite);
        if (sprite && sprite->frameCount <= 0) break;
        if (!sprite && (t->shape < 0 || t->shape >= kParticleShapeCount)) break;
        float angle = p.angle + (t->orientationRelative ? p.direction : 0.0f);
        // The wiggle repeats every 16 steps. With phase 0, age 8 gives 8 * 0.25 = 2, the full
        // positive swing. The phase counts double here but once for size, so the two wiggles do
        // not run in step.
        if (t->orientationWiggle != 0.0f)
            angle += t->orientationWiggle * Triangle(float((p.age + 2 * p.phase) % 16) * 0.25f);
        float size = p.size;
        if (t->sizeWiggle != 0.0f) size += t->sizeWiggle * Triangle(float((p.phase + p.age) % 16) * 0.25f);
        if (t->additive != additive) {
            run.Close();
            GR_SetBlendMode(t->additive ? 1 : 0);
            additive = t->additive;
        }
        const float x = p.x + s.x, y = p.y + s.y;
        if (sprite) {
            run.Close();
            int32_t frame = p.startFrame;
            // Stretch spreads the frames over the whole life: 8 frames at age 10 of 40 give frame
            // 2. The product is taken in 64 bits so it cannot overflow. Without stretch the frame
            // advances by one per step.
            if (t->animate) frame += t->stretch && p.life > 0 ? int32_t(int64_t(sprite->frameCount) * p.age / p.life) : p.age;
            sprite->Draw(frame, x, y, t->xScale * size, t->yScale * size, angle, p.colour, p.alpha);
            continue;
        }
        if (TexturePageEntry* image = Particles.embeddedShapes[t->shape]) {
            run.Close();
            // Angles are radians here but degrees for the sprite call above. The origin of 32
            // matches the half size of the built-in quads.
            GR_TPE_DrawExt(image, 32, 32, x, y, t->xScale * size, t->yScale * size, angle * kRadians, p.colour, p.alpha);
            continue;
        }
        TexturePage* page = Particles.shapes[t->shape];
        if (!page) continue;
        // Counts the particles left, this one included, in both directions: forward 10 - 3 = 7,
        // backward (-1 - 3) * -1 = 4.
        Vertex24* v = run.Take(page, (end - i) * step);
        if (!v) break;
        WriteShape(v, x, y, 32.0f * t->xScale * size, 32.0f * t->yScale * size, angle, Colour_ToARGB(p.colour, p.alpha));
    }
    run.Close();
    GR_SetBlendMode(0);
}

}  // namespace

void ParticleSystem_Draw(int32_t system) {
    const ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    // Backward runs from count - 1 down to an end of -1; an empty system starts at -1 and draws
    // nothing.
    if (s->oldToNew) DrawRange(*s, 0, s->count, 1);
    else DrawRange(*s, s->count - 1, -1, -1);
}

void Particle_CreateTextures() {
    // Slots that already hold a page are kept, so calling this again fills only the gaps.
    for (int i = 0; i < kParticleShapeCount; ++i)
        if (!Particles.shapes[i]) Particles.shapes[i] = Textures_CreateBuiltin(kBuiltinImageFirstShape + i);
}

void Particle_FindEmbeddedShapes() {
    static constexpr const char* kShapeNames[kParticleShapeCount] = {
        "pt_shape_pixel", "pt_shape_disk",  "pt_shape_square", "pt_shape_line",      "pt_shape_star",
        "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere", "pt_shape_flare",     "pt_shape_spark",
        "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow"};
    for (int i = 0; i < kParticleShapeCount; ++i) Particles.embeddedShapes[i] = EMBI_Find(kShapeNames[i], true);
}

void Particle_Shutdown() {
    Particle_ClearAll();
    // Embedded images are only forgotten, while the pages below were created for the particles and
    // are freed.
    for (TexturePageEntry*& image : Particles.embeddedShapes) image = nullptr;
    for (TexturePage*& page : Particles.shapes) {
        if (page) Textures_FreePage(page);
        page = nullptr;
    }
}
