// room/particles/particle_types.cpp: the particle type table and the setters of a type's fields.
#include "room/particles/effects.h"
#include "room/particles/particle_tables.h"
#include "room/particles/particles.h"

// Holds the tables shared by the particle code and edits the types that particles refer to by
// index. The setters go through With, which looks the type up and does nothing for an unknown id.
// Particles keep only the type's id, so the update step reads increments, wiggles, gravity and
// alphas afresh and a change reaches living particles, while the min and max pairs count only when
// a particle is made.
ParticleTables Particles;

namespace {

void Defaults(ParticleType& t) {
    t.sprite = -1;
    t.animate = true;
    t.stretch = false;
    t.randomFrame = false;
    t.shape = 0;
    t.sizeMin = t.sizeMax = 1.0f;
    t.sizeIncrement = t.sizeWiggle = 0.0f;
    t.xScale = t.yScale = 1.0f;
    // With equal ends the random draw returns the minimum, so each particle lives exactly 100
    // steps.
    t.lifeMin = t.lifeMax = 100;
    t.deathType = t.deathNumber = 0;
    t.stepType = t.stepNumber = 0;
    t.speedMin = t.speedMax = t.speedIncrement = t.speedWiggle = 0.0f;
    t.directionMin = t.directionMax = t.directionIncrement = t.directionWiggle = 0.0f;
    t.gravityAmount = 0.0f;
    // Directions are in degrees and y grows downwards, so 270 points down the screen. It has no
    // effect while the amount is 0.
    t.gravityDirection = 270.0f;
    t.orientationMin = t.orientationMax = t.orientationIncrement = t.orientationWiggle = 0.0f;
    t.orientationRelative = false;
    t.colourKind = 0;
    t.colour[0] = t.colour[1] = t.colour[2] = 0xFFFFFF;
    t.alpha1 = t.alpha2 = t.alpha3 = 1.0f;
}

// Runs `set` on the type when it exists.
template <class Set>
void With(int32_t type, Set set) {
    if (ParticleType* t = ParticleType_Get(type)) set(*t);
}

}  // namespace

ParticleType* ParticleType_Get(int32_t type) {
    // A bad id and a freed slot both give null, so callers need a single test.
    if (type < 0 || type >= Particles.typeCount) return nullptr;
    return Particles.types[type];
}

int32_t ParticleType_Create() {
    // The lowest free slot is reused before the table grows, so a new type can get a destroyed
    // type's id.
    int32_t slot = 0;
    while (slot < Particles.typeCount && Particles.types[slot]) ++slot;
    if (slot == Particles.typeCount) {
        Particles.types = static_cast<ParticleType**>(PARTICLE_REALLOC(Particles.types, sizeof(ParticleType*) * size_t(slot + 1)));
        Particles.types[slot] = nullptr;
        ++Particles.typeCount;
    }
    auto* t = static_cast<ParticleType*>(PARTICLE_ALLOC(sizeof(ParticleType)));
    // No constructor runs on this block, so the defaults are written before the table can hand it
    // out.
    Defaults(*t);
    Particles.types[slot] = t;
    return slot;
}

void ParticleType_Destroy(int32_t type) {
    if (!ParticleType_Get(type)) return;
    MemoryManager_Free(Particles.types[type]);
    // Particles of this type stay in their systems and still age, but no longer move or change
    // colour. A new type in this slot would take them over.
    Particles.types[type] = nullptr;
}

bool ParticleType_Exists(int32_t type) { return ParticleType_Get(type) != nullptr; }

void ParticleType_Reset(int32_t type) { With(type, Defaults); }

void ParticleType_FreeAll() {
    for (int32_t i = 0; i < Particles.typeCount; ++i) MemoryManager_Free(Particles.types[i]);
    MemoryManager_Free(Particles.types);
    Particles.types = nullptr;
    // Ids start from 0 again, so one kept from before may name a different type.
    Particles.typeCount = 0;
    Effect_ForgetTypes();
}

void ParticleType_SetShape(int32_t type, int32_t shape) {
    With(type, [&](ParticleType& t) {
        t.shape = shape;
        // Choosing a shape drops the sprite, whereas ParticleType_SetSprite leaves the shape
        // number as it was.
        t.sprite = -1;
    });
}

void ParticleType_SetSprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random) {
    With(type, [&](ParticleType& t) {
        t.sprite = sprite;
        t.animate = animate;
        t.stretch = stretch;
        t.randomFrame = random;
    });
}

void ParticleType_SetSize(int32_t type, float min, float max, float increment, float wiggle) {
    With(type, [&](ParticleType& t) {
        // A maximum at or below the minimum makes every particle start at the minimum: 2 and 1
        // give 2. The increment is added each step, and the size stops at 0.
        t.sizeMin = min, t.sizeMax = max, t.sizeIncrement = increment, t.sizeWiggle = wiggle;
    });
}

void ParticleType_SetScale(int32_t type, float xScale, float yScale) {
    With(type, [&](ParticleType& t) { t.xScale = xScale, t.yScale = yScale; });
}

