// tests/room/particles/particles_test.cpp: the particle engine: seeded motion and colour against hand-computed
// values, the spawn rules, bursts, the systems' layer elements and depths, and the built-in and
// action families.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/builtin_registry.h"
#include "core/game_header.h"
#include "library/random.h"
#include "room/action_builtins.h"
#include "room/particles/effects.h"
#include "room/layers/layers.h"
#include "room/particles/particle_builtins.h"
#include "room/particles/particles.h"
#include "room/room.h"
#include "room/room_table.h"
#include "tests/core/builtin_call.h"

namespace {

// Starts each test with no systems or types and a fixed seed. The tests reach the engine through
// ids and read particles directly, because the order in the system's list is part of what they
// check.
class Particles : public ::testing::Test {
protected:
    void SetUp() override {
        Particle_ClearAll();
        Random_SetSeed(1234);
    }
    void TearDown() override {
        Particle_ClearAll();
        // Some tests switch layer mode on; left on, it would change how later tests create and
        // register systems.
        LayerMode = false;
    }

    // The system must exist and i must be below its count, as nothing is checked here. Read the
    // reference at once: a later step or spawn may move the particles.
    static const Particle& At(int32_t system, int32_t i) { return ParticleSystem_Get(system)->particles[i]; }
    // Updates this one system directly, whatever its automatic update flag says.
    static void Steps(int32_t system, int n) {
        for (int i = 0; i < n; ++i) ParticleSystem_Update(system);
    }
};

// The increments are applied before the move. Speed 1 growing by 0.5 moves 1.5, 2 and 2.5, so x
// goes from 10 to 16. Gravity 1 from rest moves 1, 2 and 3, so y goes from 20 to 26. Speed 1
// shrinking by 0.6 moves 0.4 once and is then held at 0, not turned backwards.
TEST_F(Particles, FixedRangesMoveAndRecolourAsComputedByHand) {
    struct Case {
        const char* what;
        float speed, speedIncrement, direction, gravity;
        int steps;
        float x, y;
    };
    // From (10, 20): y grows downwards on screen, direction 90 is up.
    const Case kCases[] = {
        {"speed 2 to the right", 2, 0, 0, 0, 3, 16, 20},
        {"speed 3 upwards", 3, 0, 90, 0, 2, 10, 14},
        {"speed 1 growing by 0.5 a step", 1, 0.5f, 0, 0, 3, 16, 20},
        {"at rest, falling by gravity 1 a step", 0, 0, 0, 1, 3, 10, 26},
        {"a negative increment stops at 0", 1, -0.6f, 0, 0, 3, 10.4f, 20},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const int32_t system = ParticleSystem_Create(-1, true);
        const int32_t type = ParticleType_Create();
        // Equal lower and upper bounds leave nothing to chance, so the expected positions do not
        // depend on the seed.
        ParticleType_SetSpeed(type, c.speed, c.speed, c.speedIncrement, 0);
        ParticleType_SetDirection(type, c.direction, c.direction, 0, 0);
        // Direction 270 points down the screen, so gravity makes y grow.
        ParticleType_SetGravity(type, c.gravity, 270);
        ParticleSystem_CreateParticles(system, 10, 20, type, 1);
        Steps(system, c.steps);
        ASSERT_EQ(ParticleSystem_Count(system), 1);
        EXPECT_NEAR(At(system, 0).x, c.x, 1e-4);
        EXPECT_NEAR(At(system, 0).y, c.y, 1e-4);
        EXPECT_EQ(At(system, 0).age, c.steps);
        ParticleSystem_Destroy(system);
        ParticleType_Destroy(type);
    }
}

// With a life of 4, each step is a quarter of the way. The two-colour type blends between its
// ends; the three-colour type reaches its middle colour at half the life and blends on either side
// of it.
TEST_F(Particles, ColoursAndAlphaFollowTheLife) {
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t two = ParticleType_Create(), three = ParticleType_Create();
    ParticleType_SetLife(two, 4, 4);
    ParticleType_SetLife(three, 4, 4);
    ParticleType_SetColour2(two, 0x0000FF, 0xFF0000);
    ParticleType_SetColour3(three, 0x0000FF, 0x00FF00, 0xFF0000);
    ParticleType_SetAlpha2(two, 1, 0);
    // Two alphas are stored as three points, the middle one halfway between: (1 + 0) / 2. One and
    // the same three-point curve can then serve both forms.
    EXPECT_FLOAT_EQ(ParticleType_Get(two)->alpha2, 0.5f);
    ParticleSystem_CreateParticles(system, 0, 0, two, 1);
    ParticleSystem_CreateParticles(system, 0, 0, three, 1);
    // Before the first step a particle has the start colour unmixed, here pure red.
    EXPECT_EQ(At(system, 0).colour, 0x0000FFu);
    Steps(system, 1);
    EXPECT_EQ(At(system, 0).colour, 0x4000BFu);  // a quarter: 63.75 and 191.25 rounded
    EXPECT_FLOAT_EQ(At(system, 0).alpha, 0.75f);
    Steps(system, 1);
    EXPECT_EQ(At(system, 0).colour, 0x800080u);   // halves round to even: 127.5 -> 128
    EXPECT_EQ(At(system, 1).colour, 0x00FF00u);   // the middle colour exactly at half the life
    EXPECT_FLOAT_EQ(At(system, 0).alpha, 0.5f);
    // Steps three and four. A particle is removed in the step in which its age equals its life, so
    // none is left to draw at age 4.
    Steps(system, 2);
    EXPECT_EQ(ParticleSystem_Count(system), 0);  // age 4 reaches the life
}

// The order in which a new particle draws its random numbers is part of the behaviour: an extra,
// missing or moved draw shifts all values after it, and seeded games would look different.
TEST_F(Particles, RandomRangesDrawFromTheSeededGeneratorInTheirOrder) {
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    ParticleType_SetSpeed(type, 1, 3, 0, 0);
    ParticleType_SetColourRGB(type, 0, 255, 10, 10, 0, 100);
    Random_SetSeed(99);
    // Speed, then red and blue (green's range is empty), then the wiggle phase.
    const float speed = 1.0f + float(Random_Real(1)) * 2.0f;
    // The scaled value is cut down to a whole number, not rounded: 0.999 * 255 = 254.7 gives 254.
    const uint32_t red = uint32_t(int32_t(float(Random_Real(1)) * 255.0f));
    const uint32_t blue = uint32_t(int32_t(float(Random_Real(1)) * 100.0f));
    const int32_t phase = Random_Int(100000);
    // Rewinds the generator, so that the spawn draws the same numbers as the prediction above.
    Random_SetSeed(99);
    ParticleSystem_CreateParticles(system, 5, 5, type, 1);
    Steps(system, 4);
    // The speed has no increment and the direction is left at its default, so four steps add four
    // times the speed to x.
    EXPECT_NEAR(At(system, 0).x, 5 + 4 * speed, 1e-4);
    // Red is the low byte, green the second and blue the third. Green is 10 because both its
    // bounds are 10.
    EXPECT_EQ(At(system, 0).colour, red | 10u << 8 | blue << 16);
    EXPECT_EQ(At(system, 0).phase, phase);

    // The same seed repeats a busy system exactly.
    auto run = [&] {
        // The seed is set and the particles are cleared before anything draws a number, so both
        // runs start from the same state.
        Random_SetSeed(7);
        ParticleSystem_ClearParticles(system);
        ParticleType_SetDirection(type, 0, 360, 1, 10);
        ParticleType_SetSize(type, 0.5f, 1, 0.01f, 0.2f);
        ParticleType_SetColourHSV(type, 0, 255, 100, 200, 50, 255);
        // The ranges above, the elliptic region and the bell-shaped distribution make the spawn
        // draw many numbers. The direction's wiggle and the size's are there so that moving
        // particles are covered as well.
        const int32_t emitter = ParticleEmitter_Create(system);
        ParticleEmitter_SetRegion(system, emitter, 0, 100, 0, 50, kEmitterEllipse, kEmitterGaussian);
        ParticleEmitter_SetStream(system, emitter, type, 5);
        Steps(system, 30);
        std::vector<float> seen;
        for (int32_t i = 0; i < ParticleSystem_Count(system); ++i)
            seen.insert(seen.end(), {At(system, i).x, At(system, i).y, float(At(system, i).colour), At(system, i).size});
        // Without this the second run would have two streaming emitters and collect ten particles
        // a step instead of five.
        ParticleEmitter_DestroyAll(system);
        return seen;
    };
    const std::vector<float> first = run();
    // Five particles a step for 30 steps, four values each. None has died, so the default life is
    // longer than the run.
    EXPECT_EQ(first.size(), 150u * 4u);
    EXPECT_EQ(run(), first);
}

// A count of n spawns n particles, and a count of -n spawns one with a chance of one in n. Two
// particles with life 0 leave 2 * 3 = 6 children. One particle spawning two a step has 1 + 3 * 2 =
// 7 after three steps.
TEST_F(Particles, SpawnRules) {
    struct Case {
        const char* what;
        int32_t life, stepNumber, deathNumber;
        bool stepsItself;
        int32_t start, steps, expected;
    };
    const Case kCases[] = {
        {"life 0 dies at the first step and leaves its death particles", 0, 0, 3, false, 2, 1, 6},
        {"two step particles a step", 10, 2, 0, false, 1, 3, 7},
        {"a type that steps itself spawns nothing", 10, 1, 0, true, 3, 2, 3},
        {"death number -4: about one in four", 1, 0, -4, false, 4000, 1, 1000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const int32_t system = ParticleSystem_Create(-1, true);
        const int32_t type = ParticleType_Create(), child = ParticleType_Create();
        ParticleType_SetLife(type, c.life, c.life);
        // Naming the type as its own step type is the refused case: three particles are still
        // three after two steps.
        ParticleType_SetStep(type, c.stepNumber, c.stepsItself ? type : child);
        ParticleType_SetDeath(type, c.deathNumber, child);
        ParticleSystem_CreateParticles(system, 0, 0, type, c.start);
        Steps(system, c.steps);
        // The random case may miss by a tenth: 1000 give or take 100 out of 4000 deaths.
        if (c.deathNumber < 0) EXPECT_NEAR(ParticleSystem_Count(system), c.expected, c.expected / 10);
        else EXPECT_EQ(ParticleSystem_Count(system), c.expected);
        ParticleSystem_Destroy(system);
        ParticleType_Destroy(type);
        ParticleType_Destroy(child);
    }
}

// The update keeps visiting particles appended while it runs. The parent dies at age 1, its child
// is visited in the same pass and dies too, and the grandchild gets its first step there: age 1,
// and x from 5 to 7.
TEST_F(Particles, ParticlesSpawnedInAPassAreAgedAndMovedInThatStep) {
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t parent = ParticleType_Create(), child = ParticleType_Create(), grandchild = ParticleType_Create();
    // A life-1 particle that dies into a life-1 particle, which dies into one that lives on.
    ParticleType_SetLife(parent, 1, 1);
    ParticleType_SetDeath(parent, 1, child);
    ParticleType_SetLife(child, 1, 1);
    ParticleType_SetDeath(child, 1, grandchild);
    ParticleType_SetLife(grandchild, 10, 10);
    ParticleType_SetSpeed(grandchild, 2, 2, 0, 0);
    ParticleSystem_CreateParticles(system, 5, 0, parent, 1);
    ParticleSystem_Update(system);
    ASSERT_EQ(ParticleSystem_Count(system), 1);
    EXPECT_EQ(At(system, 0).type, grandchild);
    EXPECT_EQ(At(system, 0).age, 1);
    EXPECT_EQ(At(system, 0).x, 7.0f);

    // Without the grandchild the chain ends in the same pass: nothing is left.
    ParticleType_SetDeath(child, 0, grandchild);
    ParticleSystem_ClearParticles(system);
    ParticleSystem_CreateParticles(system, 0, 0, parent, 3);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_Count(system), 0);
}

// As new particles are visited in the pass that made them, types that spawn each other would never
// let it end. A bound on generations stops long chains, and a bound on the system's size stops
// those that multiply.
TEST_F(Particles, SpawnsWithoutEndStopAfterTheirGenerationBound) {
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t a = ParticleType_Create(), b = ParticleType_Create(), c = ParticleType_Create();
    // Two types are needed because one that names itself as its step type spawns nothing. For the
    // death type of c, naming itself is allowed.
    ParticleType_SetStep(a, 1, b);
    ParticleType_SetStep(b, 1, a);
    // Life 1 with itself as death type: each dies and leaves one more, for ever.
    ParticleType_SetLife(c, 1, 1);
    ParticleType_SetDeath(c, 1, c);
    ParticleSystem_CreateParticles(system, 0, 0, a, 1);
    ParticleSystem_CreateParticles(system, 0, 0, c, 1);
    // Each a or b of a pass starts a chain of one particle a generation up to the bound, the last
    // generation waiting; of the c chain only the newest, unvisited one is left.
    int64_t chains = 1;
    // Each particle present at the start becomes itself, the visited generations and the waiting
    // one: kParticleSpawnGenerations + 2 in all. The waiting ones start chains in the next step,
    // so the number is multiplied each time. The 1 added below is the particle of c.
    for (int step = 1; step <= 3; ++step) {
        ParticleSystem_Update(system);
        chains *= kParticleSpawnGenerations + 2;
        EXPECT_EQ(ParticleSystem_Count(system), chains + 1) << step;
    }

    // Spawns that double every generation stop at the system's bound and still finish each pass.
    const int32_t d = ParticleType_Create(), e = ParticleType_Create();
    // Each visit adds two particles that are visited too, so the numbers grow too fast for the
    // generation bound alone.
    ParticleType_SetStep(d, 2, e);
    ParticleType_SetStep(e, 2, d);
    ParticleSystem_ClearParticles(system);
    ParticleSystem_CreateParticles(system, 0, 0, d, 1);
    ParticleSystem_Update(system);
    // The system holds at most 2097152 particles.
    EXPECT_EQ(ParticleSystem_Count(system), 1 << 21);
    // Starts with a full system: the spawns find no room, and the pass must still end with the
    // count unchanged.
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_Count(system), 1 << 21);
    ParticleSystem_Destroy(system);
}

