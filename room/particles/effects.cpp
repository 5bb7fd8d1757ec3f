// room/particles/effects.cpp: the ready-made effects: their fixed particle types, scaled so that they look the
// same at room speeds above 30, on the shared below and above systems.
#include <cmath>

#include "core/frame_timer.h"
#include "core/game_header.h"
#include "library/random.h"
#include "room/particles/effects.h"
#include "room/particles/particles.h"
#include "room/room.h"

// Plays the fixed effects by setting up a particle type and then creating particles from it
// straight away. Effect_Create makes sure the two shared systems and the types exist, picks a
// system, reduces the size to 0, 1 or 2 and hands over to the function for that kind. The Effects
// state holds the system indices and the type table, whose slots TypeOf works out. Size increments
// are multiplied by the speed scale and lifetimes divided by it, so a growing particle reaches the
// same size in the same time at a higher step rate.
EffectHooks Effect_Hooks;

namespace {

// The order is part of the interface, as kinds arrive as plain integers. TypeOf also needs ring to
// cloud to stay consecutive.
enum Kind : int32_t {
    kExplosion, kRing, kEllipse, kFirework, kSmoke, kSmokeUp, kStar, kSpark, kFlare, kCloud, kRain, kSnow
};
// Each number must match a position in kShapeNames in particle_draw.cpp: 6, for example, is
// pt_shape_ring.
constexpr int32_t kShapeLine = 3, kShapeStar = 4, kShapeRing = 6, kShapeFlare = 8, kShapeSpark = 9,
                  kShapeExplosion = 10, kShapeSnow = 13;
// 6 for explosions, 9 kinds from ring to cloud times 3 sizes, and 2 for rain and snow: 6 + 27 + 2
// = 35.
constexpr int32_t kTypeCount = 35;

// The flag is separate from the indices because the types can be forgotten while both systems live
// on.
struct EffectState {
    int32_t below = -1, above = -1;
    bool typesMade = false;
    int32_t types[kTypeCount] = {};
};
EffectState Effects;

// Slots of the type table above: explosion's six, then three for each kind from ring to cloud, then
// rain and snow.
int32_t TypeOf(int32_t kind, int32_t size, int32_t part = 0) {
    // A large explosion's second part is slot 2 * 2 + 1 = 5. A large cloud takes the last line: 6
    // + (9 - 1) * 3 + 2 = 32, just before rain.
    if (kind == kExplosion) return Effects.types[size * 2 + part];
    if (kind == kRain) return Effects.types[33];
    if (kind == kSnow) return Effects.types[34];
    return Effects.types[6 + (kind - kRing) * 3 + size];
}

// Rounds to whole steps: at scale 0.5 a life of 15 becomes 30.
int32_t Life(float steps, float s) { return int32_t(std::nearbyint(steps / s)); }

void Orientation360(int32_t t) { ParticleType_SetOrientation(t, 0, 360, 0, 0, false); }

int32_t RoomWidth() { return CurrentRoom ? CurrentRoom->width : 0; }
int32_t RoomHeight() { return CurrentRoom ? CurrentRoom->height : 0; }

void Explosion(int32_t system, int32_t size, float x, float y, uint32_t colour, float s) {
    struct Row {
        float size, sizeIncrement, speed, speedIncrement, life1, life2;
        float size2, sizeIncrement2, life3;
    };
    static constexpr Row kRows[3] = {{0.1f, 0.05f, 2, -0.1f, 10, 15, 0.1f, 0.1f, 15},
                                     {0.3f, 0.1f, 4, -0.18f, 12, 17, 0.3f, 0.2f, 17},
                                     {0.4f, 0.2f, 7, -0.2f, 15, 20, 0.4f, 0.4f, 20}};
    const Row& r = kRows[size];
    // An explosion has two layers: 20 coloured particles flying out in all directions, and one
    // black cloud growing in place.
    const int32_t first = TypeOf(kExplosion, size, 0), second = TypeOf(kExplosion, size, 1);
    ParticleType_SetShape(first, kShapeExplosion);
    Orientation360(first);
    ParticleType_SetDirection(first, 0, 360, 0, 0);
    ParticleType_SetAlpha2(first, 0.6f, 0);
    // For the large size, 0.4 + 15 * 0.2 = 3.4. At scale 0.5 it is 0.4 + 30 * 0.1, again 3.4.
    ParticleType_SetSize(first, r.size, r.size, r.sizeIncrement * s, 0);
    ParticleType_SetSpeed(first, r.speed * s, r.speed * s, r.speedIncrement * s, 0);
    ParticleType_SetLife(first, Life(r.life1, s), Life(r.life2, s));
    ParticleSystem_CreateParticlesColour(system, x, y, first, colour, 20);
    ParticleType_SetShape(second, kShapeExplosion);
    Orientation360(second);
    ParticleType_SetAlpha2(second, 0.8f, 0);
    ParticleType_SetSize(second, r.size2, r.size2, r.sizeIncrement2 * s, 0);
    ParticleType_SetLife(second, Life(r.life3, s), Life(r.life3, s));
    ParticleSystem_CreateParticlesColour(system, x, y, second, 0, 1);
}

void Ring(int32_t system, int32_t kind, int32_t size, float x, float y, uint32_t colour, float s) {
    static constexpr float kIncrement[2][3] = {{0.15f, 0.25f, 0.4f}, {0.2f, 0.35f, 0.6f}};
    static constexpr float kLife[3][2] = {{10, 12}, {13, 15}, {18, 20}};
    const int32_t t = TypeOf(kind, size);
    ParticleType_SetShape(t, kShapeRing);
    ParticleType_SetSize(t, 0, 0, kIncrement[kind == kEllipse][size] * s, 0);
    // Only the ellipse is flattened. Ring and ellipse have separate slots, so the scale does not
    // carry over to rings.
    if (kind == kEllipse) ParticleType_SetScale(t, 1, 0.5f);
    ParticleType_SetAlpha2(t, 1, 0);
    ParticleType_SetLife(t, Life(kLife[size][0], s), Life(kLife[size][1], s));
    ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 1);
}