void ParticleType_SetLife(int32_t type, int32_t min, int32_t max) {
    // The drawn life is truncated: 10 to 20 with a draw of 0.55 is 15.5, so 15. A life of 1 or
    // less ends in the first ageing pass.
    With(type, [&](ParticleType& t) { t.lifeMin = min, t.lifeMax = max; });
}

void ParticleType_SetStep(int32_t type, int32_t number, int32_t stepType) {
    // A negative number is a chance: -5 spawns one particle in about one step of five. The type's
    // own id is refused with an error during the update.
    With(type, [&](ParticleType& t) { t.stepNumber = number, t.stepType = stepType; });
}

void ParticleType_SetDeath(int32_t type, int32_t number, int32_t deathType) {
    // Counts work as for the step spawn, but here the type may name itself.
    With(type, [&](ParticleType& t) { t.deathNumber = number, t.deathType = deathType; });
}

void ParticleType_SetSpeed(int32_t type, float min, float max, float increment, float wiggle) {
    With(type, [&](ParticleType& t) {
        // The increment changes the stored speed, which stops at 0. The wiggle only sways the
        // motion, so a wiggle of 2 swings it by up to 2 either way.
        t.speedMin = min, t.speedMax = max, t.speedIncrement = increment, t.speedWiggle = wiggle;
    });
}

void ParticleType_SetDirection(int32_t type, float min, float max, float increment, float wiggle) {
    With(type, [&](ParticleType& t) {
        t.directionMin = min, t.directionMax = max, t.directionIncrement = increment, t.directionWiggle = wiggle;
    });
}

void ParticleType_SetOrientation(int32_t type, float min, float max, float increment, float wiggle, bool relative) {
    With(type, [&](ParticleType& t) {
        t.orientationMin = min, t.orientationMax = max, t.orientationIncrement = increment;
        t.orientationWiggle = wiggle, t.orientationRelative = relative;
    });
}

void ParticleType_SetGravity(int32_t type, float amount, float direction) {
    // The pull is added to the motion at every step and changes the stored speed and direction. An
    // amount of 0 skips it.
    With(type, [&](ParticleType& t) { t.gravityAmount = amount, t.gravityDirection = direction; });
}

void ParticleType_SetColour1(int32_t type, uint32_t colour) {
    // Kind 0 is applied at birth only, so living particles keep their colour.
    With(type, [&](ParticleType& t) { t.colourKind = 0, t.colour[0] = colour; });
}

void ParticleType_SetColour2(int32_t type, uint32_t colour1, uint32_t colour2) {
    // Kind 1 blends from the first colour to the second as age approaches life.
    With(type, [&](ParticleType& t) { t.colourKind = 1, t.colour[0] = colour1, t.colour[1] = colour2; });
}

void ParticleType_SetColour3(int32_t type, uint32_t colour1, uint32_t colour2, uint32_t colour3) {
    With(type, [&](ParticleType& t) {
        // Kind 2 reaches the middle colour at half the life.
        t.colourKind = 2, t.colour[0] = colour1, t.colour[1] = colour2, t.colour[2] = colour3;
    });
}

void ParticleType_SetColourMix(int32_t type, uint32_t colour1, uint32_t colour2) {
    // Kind 5 picks one random blend of the two colours at birth and then keeps it.
    With(type, [&](ParticleType& t) { t.colourKind = 5, t.colour[0] = colour1, t.colour[1] = colour2; });
}

namespace {

void SetRanges(int32_t type, int32_t kind, const int32_t (&values)[6]) {
    With(type, [&](ParticleType& t) {
        t.colourKind = kind;
        // The colour slots serve here as three min and max pairs, one pair per channel, drawn once
        // at birth.
        for (int i = 0; i < 6; ++i) t.colour[i] = uint32_t(values[i]);
    });
}

}  // namespace

void ParticleType_SetColourRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin, int32_t bmax) {
    SetRanges(type, 3, {rmin, rmax, gmin, gmax, bmin, bmax});
}

void ParticleType_SetColourHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin, int32_t vmax) {
    // Each drawn channel keeps its low 8 bits, so hue is not in degrees: 300 would become 44.
    SetRanges(type, 4, {hmin, hmax, smin, smax, vmin, vmax});
}

void ParticleType_SetAlpha1(int32_t type, float a) {
    With(type, [&](ParticleType& t) { t.alpha1 = t.alpha2 = t.alpha3 = a; });
}

void ParticleType_SetAlpha2(int32_t type, float a, float b) {
    // The midpoint makes the two halves of the fade one straight line: from 1 to 0, the middle is
    // 0.5 and a quarter of the life gives 0.75.
    With(type, [&](ParticleType& t) { t.alpha1 = a, t.alpha2 = (a + b) / 2.0f, t.alpha3 = b; });
}

void ParticleType_SetAlpha3(int32_t type, float a, float b, float c) {
    // The second value is reached at half the life.
    With(type, [&](ParticleType& t) { t.alpha1 = a, t.alpha2 = b, t.alpha3 = c; });
}

void ParticleType_SetBlend(int32_t type, bool additive) {
    With(type, [&](ParticleType& t) { t.additive = additive; });
}