// A particle carries its own life and speed and refers to its type by id. While the id is free it
// still ages but does not move; once the id is given out again, it follows the new type.
TEST_F(Particles, DestroyedTypesLeaveTheirParticlesAgingUntilANewTypeTakesThemOver) {
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    ParticleType_SetSpeed(type, 1, 1, 0, 0);
    ParticleType_SetLife(type, 3, 3);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    ParticleType_Destroy(type);
    Steps(system, 1);
    // The step went by without a move, although the particle has speed 1.
    EXPECT_EQ(At(system, 0).x, 0.0f);
    // The freed id is given out again, and that is what ties the old particle to the new type.
    EXPECT_EQ(ParticleType_Create(), type);
    ParticleType_SetSpeed(type, 2, 2, 0, 0);
    Steps(system, 1);
    EXPECT_EQ(At(system, 0).x, 1.0f);  // the new type's default speed 0 was not drawn: the particle keeps 1
    // The third step reaches the life of 3 drawn at creation, including the step spent without a
    // type.
    Steps(system, 1);
    EXPECT_EQ(ParticleSystem_Count(system), 0);

    // part_type_clear keeps the additive flag and the last three colour parameters.
    ParticleType_SetBlend(type, true);
    // Fills six colour slots with 1 to 6. The reset puts slot 0 back to white, while slots 3 and 5
    // still hold 4 and 6.
    ParticleType_SetColourRGB(type, 1, 2, 3, 4, 5, 6);
    ParticleType_Reset(type);
    const ParticleType& t = *ParticleType_Get(type);
    EXPECT_TRUE(t.additive);
    EXPECT_EQ(t.colour[0], 0xFFFFFFu);
    EXPECT_EQ(t.colour[3], 4u);
    EXPECT_EQ(t.colour[5], 6u);
    // The kind goes back to 0, so the parameters kept above do not select an RGB range.
    EXPECT_EQ(t.colourKind, 0);
}

