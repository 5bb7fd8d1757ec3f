// bench/physics_scene.cpp: our side of physics_peer_bench: 2,000 boxes falling into a pile on a ground for
// 600 steps of 1/60 s, the same scene as bench/peer/physics/main.lua. "ours" runs a room's world (bodies
// bound to instances, the frame step with instance synchronisation and the contact stack); "box2d" the same
// bodies in a plain library world. A second and third argument set the velocity and position iterations
// (default 10 and 10, a room world's; a room world takes one number for both). Main-thread CPU around the
// steps; prints one line "ms_per_step <value>".
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <box2d/box2d.h>

#include "physics/physics_fixture.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "room/room_table.h"
#include "world/instance.h"

namespace {

constexpr int kRows = 40, kColumns = 50, kSteps = 600;
constexpr float kScale = 0.1f;  // ten pixels to the metre

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

float BoxX(int row, int col) { return -15.0f + float(col) * 0.6f + float(row % 2) * 0.1f; }
float BoxY(int row) { return 38.0f - float(row) * 0.6f; }

double Ours(int32_t iterations) {
    Physics_InstallHooks();
    auto* room = new CRoom();
    room->speed = 60;
    room->physics = new CPhysicsWorld(kScale, 60);
    room->physics->iterations = iterations;
    Runner_SetCurrentRoom(room);
    // One positive collision group: every fixture meets every other, as in the peer's scene.
    CPhysicsFixture* ground = PhysicsFixture_Create();
    ground->SetBoxShape(40.0f, 1.0f);
    ground->def.filter.groupIndex = 1;
    CInstance* floor = room->CreateInstance(0.0f, 40.0f / kScale, 0);
    room->physics->BindFixture(ground, floor, 0, 0);
    CPhysicsFixture* box = PhysicsFixture_Create();
    box->SetBoxShape(0.25f, 0.25f);
    box->def.density = 1.0f;
    box->def.filter.groupIndex = 1;
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            CInstance* instance = room->CreateInstance(BoxX(row, col) / kScale, BoxY(row) / kScale, 0);
            room->physics->BindFixture(box, instance, 0, 0);
        }
    }
    const double start = ThreadSeconds();
    for (int i = 0; i < kSteps; ++i) PhysicsWorld_Update(room, 60, false);
    return ThreadSeconds() - start;
}

double LibraryAlone(int32_t velocityIterations, int32_t positionIterations) {
    b2World world(b2Vec2(0.0f, 10.0f));
    b2BodyDef def;
    def.position.Set(0.0f, 40.0f);
    b2PolygonShape shape;
    shape.SetAsBox(40.0f, 1.0f);
    world.CreateBody(&def)->CreateFixture(&shape, 0.0f);
    shape.SetAsBox(0.25f, 0.25f);
    def.type = b2_dynamicBody;
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            def.position.Set(BoxX(row, col), BoxY(row));
            b2FixtureDef f;
            f.shape = &shape;
            f.density = 1.0f;
            f.friction = 0.2f;
            world.CreateBody(&def)->CreateFixture(&f);
        }
    }
    const double start = ThreadSeconds();
    for (int i = 0; i < kSteps; ++i) {
        world.Step(1.0f / 60.0f, velocityIterations, positionIterations);
        world.ClearForces();
    }
    return ThreadSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    const bool alone = argc > 1 && std::strcmp(argv[1], "box2d") == 0;
    const int32_t velocity = argc > 2 ? std::atoi(argv[2]) : 10;
    const int32_t position = argc > 3 ? std::atoi(argv[3]) : velocity;
    const double seconds = alone ? LibraryAlone(velocity, position) : Ours(velocity);
    std::printf("ms_per_step %.4f\n", seconds * 1000.0 / kSteps);
    std::fflush(stdout);
    // The process ends here: the scene is left to the system.
    std::_Exit(0);
}
