// physics/physics_particle_builtins.cpp: the particle rows of the physics family: single particles, groups described in three steps, flags, region deletion, data reads, statistics, system parameters and sprite drawing.
#include <cmath>
#include <cstdio>

#include <box2d/box2d.h>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "graphics/texture_page_entry.h"
#include "graphics/textured_quads.h"
#include "library/buffers/buffer_table.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_tables.h"
#include "physics/physics_builtins.h"
#include "physics/physics_world.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"

namespace {

// Caps both vertex lists gathered here, the one read from a script's list for region deletion and
// the one grown by the add-point row. Points past the eighth are dropped without a report.
constexpr int32_t kMaxRegionPoints = 8;

float F(const RValue* args, int i) { return Argument_GetFloat(args, i); }
int32_t I(const RValue* args, int i) { return Argument_GetInt32(args, i); }

// The world, or null after the report naming the row.
CPhysicsWorld* WorldFor(const char* messageName) {
    // The current world is looked up on each call and not kept, so a row acts on whichever world
    // is current when the script runs it.
    CPhysicsWorld* world = PhysicsWorld_Current();
    // After the report control falls through to the return, so the caller receives null and must
    // leave at once. PARTICLE_ROW does that with the row's fallback result already stored.
    if (!world) {
        // snprintf cuts the text to this size and still terminates it, so a long row name shortens
        // the message instead of overrunning the array.
        char text[256];
        std::snprintf(text, sizeof text, "%s() The current room does not have a physics world representation",
                      messageName);
        Error_BuildReport(text, 0);
    }
    return world;
}

// Red sits in the lowest byte and bits above the 24th are ignored: 0x0080FF gives r 255, g 128, b
// 0. DrawParticles packs a particle's colour back in the same order, so the two must change
// together.
void SetColour(ParticleGroupDef* def, uint32_t colour, float alpha) {
    def->r = uint8_t(colour & 255u);
    def->g = uint8_t((colour >> 8) & 255u);
    def->b = uint8_t((colour >> 16) & 255u);
    // The product is truncated, not rounded, so an alpha of 0.5 is stored as 127.
    def->a = uint8_t(int32_t(alpha * 255.0f));
}

// Callers must test the result, because null comes back after the report. The data rows store -1
// before calling this and do not change it afterwards, so their result is -1 whether or not
// anything was written.
IBuffer* BufferOrReport(int32_t index) {
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) Error_BuildReport("Illegal Buffer Index", 0);
    return buffer;
}