// A script's burst count sizes the system only up to its bound; before, a failed growth was written through.
TEST_F(Particles, AHugeBurstStopsAtTheSystemsBound) {
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    const int32_t emitter = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, emitter, 0, 10, 0, 10, kEmitterRectangle, kEmitterLinear);
    // Far more than the 2097152 particles a system holds: the burst fills it up to the bound and
    // drops the rest.
    ParticleEmitter_Burst(system, emitter, type, 70000000);
    EXPECT_EQ(ParticleSystem_Count(system), 1 << 21);
    // With the system already full, even a small burst adds nothing.
    ParticleEmitter_Burst(system, emitter, type, 5);
    EXPECT_EQ(ParticleSystem_Count(system), 1 << 21);
    ParticleSystem_Destroy(system);
}

// Whatever the distribution, points must not leave the shape. The inverse Gaussian, which favours
// the outside, is tried on the ellipse and the line, where a mistake at the edge would show first.
TEST_F(Particles, BurstsStayInsideTheirShapes) {
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    const int32_t emitter = ParticleEmitter_Create(system);
    struct Case {
        int32_t shape, distribution;
    };
    for (const Case c : {Case{kEmitterEllipse, kEmitterLinear}, Case{kEmitterEllipse, kEmitterInvGaussian},
                         Case{kEmitterDiamond, kEmitterGaussian}, Case{kEmitterLine, kEmitterInvGaussian}}) {
        // The trace shows both values as one number, the shape in the tens and the distribution in
        // the units.
        SCOPED_TRACE(c.shape * 10 + c.distribution);
        ParticleSystem_ClearParticles(system);
        ParticleEmitter_SetRegion(system, emitter, 100, 300, 50, 150, c.shape, c.distribution);
        ParticleEmitter_Burst(system, emitter, type, 500);
        ASSERT_EQ(ParticleSystem_Count(system), 500);
        for (int32_t i = 0; i < 500; ++i) {
            // Scales the region, 200 by 100 from (100, 50), to the unit square, so that its centre
            // is (0.5, 0.5): the point (200, 100) becomes u = v = 0.5.
            const float u = (At(system, i).x - 100) / 200, v = (At(system, i).y - 50) / 100;
            if (c.shape == kEmitterEllipse) {
                // The ellipse becomes a circle of radius 0.5, so the squared distance is at most
                // 0.25; the extra 0.0001 allows for float rounding.
                EXPECT_LE((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f), 0.2501f);
            } else if (c.shape == kEmitterDiamond) {
                // In the unit square the diamond is where the two distances from the centre add up
                // to at most 0.5.
                EXPECT_LE(std::fabs(u - 0.5f) + std::fabs(v - 0.5f), 0.5001f);
            } else {
                // The line runs from the region's left top corner to its right bottom one, so u
                // and v agree.
                EXPECT_NEAR(u, v, 1e-4);
            }
        }
    }
    // Emitter and slot checks.
    EXPECT_FALSE(ParticleEmitter_Exists(system, 1));
    // Removes the emitter only: the 500 particles it made live on, as the count below shows.
    ParticleEmitter_Destroy(system, emitter);
    EXPECT_FALSE(ParticleEmitter_Exists(system, emitter));
    ParticleEmitter_Burst(system, emitter, type, 5);  // not in use: nothing
    EXPECT_EQ(ParticleSystem_Count(system), 500);
    // The lowest free slot is used again, so a script's old emitter id can come to name a new
    // emitter.
    EXPECT_EQ(ParticleEmitter_Create(system), emitter);
    // Ids that name nothing are refused quietly: no emitter for system -1, a count of 0 for system
    // 7, and no particles of type 77.
    EXPECT_EQ(ParticleEmitter_Create(-1), -1);
    EXPECT_EQ(ParticleSystem_Count(7), 0);
    ParticleSystem_CreateParticles(system, 0, 0, 77, 3);
    EXPECT_EQ(ParticleSystem_Count(system), 500);
}

