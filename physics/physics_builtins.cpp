// physics/physics_builtins.cpp: the physics family's one registration table and its world, fixture and body routines.
#include "physics/physics_builtins.h"

#include <cstdio>

#include <box2d/box2d.h>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/frame_timer.h"
#include "core/game_header.h"
#include "core/error_report.h"
#include "physics/physics_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "world/instance.h"
#include "world/instance_lookup.h"

namespace {

// Implements the physics built-ins for worlds, fixtures and bodies, and lists them with the joint
// and particle ones in a single registration table. A routine first fetches what it needs, mostly
// through the OrReport helpers, which report a text and return null, and it stops there when
// something is missing. A fixture is created, configured by id and then bound to instances; the
// body routines work on the calling instance's physicsBody. Positions and shape sizes are
// multiplied by the world's scale on the way in, which is why those routines need a world as well.
// Macros generate the routines that differ in one statement.
constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoFixture = "The physics fixture does not exist";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoBindWorld = "Cannot bind a fixture if no physics world exists for the current room";
// Reported for every point that AddPoint refuses, so one text has to cover shape, order and count.
// Eight is Box2D's usual limit for polygon vertices.
constexpr const char* kBadPoint =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

// Callers do not rely on this to end the routine: each one returns, or skips its work, by itself
// after reporting.
void Report(const char* text) { Error_BuildReport(text, 0); }

// Checks no argument count. Each routine here uses only indexes below the count in its table row,
// so a routine that starts reading one more argument needs its row raised too.
float F(const RValue* args, int i) { return Argument_GetFloat(args, i); }

// Reports on its own, so a caller only tests for null; a second report there would double the
// message.
CPhysicsWorld* WorldOrReport() {
    CPhysicsWorld* world = PhysicsWorld_Current();
    if (!world) Report(kNoWorld);
    return world;
}

// The world check of the rows that need a room first (N), then its world (R).
CPhysicsWorld* RoomWorldOrReport() {
    // Tested first so that a missing room gets its own text, and only that one, instead of the
    // text for a missing world.
    if (!CurrentRoom) {
        Report(kNoRoom);
        return nullptr;
    }
    return WorldOrReport();
}

// Relies on the fixture id being argument 0, so a routine that uses this helper must keep the id
// first.
CPhysicsFixture* FixtureOrReport(const RValue* args) {
    CPhysicsFixture* fixture = PhysicsFixture_Find(Argument_GetInt32(args, 0));
    if (!fixture) Report(kNoFixture);
    return fixture;
}

// A null self and an instance without a body give the same report. A non-null result therefore
// also proves that self is not null, which F_PhysicsTestOverlap depends on.
CPhysicsObject* BodyOrReport(CInstance* self) {
    CPhysicsObject* object = self ? self->physicsBody : nullptr;
    if (!object) Report(kNoBody);
    return object;
}

// Reads CurrentRoom without a check when LayerMode is off, so callers must have made sure that
// there is a room. With LayerMode on, the speed comes from the game clock's whole frames per
// second instead of the room.
int32_t WorldUpdateSpeedNow() {
    return LayerMode ? FrameTimer_WholeFPS(GameClock) : CurrentRoom->speed;
}

// ---- World ----------------------------------------------------------------------------------------

PHYSICS_ROUTINE(F_PhysicsWorldCreate) {
    if (!CurrentRoom) {
        Report(kNoRoom);
        return;
    }
    // A second call for the same room keeps the existing world and changes only its scale and
    // update speed. Replacing it would lose the bodies, gravity and iterations already set.
    // Coordinates converted earlier are not converted again here; the new scale counts for later
    // calls.
    if (CPhysicsWorld* world = CurrentRoom->physics) {
        world->scale = F(args, 0);
        world->updateSpeed = WorldUpdateSpeedNow();
        return;
    }
    // The scale is world units per room unit: with 0.1, a length of 32 becomes 3.2 in the shape
    // and position routines below.
    CurrentRoom->physics = new CPhysicsWorld(F(args, 0), WorldUpdateSpeedNow());
}
PHYSICS_ROUTINE(F_PhysicsWorldGravity) {
    // Gravity is handed over as given; unlike the shape lengths, it is not multiplied by the scale
    // here.
    if (CPhysicsWorld* world = RoomWorldOrReport()) world->SetGravity(F(args, 0), F(args, 1));
}
PHYSICS_ROUTINE(F_PhysicsWorldUpdateSpeed) {
    // Replaces the speed chosen at creation. Calling physics_world_create again for this room
    // overwrites it, so this call has to come after that one.
    if (CPhysicsWorld* world = RoomWorldOrReport()) world->updateSpeed = Argument_GetInt32(args, 0);
}
PHYSICS_ROUTINE(F_PhysicsWorldUpdateIterations) {
    // Survives a repeated physics_world_create, which leaves iterations alone.
    if (CPhysicsWorld* world = RoomWorldOrReport()) world->iterations = Argument_GetInt32(args, 0);
}
PHYSICS_ROUTINE(F_PhysicsWorldDrawDebug) {
    // Asks for the world directly, so this routine never gives the separate text for a missing
    // room.
    if (CPhysicsWorld* world = WorldOrReport()) world->DrawDebug(Argument_GetUInt32(args, 0));
}
PHYSICS_ROUTINE(F_PhysicsPauseEnable) {
    CPhysicsWorld* world = PhysicsWorld_Current();
    if (!world) {
        // This text names the built-in, so the lookup is done by hand; WorldOrReport would give
        // the general one.
        Report("physics_pause_enable() The current room does not have a physics world representation");
        return;
    }
    world->paused = Argument_GetBool(args, 0);
}

// ---- Fixtures -------------------------------------------------------------------------------------

PHYSICS_ROUTINE(F_PhysicsFixtureCreate) { RValue_AssignReal(result, PhysicsFixture_Create()->id); }

// Makes a routine that finds the fixture from argument 0 and runs one statement on it; with no
// such fixture it reports and changes nothing. The statement can use fixture and args by name.
// Commas in it must stand inside parentheses, as in F(args, 1), or the preprocessor takes them for
// further macro arguments. No world is fetched because none of these values is a length.
#define FIXTURE_SETTER(name, statement)                           \
    PHYSICS_ROUTINE(name) {                                       \
        if (CPhysicsFixture* fixture = FixtureOrReport(args)) { statement; } \
    }
// Kinematic takes no value: the row can turn it on but not off. Of the rows below, density,
// restitution, friction, group and sensor go into the fixture's definition, while
// physics_set_friction and its kin work on a body instead. The collision group is narrowed to 16
// bits, so 40000 would become -25536; in Box2D the sign matters, as two fixtures sharing a
// negative group never collide and two sharing a positive one always do.
FIXTURE_SETTER(F_PhysicsFixtureSetKinematic, fixture->kinematic = true)
FIXTURE_SETTER(F_PhysicsFixtureSetAwake, fixture->awake = Argument_GetBool(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetDensity, fixture->def.density = F(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetRestitution, fixture->def.restitution = F(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetFriction, fixture->def.friction = F(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetCollisionGroup, fixture->def.filter.groupIndex = int16_t(Argument_GetInt32(args, 1)))
FIXTURE_SETTER(F_PhysicsFixtureSetSensor, fixture->def.isSensor = Argument_GetBool(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetLinearDamping, fixture->linearDamping = F(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetAngularDamping, fixture->angularDamping = F(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetPolygonShape, fixture->SetPolygonShape())
FIXTURE_SETTER(F_PhysicsFixtureSetChainShape, fixture->SetChainShape(Argument_GetBool(args, 1)))
#undef FIXTURE_SETTER

// The rows that convert lengths: the fixture, then the world.
#define FIXTURE_SHAPE(name, statement)                             \
    PHYSICS_ROUTINE(name) {                                        \
        CPhysicsFixture* fixture = FixtureOrReport(args);          \
        if (!fixture) return;                                      \
        CPhysicsWorld* world = WorldOrReport();                    \
        if (!world) return;                                        \
        const float s = world->scale;                              \
        statement;                                                 \
    }
FIXTURE_SHAPE(F_PhysicsFixtureSetCircleShape, fixture->SetCircleShape(F(args, 1) * s))
FIXTURE_SHAPE(F_PhysicsFixtureSetBoxShape, fixture->SetBoxShape(F(args, 1) * s, F(args, 2) * s))
FIXTURE_SHAPE(F_PhysicsFixtureSetEdgeShape,
              fixture->SetEdgeShape(F(args, 1) * s, F(args, 2) * s, F(args, 3) * s, F(args, 4) * s))
FIXTURE_SHAPE(F_PhysicsFixtureAddPoint, if (!fixture->AddPoint(F(args, 1) * s, F(args, 2) * s)) Report(kBadPoint))
#undef FIXTURE_SHAPE

void Bind(RValue* result, CInstance* self, CInstance* other, const RValue* args, float offsetX, float offsetY) {
    // Set before the checks so that every early return leaves -1 as the answer.
    RValue_AssignReal(result, -1.0);
    CPhysicsFixture* fixture = FixtureOrReport(args);
    if (!fixture) return;
    // Looked up directly instead of through WorldOrReport, because binding without a world has its
    // own text.
    CPhysicsWorld* world = PhysicsWorld_Current();
    if (!world) {
        Report(kNoBindWorld);
        return;
    }
    // Stays -1 when no live instance matches. With several matches the fixture is bound to each,
    // but only the last index is returned: if three binds gave 4, 5 and 6, the script gets 6.
    int32_t index = -1;
    InstanceIterator it;
    for (it.Begin(Argument_GetInt32(args, 1), self, other); CInstance* instance = it.Current(); it.Next()) {
        // Instances waiting to be destroyed or deactivated get no fixture. The loop's it.Next()
        // still runs after continue, so skipping one cannot stall the walk.
        if (instance->markedDestroyed || instance->deactivated) continue;
        index = world->BindFixture(fixture, instance, offsetX, offsetY);
    }
    RValue_AssignReal(result, index);
}
// The plain form is the extended one with a zero offset, so both share the same checks and the
// same return value.
PHYSICS_ROUTINE(F_PhysicsFixtureBind) { Bind(result, self, other, args, 0.0f, 0.0f); }
// The offsets are passed on without the scale; multiplying them here would need the world, which
// Bind fetches only later.
PHYSICS_ROUTINE(F_PhysicsFixtureBindExt) { Bind(result, self, other, args, F(args, 2), F(args, 3)); }
// Passes the id straight on, so this routine raises no report of its own for an id that has no
// fixture.
PHYSICS_ROUTINE(F_PhysicsFixtureDelete) { PhysicsFixture_Delete(Argument_GetInt32(args, 0)); }

// ---- The calling instance's body -------------------------------------------------------------------

// Body rows that convert lengths: the body (I), then the world (R).
#define BODY_IN_WORLD(name, statement)                  \
    PHYSICS_ROUTINE(name) {                             \
        CPhysicsObject* body = BodyOrReport(self);      \
        if (!body) return;                              \
        CPhysicsWorld* world = WorldOrReport();         \
        if (!world) return;                             \
        const float s = world->scale;                   \
        statement;                                      \
    }
// In the force and impulse rows, arguments 0 and 1 are a point and get scaled, while 2 and 3 are
// the vector and do not: at scale 0.1, the point (320, 200) becomes (32, 20). The angular impulse
// has no length in it; its (void)s only quiets the unused variable, though the routine still
// demands a world. For the mass properties only the middle two arguments are scaled, and the first
// and last pass unchanged.
BODY_IN_WORLD(F_PhysicsApplyForce, body->ApplyForce(F(args, 0) * s, F(args, 1) * s, F(args, 2), F(args, 3)))
BODY_IN_WORLD(F_PhysicsApplyImpulse, body->ApplyImpulse(F(args, 0) * s, F(args, 1) * s, F(args, 2), F(args, 3)))
BODY_IN_WORLD(F_PhysicsApplyAngularImpulse, (void)s; body->ApplyAngularImpulse(F(args, 0)))
BODY_IN_WORLD(F_PhysicsApplyLocalForce, body->ApplyLocalForce(F(args, 0) * s, F(args, 1) * s, F(args, 2), F(args, 3)))
BODY_IN_WORLD(F_PhysicsApplyLocalImpulse,
              body->ApplyLocalImpulse(F(args, 0) * s, F(args, 1) * s, F(args, 2), F(args, 3)))
BODY_IN_WORLD(F_PhysicsMassProperties, body->SetMassData(F(args, 0), F(args, 1) * s, F(args, 2) * s, F(args, 3)))
#undef BODY_IN_WORLD

PHYSICS_ROUTINE(F_PhysicsApplyTorque) {
    // Torque takes no point, so no scale is needed, and the call asks only for a body, not for a
    // world.
    if (CPhysicsObject* body = BodyOrReport(self)) body->ApplyTorque(F(args, 0));
}
PHYSICS_ROUTINE(F_PhysicsDrawDebug) {
    CPhysicsWorld* world = WorldOrReport();
    // The inverse scale turns world units back into room units for drawing: 0.1 gives a factor of
    // 10. A missing world is reported, but an instance without a body just draws nothing.
    if (world && self && self->physicsBody) self->physicsBody->DrawDebug(1.0f / world->scale);
}
PHYSICS_ROUTINE(F_PhysicsTestOverlap) {
    // The answer is 0 until a hit is found, so failed checks also read as no overlap.
    RValue_AssignReal(result, 0.0);
    // Besides requiring a body, this rules out a null self before self->id is read below.
    if (!BodyOrReport(self)) return;
    CPhysicsWorld* world = WorldOrReport();
    if (!world) return;
    // The position to test comes in room units and has to be in the world's units, like the bodies
    // it is compared with.
    const float x = F(args, 0) * world->scale, y = F(args, 1) * world->scale;
    // Degrees to radians with the sign kept: 90 becomes about 1.571.
    const float angle = F(args, 2) * kPhysicsPi / 180.0f;
    int32_t target = Argument_GetInt32(args, 3);
    // A target of -1 is swapped for the caller's own id before the iterator sees it.
    if (target == -1) target = self->id;
    InstanceIterator it;
    for (it.Begin(target, self, other); CInstance* instance = it.Current(); it.Next()) {
        if (instance->markedDestroyed || instance->deactivated) continue;
        if (world->TestOverlap(self, instance, x, y, angle)) {
            RValue_AssignReal(result, 1.0);
            // One hit settles the answer, so the remaining instances are not tested.
            return;
        }
    }
}
PHYSICS_ROUTINE(F_PhysicsRemoveFixture) {
    // Remains -1 when there is no world or when no matching live instance has a body, which a
    // script can tell apart from 0, a removal that failed.
    RValue_AssignReal(result, -1.0);
    if (!PhysicsWorld_Current()) {
        Report(kNoBindWorld);
        return;
    }
    // Read once and tried on every matching instance, so with several matches the same index is
    // removed from each body that has it.
    const int32_t index = Argument_GetInt32(args, 1);
    InstanceIterator it;
    for (it.Begin(Argument_GetInt32(args, 0), self, other); CInstance* instance = it.Current(); it.Next()) {
        // An instance without a body is passed over with no report and leaves the result as it
        // was.
        if (instance->markedDestroyed || instance->deactivated || !instance->physicsBody) continue;
        // Each instance overwrites the result, so the script learns only how the last one went: a
        // success followed by a failure returns 0.
        RValue_AssignReal(result, instance->physicsBody->RemoveFixture(index) ? 1.0 : 0.0);
    }
}

// Presets -1, so a caller without a body gets that after the report. Argument 0 goes to the body's
// method as an index, not through the fixture lookup that the physics_fixture rows use. The
// setters further down have the same shape but answer 0 whether or not a body was found, so their
// result says nothing about success.
#define BODY_GETTER(name, method)                                                      \
    PHYSICS_ROUTINE(name) {                                                            \
        RValue_AssignReal(result, -1.0);                                               \
        if (CPhysicsObject* body = BodyOrReport(self))                                 \
            RValue_AssignReal(result, body->method(Argument_GetInt32(args, 0)));       \
    }
BODY_GETTER(F_PhysicsGetFriction, GetFriction)
BODY_GETTER(F_PhysicsGetDensity, GetDensity)
BODY_GETTER(F_PhysicsGetRestitution, GetRestitution)
#undef BODY_GETTER

#define BODY_SETTER(name, method)                                                      \
    PHYSICS_ROUTINE(name) {                                                            \
        RValue_AssignReal(result, 0.0);                                                \
        if (CPhysicsObject* body = BodyOrReport(self))                                 \
            body->method(Argument_GetInt32(args, 0), F(args, 1));                      \
    }
BODY_SETTER(F_PhysicsSetFriction, SetFriction)
BODY_SETTER(F_PhysicsSetDensity, SetDensity)
BODY_SETTER(F_PhysicsSetRestitution, SetRestitution)
#undef BODY_SETTER

#define P(name, routine, argc, flag) {name, routine, argc, flag, When::Always}
constexpr BuiltinRow kPhysicsBuiltins[] = {
    P("physics_world_create", F_PhysicsWorldCreate, 1, 1),
    P("physics_world_gravity", F_PhysicsWorldGravity, 2, 1),
    P("physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1, 1),
    P("physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1, 1),
    P("physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1, 1),
    P("physics_pause_enable", F_PhysicsPauseEnable, 1, 1),

    P("physics_fixture_create", F_PhysicsFixtureCreate, 0, 1),
    P("physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1, 1),
    P("physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2, 1),
    P("physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2, 1),
    P("physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2, 1),
    P("physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2, 1),
    P("physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2, 1),
    P("physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2, 1),
    P("physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2, 1),
    P("physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2, 1),
    P("physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2, 1),
    P("physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3, 1),
    P("physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5, 1),
    P("physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1, 1),
    P("physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2, 1),
    P("physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3, 1),
    P("physics_fixture_bind", F_PhysicsFixtureBind, 2, 1),
    P("physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4, 1),
    P("physics_fixture_delete", F_PhysicsFixtureDelete, 1, 1),

    P("physics_apply_force", F_PhysicsApplyForce, 4, 1),
    P("physics_apply_impulse", F_PhysicsApplyImpulse, 4, 1),
    P("physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1, 1),
    P("physics_apply_local_force", F_PhysicsApplyLocalForce, 4, 1),
    P("physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4, 1),
    P("physics_apply_torque", F_PhysicsApplyTorque, 1, 1),
    P("physics_mass_properties", F_PhysicsMassProperties, 4, 1),
    P("physics_draw_debug", F_PhysicsDrawDebug, 0, 1),
    P("physics_test_overlap", F_PhysicsTestOverlap, 4, 1),
    P("physics_remove_fixture", F_PhysicsRemoveFixture, 2, 1),
    P("physics_get_friction", F_PhysicsGetFriction, 1, 1),
    P("physics_get_density", F_PhysicsGetDensity, 1, 1),
    P("physics_get_restitution", F_PhysicsGetRestitution, 1, 1),
    P("physics_set_friction", F_PhysicsSetFriction, 2, 1),
    P("physics_set_density", F_PhysicsSetDensity, 2, 1),
    P("physics_set_restitution", F_PhysicsSetRestitution, 2, 1),

    P("physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7, 1),
    P("physics_joint_rope_create", F_PhysicsJointRopeCreate, 8, 1),
    P("physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11, 1),
    P("physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13, 1),
    P("physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12, 1),
    P("physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12, 1),
    P("physics_joint_gear_create", F_PhysicsJointGearCreate, 5, 1),
    P("physics_joint_weld_create", F_PhysicsJointWeldCreate, 8, 1),
    P("physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7, 0),
    P("physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2, 1),
    P("physics_joint_get_value", F_PhysicsJointGetValue, 2, 1),
    P("physics_joint_set_value", F_PhysicsJointSetValue, 3, 1),
    P("physics_joint_delete", F_PhysicsJointDelete, 1, 1),

    P("physics_particle_create", F_PhysicsParticleCreate, 8, 1),
    P("physics_particle_delete", F_PhysicsParticleDelete, 1, 1),
    P("physics_particle_delete_region_circle", F_PhysicsParticleDeleteRegionCircle, 3, 0),
    P("physics_particle_delete_region_box", F_PhysicsParticleDeleteRegionBox, 4, 0),
    P("physics_particle_delete_region_poly", F_PhysicsParticleDeleteRegionPoly, 1, 0),
    P("physics_particle_set_flags", F_PhysicsParticleSetFlags, 2, 0),
    P("physics_particle_set_category_flags", F_PhysicsParticleSetCategoryFlags, 2, 0),
    P("physics_particle_draw", F_PhysicsParticleDraw, 4, 1),
    P("physics_particle_draw_ext", F_PhysicsParticleDrawExt, 9, 1),
    P("physics_particle_count", F_PhysicsParticleCount, 0, 1),
    P("physics_particle_get_data", F_PhysicsParticleGetData, 2, 1),
    P("physics_particle_get_data_particle", F_PhysicsParticleGetDataParticle, 3, 1),
    P("physics_particle_group_begin", F_PhysicsParticleGroupBegin, 12, 1),
    P("physics_particle_group_circle", F_PhysicsParticleGroupCircle, 2, 1),
    P("physics_particle_group_box", F_PhysicsParticleGroupBox, 3, 1),
    P("physics_particle_group_polygon", F_PhysicsParticleGroupPolygon, 1, 1),
    P("physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3, 1),
    P("physics_particle_group_end", F_PhysicsParticleGroupEnd, 0, 1),
    P("physics_particle_group_join", F_PhysicsParticleGroupJoin, 2, 1),
    P("physics_particle_group_delete", F_PhysicsParticleGroupDelete, 1, 1),
    P("physics_particle_group_count", F_PhysicsParticleGroupCount, 1, 1),
    P("physics_particle_group_get_data", F_PhysicsParticleGroupGetData, 3, 1),
    P("physics_particle_group_get_mass", F_PhysicsParticleGroupGetMass, 1, 0),
    P("physics_particle_group_get_inertia", F_PhysicsParticleGroupGetInertia, 1, 0),
    P("physics_particle_group_get_centre_x", F_PhysicsParticleGroupGetCentreX, 1, 0),
    P("physics_particle_group_get_centre_y", F_PhysicsParticleGroupGetCentreY, 1, 0),
    P("physics_particle_group_get_vel_x", F_PhysicsParticleGroupGetVelX, 1, 0),
    P("physics_particle_group_get_vel_y", F_PhysicsParticleGroupGetVelY, 1, 0),
    P("physics_particle_group_get_ang_vel", F_PhysicsParticleGroupGetAngVel, 1, 0),
    P("physics_particle_group_get_x", F_PhysicsParticleGroupGetX, 1, 0),
    P("physics_particle_group_get_y", F_PhysicsParticleGroupGetY, 1, 0),
    P("physics_particle_group_get_angle", F_PhysicsParticleGroupGetAngle, 1, 0),
    P("physics_particle_set_group_flags", F_PhysicsParticleSetGroupFlags, 2, 0),
    P("physics_particle_get_group_flags", F_PhysicsParticleGetGroupFlags, 1, 0),
    P("physics_particle_get_max_count", F_PhysicsParticleGetMaxCount, 0, 0),
    P("physics_particle_get_radius", F_PhysicsParticleGetRadius, 0, 0),
    P("physics_particle_get_density", F_PhysicsParticleGetDensity, 0, 0),
    P("physics_particle_get_damping", F_PhysicsParticleGetDamping, 0, 0),
    P("physics_particle_get_gravity_scale", F_PhysicsParticleGetGravityScale, 0, 0),
    P("physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1, 0),
    P("physics_particle_set_radius", F_PhysicsParticleSetRadius, 1, 0),
    P("physics_particle_set_density", F_PhysicsParticleSetDensity, 1, 0),
    P("physics_particle_set_damping", F_PhysicsParticleSetDamping, 1, 0),
    P("physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1, 0),
};
#undef P
// Adding or dropping a row without changing this number stops the build. The 98 are 6 world, 19
// fixture, 16 body, 13 joint and 44 particle rows.
static_assert(sizeof(kPhysicsBuiltins) / sizeof(kPhysicsBuiltins[0]) == 98, "the family has 98 built-ins");

}  // namespace

// Report and kNoWorld are local to this file; this wrapper lets other physics code raise the same
// text without repeating it.
void Physics_ReportNoWorld() { Report(kNoWorld); }

// Hands over the whole table in one call, so a new built-in needs its row and the count above, but
// no change here.
void RegisterPhysicsFunctions() { Builtin_RegisterTable(kPhysicsBuiltins); }