// One textured quad per particle that passes the type mask and category, corners given as
// offsets from the particle in pixels.
void DrawParticles(CPhysicsWorld* w, uint32_t typeMask, int32_t category, int32_t spriteIndex, int32_t subimage,
                   float xscale, float yscale, float angle, const uint32_t* colour, float alpha) {
    CSprite* sprite = Sprite_Get(spriteIndex);
    // A sprite that cannot be drawn ends the call quietly, without a report. The frame count has
    // to be tested before the remainder below, which would otherwise divide by zero.
    if (!sprite || sprite->frameCount <= 0 || !sprite->entries) return;
    // Subimages wrap in both directions. C++ gives a remainder the sign of the dividend, hence the
    // correction after it: with 4 frames, 9 becomes 1, while -1 stays -1 and is then raised to 3.
    int32_t frame = subimage % sprite->frameCount;
    if (frame < 0) frame += sprite->frameCount;
    // The entry array carries its own count, which is checked apart from the frame count, so a
    // frame without an entry draws nothing instead of reading past the array.
    TexturePageEntry* entry = frame < sprite->entryCount ? sprite->entries[frame] : nullptr;
    if (!entry) return;
    // An empty crop would give a quad without area, so it is widened to one pixel. The entry
    // belongs to the sprite and is not a copy, so the new size remains after this call.
    if (entry->cropWidth == 0) entry->cropWidth = 1;
    if (entry->cropHeight == 0) entry->cropHeight = 1;
    // The edges are measured from the sprite's origin, which lands on the particle. With xOffset
    // 2, xOrigin 16, cropWidth 28 and xscale 2, left is -28 and right is 28. A negative scale
    // swaps the two sides and so mirrors the image.
    const float left = (entry->xOffset - sprite->xOrigin) * xscale, right = left + entry->cropWidth * xscale;
    const float top = (entry->yOffset - sprite->yOrigin) * yscale, bottom = top + entry->cropHeight * yscale;
    b2Vec2 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    // The angle is in radians here; the ext row converts from degrees. Turns below 0.001, about
    // 0.06 degrees, skip the trigonometry and keep the corners as they are.
    if (std::fabs(angle) >= 0.001f) {
        const float c = std::cos(angle), s = std::sin(angle);
        // The turn is about the particle, since corners are still offsets at this point. A quarter
        // turn takes (1, 0) to (0, -1), which is counter-clockwise where y grows downward. Both
        // components are computed from the old corner before it is overwritten.
        for (b2Vec2& k : corners) k = b2Vec2(k.x * c + k.y * s, -k.x * s + k.y * c);
    }
    // The world's scale is metres per pixel, so its inverse takes particle positions back to
    // pixels: a scale of 0.1 puts a particle at 20 metres on pixel 200.
    const float toPixels = 1.0f / w->scale;
    for (const PhysicsParticle& p : w->particles.particles) {
        // A particle without flags passes whatever the mask is; one with flags needs at least one
        // bit in common with it. A mask of 0 therefore draws just the flagless particles.
        if (p.flags != 0 && !(p.flags & typeMask)) continue;
        // Category 0 stands for no filtering, so particles whose own category is 0 cannot be
        // picked out alone.
        if (category != 0 && p.userData != category) continue;
        const float x = p.position.x * toPixels, y = p.position.y * toPixels;
        // A null colour means each particle is drawn in its own colour and alpha. When a colour is
        // given, it and the alpha argument replace both for all the particles drawn.
        const uint32_t tint = colour ? *colour : uint32_t(p.r) | uint32_t(p.g) << 8 | uint32_t(p.b) << 16;
        const float a = colour ? alpha : p.a / 255.0f;
        GR_TPE_DrawPos(entry, x + corners[0].x, y + corners[0].y, x + corners[1].x, y + corners[1].y,
                       x + corners[2].x, y + corners[2].y, x + corners[3].x, y + corners[3].y, tint, a);
    }
}

}  // namespace

// A row: its message name, its default result (set first) and its body with `w` the world and
// `ps` its particle system.
#define PARTICLE_ROW(Name, message, fallback, ...)           \
    PHYSICS_ROUTINE(Name) {                                  \
        fallback;                                            \
        CPhysicsWorld* w = WorldFor(message);                \
        if (!w) return;                                      \
        [[maybe_unused]] CPhysicsParticleSystem& ps = w->particles; \
        [[maybe_unused]] const float s = w->scale;           \
        __VA_ARGS__;                                         \
    }
// Fills the fallback slot of rows that store no result. The macro puts a semicolon after it, so it
// has to be a valid statement.
#define NONE (void)0
// Stored before the world is looked up, so a row that leaves early, for want of a world or a
// buffer, still hands the script -1.
#define MINUS_ONE RValue_AssignReal(result, -1.0)

// Script positions and velocities are in pixels and are multiplied by the scale on the way in;
// rows that read lengths back divide by it. The fallback -1 is overwritten with whatever
// CreateParticle returns.
PARTICLE_ROW(F_PhysicsParticleCreate, "physics_particle_create", MINUS_ONE,
             RValue_AssignReal(result, ps.CreateParticle(Argument_GetUInt32(args, 0), b2Vec2(F(args, 1) * s, F(args, 2) * s),
                                                         b2Vec2(F(args, 3) * s, F(args, 4) * s),
                                                         uint32_t(I(args, 5)), F(args, 6), I(args, 7))))
