// physics/physics_debug_draw.cpp: the world's debug-draw pass and an instance's own fixtures and joints, drawn with the engine's primitives in room pixels.
#include <box2d/box2d.h>

#include "graphics/draw_primitives.h"
#include "physics/physics_debug_render.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace {

// Draws physics shapes and joints as lines, triangles and ellipses by two separate routes. For a
// whole world, DrawDebug sets the flags and starts Box2D's own pass, which calls back into
// CPhysicsDebugRender, where coordinates go through the world's ToPixels. For a single object,
// CPhysicsObject::DrawDebug walks the body's fixtures and joints itself and scales by the factor
// it is given. The first route sets a colour for each shape; the second leaves the current drawing
// colour in force.
constexpr float kAxisLength = 0.4f;
// Colours hold red in the low byte, so 255 is pure red and 0xff0000 pure blue.
constexpr uint32_t kColourRed = 255, kColourBlue = 0xff0000;

// One script bit and the Box2D bit it turns on; a zero library value makes the script bit have no
// effect.
struct DebugFlagRow {
    uint32_t script;
    uint32_t library;
};
// Oriented boxes and core shapes have no library counterpart.
constexpr DebugFlagRow kDebugFlags[] = {
    {1, b2Draw::e_shapeBit}, {2, b2Draw::e_jointBit}, {4, b2Draw::e_centerOfMassBit},
    {8, b2Draw::e_aabbBit},  {16, 0},                 {32, 0},
    {64, b2Draw::e_pairBit},
};

}  // namespace

uint32_t PhysicsDebug_Colour(const b2Color& c) {
    // A colour of (0.5, 0.9, 0.5) gives channels 128, 230 and 128, packed as 0x80E680.
    const auto channel = [](float v) { return uint32_t(int32_t(v * 256.0f)) & 255u; };
    return channel(c.r) | channel(c.g) << 8 | channel(c.b) << 16;
}

// The bits must be mapped because the two sets number them differently: script value 12 (centre of
// mass and bounding boxes) becomes 16 | 4 = 20 for Box2D.
uint32_t PhysicsDebug_LibraryFlags(uint32_t scriptFlags) {
    uint32_t flags = 0;
    for (const DebugFlagRow& row : kDebugFlags) {
        if (scriptFlags & row.script) flags |= row.library;
    }
    return flags;
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
    GR_Draw_SetColour(PhysicsDebug_Colour(colour));
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2& a = v[i];
        // The modulo closes the outline: with 4 vertices the last line runs from 3 back to 0.
        const b2Vec2& b = v[(i + 1) % count];
        GR_Draw_Line(world->ToPixels(a.x), world->ToPixels(a.y), world->ToPixels(b.x), world->ToPixels(b.y));
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
    GR_Draw_SetColour(PhysicsDebug_Colour(colour));
    // A fan around vertex 0, which fills the shape because Box2D polygons are convex. Four
    // vertices give triangles 0-1-2 and 0-2-3; fewer than three give none.
    for (int32 i = 1; i + 1 < count; ++i) {
        GR_Draw_Triangle(world->ToPixels(v[0].x), world->ToPixels(v[0].y), world->ToPixels(v[i].x),
                         world->ToPixels(v[i].y), world->ToPixels(v[i + 1].x), world->ToPixels(v[i + 1].y), false);
    }
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float radius, const b2Color& colour) {
    GR_Draw_SetColour(PhysicsDebug_Colour(colour));
    // The ellipse is given by the corners of its bounding box, and the final true asks for an
    // outline.
    GR_Draw_Ellipse(world->ToPixels(c.x - radius), world->ToPixels(c.y - radius), world->ToPixels(c.x + radius),
                    world->ToPixels(c.y + radius), true);
}

