// physics/physics_debug_render.h: CPhysicsDebugRender, the library's debug drawing through the engine's 2D primitives in room pixels.
#pragma once

#include <cstdint>

#include <box2d/b2_draw.h>

class CPhysicsWorld;

class CPhysicsDebugRender final : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : world(world) {}
    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& transform) override;
    void DrawPoint(const b2Vec2&, float, const b2Color&) override {}
    // An ellipse outline around each centre in its colour (red in the low byte; alpha not used).
    // Box2D's draw pass has no particles, so only the wrapper calls it.
    void DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours, int32 count);

private:
    CPhysicsWorld* world;
};

// Each channel × 256 truncated, low 8 bits; red in the low byte.
uint32_t PhysicsDebug_Colour(const b2Color& colour);
// Script flags of "physics_world_draw_debug" to the library's.
uint32_t PhysicsDebug_LibraryFlags(uint32_t scriptFlags);