PARTICLE_ROW(F_PhysicsParticleDelete, "physics_particle_delete", NONE, ps.DestroyParticle(I(args, 0)))
PARTICLE_ROW(F_PhysicsParticleDeleteRegionCircle, "physics_particle_delete_region_circle", NONE, {
    ParticleGroupDef region;
    region.shape = ParticleShape::Circle;
    region.radius = F(args, 2) * s;
    region.position.Set(F(args, 0) * s, F(args, 1) * s);
    ps.DestroyInShape(region);
})
PARTICLE_ROW(F_PhysicsParticleDeleteRegionBox, "physics_particle_delete_region_box", NONE, {
    ParticleGroupDef region;
    region.shape = ParticleShape::Box;
    region.halfExtents.Set(F(args, 2) * s, F(args, 3) * s);
    region.position.Set(F(args, 0) * s, F(args, 1) * s);
    ps.DestroyInShape(region);
})
PARTICLE_ROW(F_PhysicsParticleDeleteRegionPoly, "physics_particle_delete_region_poly", NONE, {
    CDS_List* list = DsList_Get(I(args, 0));
    if (!list) {
        // The macro pastes this body straight into the routine, so the return below leaves the
        // whole row and no particle is touched.
        Error_BuildReport("Data structure with index does not exist.", 0);
        return;
    }
    ParticleGroupDef region;
    region.shape = ParticleShape::Polygon;
    for (int32_t i = 0; i + 1 < list->Size() && int32_t(region.vertices.size()) < kMaxRegionPoints; i += 2) {
        // The list is read as flat x, y pairs, and a last value without a partner is ignored: 7
        // entries make 3 points. The region is a local description, so deleting one leaves the
        // group being described in pendingGroup undisturbed.
        region.vertices.push_back(b2Vec2(float(RValue_ToReal(list->GetItem(i))) * s,
                                         float(RValue_ToReal(list->GetItem(i + 1))) * s));
    }
    ps.DestroyInShape(region);
})
PARTICLE_ROW(F_PhysicsParticleSetFlags, "physics_particle_set_flags", NONE,
             ps.SetParticleFlags(I(args, 0), Argument_GetUInt32(args, 1)))
PARTICLE_ROW(F_PhysicsParticleSetCategoryFlags, "physics_particle_set_category_flags", NONE,
             ps.SetCategoryFlags(I(args, 0), Argument_GetUInt32(args, 1)))
PARTICLE_ROW(F_PhysicsParticleDraw, "physics_particles_draw", NONE,
             DrawParticles(w, Argument_GetUInt32(args, 0), I(args, 1), I(args, 2), I(args, 3), 1.0f, 1.0f, 0.0f, nullptr, 1.0f))