// The legacy drawing loop walks the depths from the largest down: first the maximum, then the next
// smaller one, until kParticleNoDepth. System c at depth 50 is not drawn automatically, so the
// walk starts at 10.
TEST_F(Particles, LegacyDepthQueriesSeeOnlyAutomaticallyDrawnSystems) {
    const int32_t a = ParticleSystem_Create(-1, true), b = ParticleSystem_Create(-1, true), c = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(a, 10);
    ParticleSystem_SetDepth(b, -5);
    ParticleSystem_SetDepth(c, 50);
    ParticleSystem_SetAutoDraw(c, false);
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), 10.0f);
    EXPECT_EQ(ParticleSystem_GetNextDepth(10), -5.0f);
    EXPECT_EQ(ParticleSystem_GetNextDepth(-5), kParticleNoDepth);
    ParticleSystem_Destroy(b);
    EXPECT_EQ(ParticleSystem_Create(-1, true), b);  // the freed slot is reused
}

// In layer mode a system is drawn through an element on a layer. The second argument of
// ParticleSystem_Create decides what happens at room end: false and the system goes with the room,
// true and it survives without an element until the next room starts.
TEST_F(Particles, LayerModeGivesEachSystemAnElementAndTakesItAwayAtRoomEnd) {
    LayerMode = true;
    // The pools have to be ready before a layer or an element is made.
    Layers_InitPools();
    CRoom room;
    Runner_SetCurrentRoom(&room);
    CLayer* layer = Layer_Create(&room, 300, "fx");
    const int32_t onLayer = ParticleSystem_Create(layer->id, false);
    const int32_t kept = ParticleSystem_Create(-1, true);
    // No layer has this id, so no system is made.
    EXPECT_EQ(ParticleSystem_Create(layer->id + 100, false), -1);
    EXPECT_EQ(ParticleSystem_GetLayer(onLayer), layer->id);
    // A system created on a layer takes over the layer's depth.
    EXPECT_EQ(ParticleSystem_Get(onLayer)->depth, 300.0f);
    CLayer* holder = nullptr;
    const CLayerElement* e = Layer_GetElement(&room, ParticleSystem_Get(onLayer)->elementId, &holder);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(holder, layer);
    EXPECT_EQ(static_cast<const CLayerParticleSystemElement*>(e)->system, onLayer);

    // Setting a depth moves the element to a layer of that depth. The room has none at 40, so a
    // dynamic one is made for it.
    ParticleSystem_SetDepth(kept, 40);
    ASSERT_TRUE(Layer_GetElement(&room, ParticleSystem_Get(kept)->elementId, &holder));
    EXPECT_EQ(holder->depth, 40);
    EXPECT_TRUE(holder->dynamic);

    ParticleSystem_RoomEnd();
    EXPECT_FALSE(ParticleSystem_Exists(onLayer));
    ASSERT_TRUE(ParticleSystem_Exists(kept));
    // The element belonged to the room, so the surviving system must forget its id.
    EXPECT_EQ(ParticleSystem_Get(kept)->elementId, -1);
    EXPECT_EQ(Layer_FindByDepth(&room, 40, true), nullptr);  // its dynamic layer went with it
    // Gives the kept system a new element at its remembered depth of 40, which makes a dynamic
    // layer again.
    ParticleSystem_RoomStart();
    ASSERT_TRUE(Layer_GetElement(&room, ParticleSystem_Get(kept)->elementId, &holder));
    EXPECT_EQ(holder->depth, 40);
    // The systems go first, while the layers that hold their elements still exist, and the room
    // pointer last.
    Particle_ClearAll();
    Layers_Clear(&room);
    Runner_SetCurrentRoom(nullptr);
}