// The axis is ignored, so a circle's rotation does not show.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float radius, const b2Vec2&, const b2Color& colour) {
    GR_Draw_SetColour(PhysicsDebug_Colour(colour));
    GR_Draw_Ellipse(world->ToPixels(c.x - radius), world->ToPixels(c.y - radius), world->ToPixels(c.x + radius),
                    world->ToPixels(c.y + radius), false);
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours, int32 count) {
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2& c = centres[i];
        // Masks off the top byte, leaving the three colour channels.
        GR_Draw_SetColour(colours[i] & 0xFFFFFFu);
        GR_Draw_Ellipse(world->ToPixels(c.x - radius), world->ToPixels(c.y - radius), world->ToPixels(c.x + radius),
                        world->ToPixels(c.y + radius), true);
    }
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
    GR_Draw_SetColour(PhysicsDebug_Colour(colour));
    GR_Draw_Line(world->ToPixels(p1.x), world->ToPixels(p1.y), world->ToPixels(p2.x), world->ToPixels(p2.y));
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& t) {
    // The axis is lengthened in physics units before conversion, so its size on screen follows the
    // world's scale.
    const b2Vec2 x = t.p + kAxisLength * t.q.GetXAxis();
    const b2Vec2 y = t.p + kAxisLength * t.q.GetYAxis();
    GR_Draw_SetColour(kColourRed);
    GR_Draw_Line(world->ToPixels(t.p.x), world->ToPixels(t.p.y), world->ToPixels(x.x), world->ToPixels(x.y));
    GR_Draw_SetColour(kColourBlue);
    GR_Draw_Line(world->ToPixels(t.p.x), world->ToPixels(t.p.y), world->ToPixels(y.x), world->ToPixels(y.y));
}

void CPhysicsWorld::DrawDebug(uint32_t flags) {
    debugRender->SetFlags(PhysicsDebug_LibraryFlags(flags));
    world->DebugDraw();
    // Clearing the flags limits them to this one pass; with none set, Box2D's pass draws nothing.
    debugRender->SetFlags(0);
}

// Without a body there is nothing to draw. The factor converts physics units to pixels.
void CPhysicsObject::DrawDebug(float factor) const {
    if (!body) return;
    const b2Transform& t = body->GetTransform();
    const b2Vec2 origin = body->GetPosition();
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const float r = shape->m_radius;
            GR_Draw_Ellipse((origin.x - r) * factor, (origin.y - r) * factor, (origin.x + r) * factor,
                            (origin.y + r) * factor, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            for (int32 i = 0; i < polygon->m_count; ++i) {
                // Polygon vertices are stored relative to the body, so the transform must rotate
                // and move them before scaling. Shapes other than circles and polygons are passed
                // over.
                const b2Vec2 a = b2Mul(t, polygon->m_vertices[i]);
                const b2Vec2 b = b2Mul(t, polygon->m_vertices[(i + 1) % polygon->m_count]);
                GR_Draw_Line(a.x * factor, a.y * factor, b.x * factor, b.y * factor);
            }
        }
    }
    // Box2D lists a joint under both of its bodies, so drawing both objects draws the joint twice.
    for (const b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        b2Joint* j = edge->joint;
        const b2Vec2 a = j->GetAnchorA(), b = j->GetAnchorB();
        switch (j->GetType()) {
            case e_revoluteJoint: {
                const float x = a.x * factor, y = a.y * factor;
                // The offsets are added after scaling, so the cross keeps its size at any factor.
                // An anchor at pixel (100, 50) gives lines from (98, 48) to (102, 52) and from
                // (98, 52) to (102, 48).
                GR_Draw_Line(x - 2, y - 2, x + 2, y + 2);
                GR_Draw_Line(x - 2, y + 2, x + 2, y - 2);
                break;
            }
            case e_prismaticJoint: GR_Draw_Line(a.x * factor, a.y * factor, origin.x * factor, origin.y * factor); break;
            case e_distanceJoint: GR_Draw_Line(a.x * factor, a.y * factor, b.x * factor, b.y * factor); break;
            case e_pulleyJoint: {
                const auto* p = static_cast<const b2PulleyJoint*>(j);
                // This body may be either end of the pulley, so its own side picks the anchor and
                // the ground anchor for the rope. The line between the two ground anchors is the
                // same from both sides.
                const bool isA = j->GetBodyA() == body;
                const b2Vec2 mine = isA ? a : b;
                const b2Vec2 ground = isA ? p->GetGroundAnchorA() : p->GetGroundAnchorB();
                GR_Draw_Line(mine.x * factor, mine.y * factor, ground.x * factor, ground.y * factor);
                const b2Vec2 ga = p->GetGroundAnchorA(), gb = p->GetGroundAnchorB();
                GR_Draw_Line(ga.x * factor, ga.y * factor, gb.x * factor, gb.y * factor);
                break;
            }
            default: break;
        }
    }
}