void Firework(int32_t system, int32_t size, float x, float y, uint32_t colour, float s) {
    static constexpr float kSpeed[3] = {3, 6, 8}, kGravity[3] = {0.1f, 0.15f, 0.17f};
    static constexpr float kLife[3][2] = {{15, 25}, {20, 30}, {30, 40}};
    static constexpr int32_t kCount[3] = {75, 150, 250};
    // Size 0 is passed whatever the size, so all fireworks share slot 12 and set it up anew.
    const int32_t t = TypeOf(kFirework, 0);
    ParticleType_SetShape(t, kShapeFlare);
    ParticleType_SetSize(t, 0.1f, 0.2f, 0, 0);
    ParticleType_SetSpeed(t, 0.5f * s, kSpeed[size] * s, 0, 0);
    ParticleType_SetDirection(t, 0, 360, 0, 0);
    ParticleType_SetAlpha2(t, 1, 0.4f);
    ParticleType_SetGravity(t, kGravity[size] * s, 270);
    ParticleType_SetLife(t, Life(kLife[size][0], s), Life(kLife[size][1], s));
    ParticleSystem_CreateParticlesColour(system, x, y, t, colour, kCount[size]);
}

void Smoke(int32_t system, int32_t kind, int32_t size, float x, float y, uint32_t colour, float s) {
    static constexpr float kSize[3][2] = {{0.2f, 0.4f}, {0.4f, 0.7f}, {0.4f, 1.0f}};
    static constexpr float kLife[3] = {25, 30, 50}, kSpeed[3][2] = {{3, 4}, {5, 6}, {6, 7}};
    static constexpr int32_t kCount[3] = {6, 11, 16}, kSpread[3] = {5, 15, 30};
    const int32_t t = TypeOf(kind, size);
    ParticleType_SetShape(t, kShapeExplosion);
    ParticleType_SetSize(t, kSize[size][0], kSize[size][1], -0.01f * s, 0);
    ParticleType_SetAlpha2(t, 0.4f, 0);
    ParticleType_SetLife(t, Life(kLife[size], s), Life(kLife[size], s));
    // Plain smoke is given no speed and stays where it appears; rising smoke moves straight up.
    if (kind == kSmokeUp) {
        ParticleType_SetDirection(t, 90, 90, 0, 0);
        ParticleType_SetSpeed(t, kSpeed[size][0] * s, kSpeed[size][1] * s, 0, 0);
    }
    const int32_t d = kSpread[size];
    for (int32_t i = 0; i < kCount[size]; ++i) {
        // dy is drawn before dx, so swapping the two would change the picture for a given random
        // seed. With a spread of 15, a draw of 0 lies 15 pixels before the centre and a draw of 15
        // lies on it.
        const float dy = float(Random_Int(2 * d)), dx = float(Random_Int(2 * d));
        ParticleSystem_CreateParticlesColour(system, x - float(d) + dx, y - float(d) + dy, t, colour, 1);
    }
}