// Function ids follow the order of registration. The three layer functions come after
// part_type_colour, whose id is 28 either way, and before part_particles_create, which moves from
// 45 to 48.
TEST_F(Particles, TheFamilyRegistersInItsOrderWithTheLayerRowsOnlyInLayerMode) {
    for (const bool layered : {false, true}) {
        SCOPED_TRACE(layered);
        LayerMode = layered;
        // Empties the table, so that the ids of this round start at 0 again.
        Builtin_FreeAll();
        RegisterParticleFunctions();
        EXPECT_EQ(Builtin_Count(), layered ? 64 : 61);
        int id = -1;
        EXPECT_EQ(Builtin_ResolveName("part_system_create_layer", &id), layered);
        ASSERT_TRUE(Builtin_ResolveName("part_particles_create", &id));
        EXPECT_EQ(id, layered ? 48 : 45);
        ASSERT_TRUE(Builtin_ResolveName("part_type_colour", &id));
        EXPECT_EQ(id, 28);
    }
    using builtin_test::CallReal;
    using builtin_test::Real;
    const int32_t system = int32_t(CallReal("part_system_create"));
    const int32_t type = int32_t(CallReal("part_type_create"));
    // Three colours select colour kind 2. The American spelling is called here and the British one
    // was resolved above, so both are registered.
    builtin_test::Call("part_type_color", {Real(type), Real(1), Real(2), Real(3)});
    EXPECT_EQ(ParticleType_Get(type)->colourKind, 2);
    builtin_test::Call("part_type_alpha", {Real(type), Real(0.1), Real(0.2), Real(0.3)});
    EXPECT_FLOAT_EQ(ParticleType_Get(type)->alpha3, 0.3f);
    // The arguments are system, x, y, type, colour and number: three particles with the given
    // colour in place of the type's.
    builtin_test::Call("part_particles_create_colour", {Real(system), Real(1), Real(2), Real(type), Real(0xABCDEF), Real(3)});
    EXPECT_EQ(CallReal("part_particles_count", {Real(system)}), 3);
    EXPECT_EQ(At(system, 2).colour, 0xABCDEFu);
    // Updates by hand run whatever the automatic flag says.
    builtin_test::Call("part_system_automatic_update", {Real(system), Real(0)});
    // Passes over this system, as its flag is off, so the age stays 0 until the update by hand.
    ParticleSystem_UpdateAll();
    EXPECT_EQ(At(system, 0).age, 0);
    builtin_test::Call("part_system_update", {Real(system)});
    EXPECT_EQ(At(system, 0).age, 1);
    EXPECT_EQ(CallReal("part_emitter_exists", {Real(system), Real(0)}), 0);
    EXPECT_EQ(CallReal("part_system_exists", {Real(system + 1)}), 0);
    Builtin_FreeAll();
}

