// physics/physics_room.cpp: rooms' worlds and instances' bodies as rooms and instances ask for them (Physics_Hooks), and the body an object's physics settings describe.
#include <cmath>
#include <cstdio>

#include <box2d/box2d.h>

#include "core/error_report.h"
#include "core/game_header.h"
#include "physics/physics_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "world/instance.h"
#include "world/object_names.h"
#include "world/object_table.h"
#include "world/physics_hooks.h"

namespace {

// Gives rooms their physics worlds and instances the bodies their objects describe, called through
// the function pointers that Physics_InstallHooks sets. A body is made in two stages:
// DescribeObjectFixture turns the shape points into a scaled shape and an offset, then BuildBody
// adds the material and motion settings and hands the result to the world's BindFixture. The
// room's world must therefore exist before its bodies are built.
constexpr int32_t kShapeCircle = 0;
constexpr float kScaleTolerance = 0.0001f;

// Update speed of a world made from the game data: the room speed, or the header's game speed in
// version-2 data.
int32_t WorldUpdateSpeed(const CRoom* room) {
    return LayerMode ? int32_t(GameHeader.gameSpeed) : room->speed;
}

// Deleting the old world releases the bodies its instances still hold, so those have to be built
// again in the new one.
void CreateRoomWorld(CRoom* room) {
    delete room->physics;
    room->physics = new CPhysicsWorld(room->pixelsToMetres, WorldUpdateSpeed(room));
    room->physics->SetGravity(float(room->gravityX), float(room->gravityY));
}

// A source without a world leaves the room's own world as it was. Otherwise the new world takes
// over settings and gravity, not bodies, joints or particles.
void CopyRoomWorld(CRoom* room, const CRoom* source) {
    if (!source->physics) return;
    delete room->physics;
    room->physics = new CPhysicsWorld(*source->physics);
}

void DestroyRoomWorld(CRoom* room) {
    delete room->physics;
    room->physics = nullptr;
}

// The fixture an object's physics settings describe, in the instance's scales; false (reported)
// when the shape data cannot make one.
bool DescribeObjectFixture(const CObject* object, CInstance* instance, float scale, CPhysicsFixture* fixture,
                           float* offsetX, float* offsetY) {
    const char* name = Object_GetName(instance->object_index);
    const float* p = object->physicsPoints;
    const int32_t count = object->physicsPoints ? object->physicsPointCount : 0;
    *offsetX = *offsetY = 0.0f;
    if (object->physicsShape == kShapeCircle) {
        // Points are pairs of floats, so two are needed to reach p[2], the radius; p[0] and p[1]
        // are the circle's centre.
        if (count < 2) {
            char text[256];
            std::snprintf(text, sizeof text, "Corrupt shape data for %s\n", name);
            Error_BuildReport(text, 0);
            return false;
        }
        float xscale = instance->image_xscale;
        // A circle cannot be stretched into an ellipse, so unequal scales are reported and the
        // body is still made, at scale 1.
        if (std::fabs(instance->image_xscale - instance->image_yscale) >= kScaleTolerance) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "Image scale for physics object using circle collision should not vary across axes: %s\n", name);
            Error_BuildReport(text, 0);
            xscale = 1.0f;
        }
        // The radius is in metres but the offset stays in pixels: with p = {16, 8, 20}, image
        // scale 2 and world scale 0.1, the radius is 4 and the offset (-32, -16).
        fixture->SetCircleShape(p[2] * scale * xscale);
        *offsetX = -p[0] * xscale;
        *offsetY = -p[1] * xscale;
        return true;
    }
    fixture->SetPolygonShape();
    const bool mirrored = instance->image_xscale * instance->image_yscale < 0.0f;
    for (int32_t i = 0; i < count && i < b2_maxPolygonVertices; ++i) {
        // Mirroring on one axis reverses the winding, so the points are read backwards to restore
        // it: of four, 3, 2, 1, 0. Two negative scales amount to a half turn and need no reversal.
        const int32_t k = mirrored ? count - 1 - i : i;
        fixture->points.push_back(b2Vec2(p[2 * k] * scale * instance->image_xscale, p[2 * k + 1] * scale * instance->image_yscale));
    }
    return true;
}

void BuildBody(CInstance* instance, CRoom* room) {
    const CObject* object = instance->object;
    // An existing body is left alone, which is why RebuildBody releases it first.
    if (!object || !object->physicsEnabled || !room || !room->physics || instance->physicsBody) return;
    CPhysicsFixture fixture(0);
    float offsetX, offsetY;
    if (!DescribeObjectFixture(object, instance, room->physics->scale, &fixture, &offsetX, &offsetY)) return;
    // Density also decides the body type in BindFixture: above zero is dynamic, otherwise the
    // kinematic setting chooses between kinematic and static.
    fixture.def.density = object->physicsDensity;
    fixture.def.restitution = object->physicsRestitution;
    fixture.def.friction = object->physicsFriction;
    fixture.def.isSensor = object->physicsSensor;
    fixture.def.filter.groupIndex = int16_t(object->physicsGroup);
    fixture.linearDamping = object->physicsLinearDamping;
    fixture.angularDamping = object->physicsAngularDamping;
    fixture.awake = object->physicsAwake;
    fixture.kinematic = object->physicsKinematic;
    room->physics->BindFixture(&fixture, instance, offsetX, offsetY);
}

void RebuildBody(CInstance* instance) {
    PhysicsObject_Release(instance);
    BuildBody(instance, CurrentRoom);
}

}  // namespace

void Physics_InstallHooks() {
    Physics_Hooks.createRoomWorld = CreateRoomWorld;
    Physics_Hooks.copyRoomWorld = CopyRoomWorld;
    Physics_Hooks.destroyRoomWorld = DestroyRoomWorld;
    Physics_Hooks.buildBody = BuildBody;
    Physics_Hooks.rebuildBody = RebuildBody;
    Physics_Hooks.releaseBody = PhysicsObject_Release;
}