// Star, spark and flare: one particle that shrinks.
void Twinkle(int32_t system, int32_t kind, int32_t size, float x, float y, uint32_t colour, float s) {
    static constexpr float kSize[3] = {0.4f, 0.75f, 1.2f}, kIncrement[3] = {-0.02f, -0.03f, -0.04f};
    static constexpr float kLife[3] = {20, 25, 30};
    const int32_t t = TypeOf(kind, size);
    ParticleType_SetShape(t, kind == kStar ? kShapeStar : kind == kSpark ? kShapeSpark : kShapeFlare);
    Orientation360(t);
    // The star's small size is set as the range 0.4 .. 0.3, which always yields 0.4.
    const float max = kind == kStar && size == 0 ? 0.3f : kSize[size];
    ParticleType_SetSize(t, kSize[size], max, kIncrement[size] * s, 0);
    // Life and increment are paired so that the particle shrinks to nothing just as it ends: 0.4 -
    // 20 * 0.02, 0.75 - 25 * 0.03 and 1.2 - 30 * 0.04 are all 0.
    ParticleType_SetLife(t, Life(kLife[size], s), Life(kLife[size], s));
    ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 1);
}

void Cloud(int32_t system, int32_t size, float x, float y, uint32_t colour, float s) {
    static constexpr float kSize[3] = {2, 4, 8};
    const int32_t t = TypeOf(kCloud, size);
    ParticleType_SetShape(t, kShapeExplosion);
    ParticleType_SetScale(t, 1, 0.5f);
    // Fades in from nothing to 0.3 and out again, so a cloud neither pops up nor vanishes
    // abruptly.
    ParticleType_SetAlpha3(t, 0, 0.3f, 0);
    ParticleType_SetLife(t, Life(100, s), Life(100, s));
    ParticleType_SetSize(t, kSize[size], kSize[size], 0, 0);
    ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 1);
}

// Rain and snow fall from just above the room across 1.2 room widths; the position is not used.
void Weather(int32_t system, int32_t kind, int32_t size, uint32_t colour, float s) {
    const int32_t t = TypeOf(kind, size);
    const bool rain = kind == kRain;
    const float width = float(RoomWidth()), height = float(RoomHeight());
    if (rain) {
        ParticleType_SetShape(t, kShapeLine);
        ParticleType_SetSize(t, 0.2f, 0.3f, 0, 0);
        // The last flag ties the line's angle to the falling direction, so the streaks lean with
        // the rain.
        ParticleType_SetOrientation(t, 0, 0, 0, 0, true);
        ParticleType_SetSpeed(t, 7 * s, 7 * s, 0, 0);
        ParticleType_SetDirection(t, 260, 260, 0, 0);
        ParticleType_SetAlpha1(t, 0.4f);
        // Life follows the room height so drops can cross it: at height 480, 96 steps of 7 pixels
        // make 672. The scale cancels out between speed and life.
        ParticleType_SetLife(t, Life(height * 0.2f, s), Life(height * 0.2f, s));
    } else {
        ParticleType_SetShape(t, kShapeSnow);
        ParticleType_SetSize(t, 0.1f, 0.25f, 0, 0);
        ParticleType_SetAlpha1(t, 0.6f);
        Orientation360(t);
        ParticleType_SetSpeed(t, 2.5f * s, 3 * s, 0, 0);
        ParticleType_SetDirection(t, 240, 300, 0, 20);
        ParticleType_SetLife(t, Life(height * 0.5f, s), Life(height * 0.5f, s));
    }
    static constexpr int32_t kCount[2][3] = {{1, 3, 7}, {2, 5, 9}};
    // Row 0 is snow and row 1 is rain, so a medium call makes 3 flakes or 5 drops.
    for (int32_t i = 0; i < kCount[rain][size]; ++i) {
        const float y = float(Random_Real(20)) - 30.0f;
        const float x = float(Random_Real(1)) * 1.2f * width - (rain ? 0.0f : 60.0f);
        ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 1);
    }
}