// The actions address types and emitters by small slot numbers, which ActionParticles maps to the
// engine's ids. Tests must therefore look the id up and not use the slot number itself.
TEST_F(Particles, ActionsKeepTheirOwnSystemAndSlots) {
    Builtin_FreeAll();
    RegisterActionFunctions();
    using builtin_test::Real;
    // Frees the result of each call, as none of them is looked at.
    auto call = [](const char* name, std::vector<RValue> args) {
        RValue r = builtin_test::Call(name, std::move(args));
        RValue_FreeIfNeeded(&r);
    };
    call("action_partsyst_create", {Real(-20)});
    const int32_t system = ActionParticles.system;
    ASSERT_TRUE(ParticleSystem_Exists(system));
    EXPECT_EQ(ParticleSystem_Get(system)->depth, -20.0f);
    call("action_parttype_create", {Real(3), Real(4), Real(-1), Real(0.5), Real(1), Real(0.1)});
    call("action_parttype_speed", {Real(3), Real(2), Real(2), Real(90), Real(90), Real(0.5)});
    const int32_t type = ActionParticles.types[3];
    ASSERT_TRUE(ParticleType_Exists(type));
    EXPECT_EQ(ParticleType_Get(type)->shape, 4);
    // The action takes the last value as friction, so it is stored with its sign changed: 0.5
    // slows the particle by 0.5 a step.
    EXPECT_EQ(ParticleType_Get(type)->speedIncrement, -0.5f);
    // Slots outside the tables are refused.
    call("action_parttype_life", {Real(16), Real(1), Real(2)});
    call("action_partemit_create", {Real(-1), Real(0), Real(0), Real(10), Real(0), Real(10)});
    for (int32_t e : ActionParticles.emitters) EXPECT_EQ(e, -1);

    call("action_partemit_burst", {Real(2), Real(3), Real(5)});  // no emitter yet: reported, nothing made
    EXPECT_EQ(ParticleSystem_Count(system), 0);
    call("action_partemit_create", {Real(2), Real(kEmitterRectangle), Real(0), Real(10), Real(0), Real(10)});
    call("action_partemit_burst", {Real(2), Real(3), Real(5)});
    EXPECT_EQ(ParticleSystem_Count(system), 5);
    // Two more particles a step: the five of the burst are still alive, so one update makes seven.
    call("action_partemit_stream", {Real(2), Real(3), Real(2)});
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_Count(system), 7);
    call("action_partsyst_destroy", {});
    EXPECT_FALSE(ParticleSystem_Exists(system));
    // The stored id is reset too, so later actions do not reach a system that takes over the freed
    // slot.
    EXPECT_EQ(ActionParticles.system, -1);
    Builtin_FreeAll();
}