PARTICLE_ROW(F_PhysicsParticleDrawExt, "physics_particles_draw", NONE, {
    const uint32_t colour = uint32_t(I(args, 7));
    const float alpha = std::fmin(std::fmax(float(int32_t(F(args, 8) * 255.0f)), 0.0f), 255.0f) / 255.0f;
    DrawParticles(w, Argument_GetUInt32(args, 0), I(args, 1), I(args, 2), I(args, 3), F(args, 4), F(args, 5),
                  F(args, 6) * kPhysicsPi / 180.0f, &colour, alpha);
})
PARTICLE_ROW(F_PhysicsParticleCount, "physics_particle_count", MINUS_ONE, RValue_AssignReal(result, ps.Count()))
PARTICLE_ROW(F_PhysicsParticleGetData, "physics_particle_data", MINUS_ONE, {
    if (IBuffer* buffer = BufferOrReport(I(args, 0)))
        ps.WriteData(buffer, Argument_GetUInt32(args, 1), 0, ps.Count(), 1.0f / s);
})
PARTICLE_ROW(F_PhysicsParticleGetDataParticle, "physics_particle_get_data_particle", MINUS_ONE, {
    if (IBuffer* buffer = BufferOrReport(I(args, 1)))
        ps.WriteData(buffer, Argument_GetUInt32(args, 2), I(args, 0), I(args, 0) + 1, 1.0f / s);
})
PARTICLE_ROW(F_PhysicsParticleGroupBegin, "physics_particle_group_begin", NONE, {
    ParticleGroupDef& def = w->pendingGroup;
    def.flags = Argument_GetUInt32(args, 0);
    def.groupFlags = Argument_GetUInt32(args, 1);
    def.position.Set(F(args, 2) * s, F(args, 3) * s);
    def.angle = -F(args, 4) * kPhysicsPi / 180.0f;
    def.linearVelocity.Set(F(args, 5) * s, F(args, 6) * s);
    def.angularVelocity = F(args, 7) * kPhysicsPi / 180.0f;
    SetColour(&def, uint32_t(I(args, 8)), F(args, 9));
    def.strength = F(args, 10);
    def.destroyAutomatically = true;
    def.userData = I(args, 11);
})
PARTICLE_ROW(F_PhysicsParticleGroupCircle, "physics_particle_group_circle", NONE, {
    w->pendingGroup.shape = ParticleShape::Circle;
    w->pendingGroup.radius = std::fabs(F(args, 0) * s);
})
PARTICLE_ROW(F_PhysicsParticleGroupBox, "physics_particle_group_box", NONE, {
    const float hw = F(args, 0), hh = F(args, 1);
    w->pendingGroup.shape = ParticleShape::Box;
    w->pendingGroup.halfExtents.Set((hw != 0.0f ? hw : 1.0f) * s, (hh != 0.0f ? hh : 1.0f) * s);
})
PARTICLE_ROW(F_PhysicsParticleGroupPolygon, "physics_particle_group_polygon", NONE, {
    w->pendingGroup.shape = ParticleShape::Polygon;
    w->pendingGroup.vertices.clear();
})
PARTICLE_ROW(F_PhysicsParticleGroupAddPoint, "physics_particle_group_add_point", NONE, {
    ParticleGroupDef& def = w->pendingGroup;
    if (def.shape == ParticleShape::Polygon && int32_t(def.vertices.size()) < kMaxRegionPoints)
        def.vertices.push_back(b2Vec2(F(args, 0) * s, F(args, 1) * s));
})
PARTICLE_ROW(F_PhysicsParticleGroupEnd, "physics_particle_group_end", MINUS_ONE, {
    const char* refusal = nullptr;
    const int32_t slot = ps.CreateGroup(w->pendingGroup, &refusal);
    if (slot < 0 && refusal) {
        // A report is made just when the slot is negative and a reason was supplied; the negative
        // slot is returned to the script either way. The begin row sets neither shape, size nor
        // points, so the group takes those from the pending description as the shape and add-point
        // rows left it.
        char text[256];
        std::snprintf(text, sizeof text, "physics_particle_group_end() %s", refusal);
        Error_BuildReport(text, 0);
    }
    RValue_AssignReal(result, slot);
})
PARTICLE_ROW(F_PhysicsParticleGroupJoin, "physics_particle_group_join", NONE, ps.JoinGroups(I(args, 0), I(args, 1)))
PARTICLE_ROW(F_PhysicsParticleGroupDelete, "physics_particle_group_delete", NONE, ps.DestroyGroup(I(args, 0)))
PARTICLE_ROW(F_PhysicsParticleGroupCount, "physics_particle_group_count", MINUS_ONE, {
    const PhysicsParticleGroup* g = ps.Group(I(args, 0));
    RValue_AssignReal(result, g ? g->count : 0);
})
PARTICLE_ROW(F_PhysicsParticleGroupGetData, "physics_particle_group_get_data", MINUS_ONE, {
    IBuffer* buffer = BufferOrReport(I(args, 1));
    const PhysicsParticleGroup* g = ps.Group(I(args, 0));
    if (buffer && g) ps.WriteData(buffer, Argument_GetUInt32(args, 2), g->first, g->first + g->count, 1.0f / s);
})

// Group statistics: 0 for an invalid group.
#define GROUP_STAT(Name, message, expression)                                       \
    PARTICLE_ROW(Name, message, MINUS_ONE, {                                        \
        const PhysicsParticleGroup* g = ps.Group(I(args, 0));                       \
        if (!g) {                                                                   \
            RValue_AssignReal(result, 0.0);                                         \
            return;                                                                 \
        }                                                                           \
        [[maybe_unused]] const ParticleGroupStats st = ps.Stats(*g);                \
        RValue_AssignReal(result, double(expression));                              \
    })