// Overwrites the whole table without freeing anything, so it must run only when there are no
// earlier types to keep.
void MakeTypes() {
    for (int32_t& t : Effects.types) t = ParticleType_Create();
    Effects.typesMade = true;
}

}  // namespace

float Effect_GetSpeedScale() {
    const int32_t r = LayerMode ? FrameTimer_WholeFPS(GameClock) : (CurrentRoom ? CurrentRoom->speed : 0);
    const int32_t m = Effect_Hooks.measuredFps();
    if (r <= 30 || m <= 30) return 1.0f;
    // If the game nearly keeps up, the nominal speed decides: 60 wanted and 58 measured gives 30 /
    // 60 = 0.5. If it lags, the measured rate does: 60 wanted and 40 measured gives 30 / 40 =
    // 0.75.
    return float(r) / float(m) < 1.2f ? 30.0f / float(r) : 30.0f / float(m);
}

void Effect_EnsureSystems() {
    // Asks whether the system exists rather than comparing with -1, so one that was destroyed in
    // the meantime is replaced.
    if (!ParticleSystem_Exists(Effects.below)) {
        Effects.below = ParticleSystem_Create(-1, true);
        ParticleSystem_SetDepth(Effects.below, LayerMode ? 50.0f : 100000.0f);
    }
    if (!ParticleSystem_Exists(Effects.above)) {
        Effects.above = ParticleSystem_Create(-1, true);
        ParticleSystem_SetDepth(Effects.above, LayerMode ? -15000.0f : -100000.0f);
    }
    if (!Effects.typesMade) MakeTypes();
}

void Effect_Create(bool above, int32_t kind, float x, float y, int32_t size, uint32_t colour) {
    Effect_EnsureSystems();
    // Comes after the systems are made, so even an unknown kind leaves both systems in place.
    if (kind < 0 || kind >= kEffectKindCount) return;
    const int32_t system = above ? Effects.above : Effects.below;
    // Keeps the size within the three-entry tables: 7 or -1 becomes 1.
    const int32_t sized = size == 0 ? 0 : size == 2 ? 2 : 1;
    const float s = Effect_GetSpeedScale();
    switch (kind) {
        case kExplosion: Explosion(system, sized, x, y, colour, s); break;
        case kRing:
        case kEllipse: Ring(system, kind, sized, x, y, colour, s); break;
        case kFirework: Firework(system, sized, x, y, colour, s); break;
        case kSmoke:
        case kSmokeUp: Smoke(system, kind, sized, x, y, colour, s); break;
        case kStar:
        case kSpark:
        case kFlare: Twinkle(system, kind, sized, x, y, colour, s); break;
        case kCloud: Cloud(system, sized, x, y, colour, s); break;
        // Only rain and snow get here, because the range test has already removed other values.
        default: Weather(system, kind, sized, colour, s); break;
    }
}

void Effect_Clear() {
    // Only particles go; the systems and types keep their indices for the next effect.
    ParticleSystem_ClearParticles(Effects.below);
    ParticleSystem_ClearParticles(Effects.above);
}

void Effect_ForgetTypes() { Effects.typesMade = false; }

int32_t Effect_BelowSystem() { return Effects.below; }
int32_t Effect_AboveSystem() { return Effects.above; }