// Effects share one system above and one below the instances, made when they are first needed. The
// tests fetch them by function after the effect, since their ids can change.
TEST_F(Particles, EffectsUseTheSharedSystemsAndTheirSpeedScale) {
    CRoom room;
    room.width = 200;
    room.height = 100;
    room.speed = 60;
    Runner_SetCurrentRoom(&room);
    // Replaces the measured frame rate, so the scale does not depend on the machine. At room speed
    // 60 it is 30 / 60 = 0.5, at 30 it is 1.
    Effect_Hooks.measuredFps = [] { return int32_t(59); };
    EXPECT_FLOAT_EQ(Effect_GetSpeedScale(), 0.5f);
    room.speed = 30;
    EXPECT_FLOAT_EQ(Effect_GetSpeedScale(), 1.0f);
    Effect_Hooks.measuredFps = [] { return int32_t(0); };

    struct Case {
        int32_t kind, size;
        bool above;
        int32_t count;
    };
    // The valid kinds run from 0 to 11, so 12 and -1 lie just outside and create nothing.
    const Case kCases[] = {{0, 1, false, 21}, {3, 0, true, 75}, {3, 2, true, 250}, {4, 2, false, 16},
                           {10, 1, true, 5},  {11, 2, false, 7}, {12, 0, true, 0},  {-1, 0, false, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        Effect_Create(c.above, c.kind, 50, 50, c.size, 0xFF);
        // Only the system on the chosen side is counted, so a burst sent to the wrong one fails
        // here.
        const int32_t system = c.above ? Effect_AboveSystem() : Effect_BelowSystem();
        EXPECT_EQ(ParticleSystem_Count(system), c.count);
        if (c.kind == 0) {
            EXPECT_EQ(At(system, 20).colour, 0u);  // the explosion's black particle comes last
        }
        // The kind is tested in the loop condition, so the body runs for snow alone.
        for (int32_t i = 0; c.kind == 11 && i < c.count; ++i) EXPECT_LT(At(system, i).y, -9.0f);  // above the room
        // Empties the shared systems; otherwise the next row would count these particles as well.
        Effect_Clear();
    }
    // The largest depth is drawn first, so these values put one system behind ordinary depths and
    // the other in front.
    EXPECT_EQ(ParticleSystem_Get(Effect_BelowSystem())->depth, 100000.0f);
    EXPECT_EQ(ParticleSystem_Get(Effect_AboveSystem())->depth, -100000.0f);
    // A system destroyed by a script, and all types freed, are made again on the next effect.
    ParticleSystem_Destroy(Effect_AboveSystem());
    Particle_ClearAll();
    // The effects remember ids that no longer exist, so they have to notice this and build their
    // systems and types again. The ring needs a single particle.
    Effect_Create(true, 1, 0, 0, 0, 0);
    EXPECT_EQ(ParticleSystem_Count(Effect_AboveSystem()), 1);
    Runner_SetCurrentRoom(nullptr);
}

}  // namespace