GROUP_STAT(F_PhysicsParticleGroupGetMass, "physics_particle_group_get_mass", st.mass)
GROUP_STAT(F_PhysicsParticleGroupGetInertia, "physics_particle_group_get_inertia", st.inertia)
GROUP_STAT(F_PhysicsParticleGroupGetCentreX, "physics_particle_group_get_centre_x", st.centre.x / s)
GROUP_STAT(F_PhysicsParticleGroupGetCentreY, "physics_particle_group_get_centre_y", st.centre.y / s)
GROUP_STAT(F_PhysicsParticleGroupGetVelX, "physics_particle_group_get_vel_x", st.velocity.x / s)
GROUP_STAT(F_PhysicsParticleGroupGetVelY, "physics_particle_group_get_vel_y", st.velocity.y / s)
GROUP_STAT(F_PhysicsParticleGroupGetAngVel, "physics_particle_group_get_ang_vel", st.angularVelocity * 180.0f / kPhysicsPi)
GROUP_STAT(F_PhysicsParticleGroupGetX, "physics_particle_group_get_x", g->position.x / s)
GROUP_STAT(F_PhysicsParticleGroupGetY, "physics_particle_group_get_y", g->position.y / s)
GROUP_STAT(F_PhysicsParticleGroupGetAngle, "physics_particle_group_get_angle", g->angle * 180.0f / kPhysicsPi)
#undef GROUP_STAT

PARTICLE_ROW(F_PhysicsParticleSetGroupFlags, "physics_particle_set_group_flags", NONE, {
    if (PhysicsParticleGroup* g = ps.Group(I(args, 0))) g->groupFlags = Argument_GetUInt32(args, 1);
})
PARTICLE_ROW(F_PhysicsParticleGetGroupFlags, "physics_particle_get_group_flags", MINUS_ONE, {
    const PhysicsParticleGroup* g = ps.Group(I(args, 0));
    RValue_AssignReal(result, g ? g->groupFlags : 0);
})
PARTICLE_ROW(F_PhysicsParticleGetMaxCount, "physics_particle_max_count", MINUS_ONE, RValue_AssignReal(result, ps.maxCount))
PARTICLE_ROW(F_PhysicsParticleGetRadius, "physics_particle_radius", MINUS_ONE, RValue_AssignReal(result, ps.radius / s))
PARTICLE_ROW(F_PhysicsParticleGetDensity, "physics_particle_density", MINUS_ONE, RValue_AssignReal(result, ps.density))
PARTICLE_ROW(F_PhysicsParticleGetDamping, "physics_particle_damping", MINUS_ONE, RValue_AssignReal(result, ps.damping))
PARTICLE_ROW(F_PhysicsParticleGetGravityScale, "physics_particle_gravity_scale", MINUS_ONE,
             RValue_AssignReal(result, ps.gravityScale))
PARTICLE_ROW(F_PhysicsParticleSetMaxCount, "physics_particle_set_max_count", NONE, ps.maxCount = I(args, 0))
// The solver divides by the radius and grids by it: a radius of 0 or less, or an infinite one, is
// not taken.
PARTICLE_ROW(F_PhysicsParticleSetRadius, "physics_particle_set_radius", NONE, {
    const float radius = F(args, 0) * s;
    if (radius > 0.0f && std::isfinite(radius)) ps.radius = radius;
})
PARTICLE_ROW(F_PhysicsParticleSetDensity, "physics_particle_set_density", NONE, ps.density = F(args, 0))
PARTICLE_ROW(F_PhysicsParticleSetDamping, "physics_particle_set_damping", NONE, ps.damping = F(args, 0))
PARTICLE_ROW(F_PhysicsParticleSetGravityScale, "physics_particle_set_gravity_scale", NONE, ps.gravityScale = F(args, 0))
#undef PARTICLE_ROW
#undef NONE
#undef MINUS_ONE
