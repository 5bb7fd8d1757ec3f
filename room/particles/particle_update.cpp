// room/particles/particle_update.cpp: making particles, one step of a system (age and spawn, motion, look,
// streams) and the emitters' bursts. Every random draw comes from the engine's seeded generator.
#include <cmath>
#include <cstdint>

#include "core/console.h"
#include "core/error_report.h"
#include "graphics/images/bitmap32.h"
#include "graphics/draw_primitives.h"
#include "library/random.h"
#include "room/particles/particle_tables.h"
#include "room/particles/particles.h"

namespace {

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
constexpr int32_t kGrowBy = 100;

float RandomUnit() { return float(Random_Real(1.0)); }

// True one time in -n (n < 0).
bool OneInMinus(int32_t n) { return int32_t(RandomUnit() * -float(n)) == 0; }

// A triangle wave from -1 to 1 over t in [0, 4).
float Triangle(float t) { return (t > 2.0f ? 4.0f - t : t) - 1.0f; }

// The gaussian rejection loop's x in [-3, 3).
float GaussianX() {
    for (;;) {
        const float x = (RandomUnit() - 0.5f) * 6.0f;
        const float e = std::exp(-x * x / 2.0f);
        if (RandomUnit() < e) return x;
    }
}

// The most particles one system holds: counts from scripts size no more memory than this.
constexpr int64_t kMaxParticles = int64_t(1) << 21;

// False (the system unchanged) past the bound or when the memory cannot be had.
bool Grow(ParticleSystem& s, int64_t capacity) {
    if (capacity <= s.capacity) return true;
    if (capacity > kMaxParticles) capacity = kMaxParticles;
    if (capacity <= s.capacity) return false;
    auto* grown = static_cast<Particle*>(PARTICLE_REALLOC(s.particles, sizeof(Particle) * size_t(capacity)));
    if (!grown) return false;
    s.particles = grown;
    s.capacity = int32_t(capacity);
    return true;
}

// Appends count particles; false (and nothing made) when the type is missing.
bool Append(ParticleSystem& s, float x, float y, int32_t type, int32_t count) {
    if (!ParticleType_Exists(type)) {
        OutputConsole->Output("part_particles_create :: particle type does not exist!\n");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Grown geometrically past the first hundred so that big bursts do not copy the array each time.
        if (s.count >= s.capacity && !Grow(s, int64_t(s.capacity) + (s.capacity < 1000 ? kGrowBy : s.capacity / 2))) break;
        Particle_Init(&s.particles[s.count++], x, y, type);
    }
    return true;
}

// A spawn of n (n < 0: one with chance 1 in -n) particles of a type where a particle is.
void Spawn(ParticleSystem& s, float x, float y, int32_t type, int32_t n) {
    if (n < 0) n = OneInMinus(n) ? 1 : 0;
    if (n > 0) Append(s, x, y, type, n);
}

// Age and spawn, in index order with the count read again before every particle, so particles spawned
// here are visited in the same pass. Spawns land at the end, so each run of new particles is the
// generation the run before it made; past the bound the newest wait for the next pass. Then the dead
// are removed, keeping the order.
void AgeAndSpawn(ParticleSystem& s) {
    int32_t generationEnd = s.count;
    int32_t generation = 0;
    for (int32_t i = 0; i < s.count; ++i) {
        if (i == generationEnd) {
            if (++generation > kParticleSpawnGenerations) break;
            generationEnd = s.count;
        }
        // The reference is not used after a spawn, which may move the array.
        Particle& p = s.particles[i];
        ++p.age;
        const ParticleType* t = ParticleType_Get(p.type);
        const float x = p.x, y = p.y;
        if (p.age >= p.life) {
            p.alive = false;
            if (t) Spawn(s, x, y, t->deathType, t->deathNumber);
            continue;
        }
        if (!t || t->stepNumber == 0) continue;
        int32_t n = t->stepNumber;
        if (n < 0) n = OneInMinus(n) ? 1 : 0;
        if (n == 0) continue;
        if (t->stepType == p.type) {
            Error_BuildReport("Error: a particle cannot spawn another of the same type", 0);
            continue;
        }
        Append(s, x, y, t->stepType, n);
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < s.count; ++i) {
        if (!s.particles[i].alive) continue;
        if (kept != i) s.particles[kept] = s.particles[i];
        ++kept;
    }
    s.count = kept;
}

// Runs fn on every particle whose type exists; the others are neither moved, recoloured nor drawn.
template <class Fn>
void ForEachWithType(ParticleSystem& s, Fn fn) {
    ParticleType* const* types = Particles.types;
    const int32_t typeCount = Particles.typeCount;
    for (int32_t i = 0; i < s.count; ++i) {
        Particle& p = s.particles[i];
        if (const ParticleType* t = p.type >= 0 && p.type < typeCount ? types[p.type] : nullptr) fn(p, t);
    }
}

void Move(ParticleSystem& s) {
    ForEachWithType(s, [](Particle& p, const ParticleType* t) {
        p.xPrevious = p.x;
        p.yPrevious = p.y;
        p.speed += t->speedIncrement;
        if (p.speed < 0.0f) p.speed = 0.0f;
        p.direction += t->directionIncrement;
        p.angle += t->orientationIncrement;
        if (t->gravityAmount != 0.0f) {
            const float d = p.direction * kDegreesToRadians, g = t->gravityDirection * kDegreesToRadians;
            const float vx = p.speed * std::cos(d) + t->gravityAmount * std::cos(g);
            const float vy = -(p.speed * std::sin(d) + t->gravityAmount * std::sin(g));
            Particle_VectorToDirection(&p, vx, vy);
        }
        float direction = p.direction, speed = p.speed;
        if (t->directionWiggle != 0.0f)
            direction += t->directionWiggle * Triangle(float((p.age + 3 * p.phase) % 24) / 6.0f);
        if (t->speedWiggle != 0.0f) speed += t->speedWiggle * Triangle(float((p.age + 4 * p.phase) % 20) / 5.0f);
        const float r = direction * kDegreesToRadians;
        p.x += std::cos(r) * speed;
        p.y -= std::sin(r) * speed;
    });
}

void UpdateLook(ParticleSystem& s) {
    ForEachWithType(s, [](Particle& p, const ParticleType* t) {
        p.size += t->sizeIncrement;
        if (p.size < 0.0f) p.size = 0.0f;
        // A particle spawned in this step's age pass keeps the colour it was born with.
        if (p.age > 0) Particle_UpdateColour(&p, *t);
        if (p.life > 0) {
            const float u = 2.0f * float(p.age) / float(p.life);
            p.alpha = u < 1.0f ? (1.0f - u) * t->alpha1 + u * t->alpha2 : (2.0f - u) * t->alpha2 + (u - 1.0f) * t->alpha3;
        } else {
            p.alpha = t->alpha2;
        }
    });
}

// One channel drawn from a range, truncated and kept to its low 8 bits.
uint32_t Channel(uint32_t min, uint32_t max) {
    return uint32_t(int32_t(Particle_RandomInRange(float(int32_t(min)), float(int32_t(max)), kEmitterLinear))) & 0xFF;
}

}  // namespace

float Particle_RandomInRange(float min, float max, int32_t distribution) {
    const float range = max - min;
    if (range <= 0.0f) return min;
    if (distribution == kEmitterGaussian) return min + (GaussianX() + 3.0f) / 6.0f * range;
    if (distribution == kEmitterInvGaussian) {
        float x = GaussianX();
        if (x < 0.0f) x += 6.0f;
        return min + x / 6.0f * range;
    }
    return min + RandomUnit() * range;
}

void Particle_UpdateColour(Particle* p, const ParticleType& t) {
    if (p->age > 0 && p->life > 0) {
        if (t.colourKind == 1) {
            float u = float(p->age) / float(p->life);
            if (u > 1.0f) u = 1.0f;
            p->colour = Colour_Lerp(t.colour[0], t.colour[1], u);
        } else if (t.colourKind == 2) {
            float u = 2.0f * float(p->age) / float(p->life);
            if (u > 2.0f) u = 2.0f;
            p->colour = u < 1.0f ? Colour_Lerp(t.colour[0], t.colour[1], u) : Colour_Lerp(t.colour[1], t.colour[2], u - 1.0f);
        }
        return;
    }
    switch (t.colourKind) {
        case 3: {
            const uint32_t r = Channel(t.colour[0], t.colour[1]), g = Channel(t.colour[2], t.colour[3]);
            p->colour = r | g << 8 | Channel(t.colour[4], t.colour[5]) << 16;
            break;
        }
        case 4: {
            const uint32_t h = Channel(t.colour[0], t.colour[1]), s = Channel(t.colour[2], t.colour[3]);
            p->colour = Colour_FromHSV(uint8_t(h), uint8_t(s), uint8_t(Channel(t.colour[4], t.colour[5])));
            break;
        }
        case 5: p->colour = Colour_Lerp(t.colour[0], t.colour[1], RandomUnit()); break;
        default: p->colour = t.colour[0]; break;
    }
}

void Particle_Init(Particle* p, float x, float y, int32_t type) {
    const ParticleType& t = *ParticleType_Get(type);
    p->alive = true;
    p->type = type;
    p->x = p->xPrevious = x;
    p->y = p->yPrevious = y;
    p->speed = Particle_RandomInRange(t.speedMin, t.speedMax, kEmitterLinear);
    p->direction = Particle_RandomInRange(t.directionMin, t.directionMax, kEmitterLinear);
    p->angle = Particle_RandomInRange(t.orientationMin, t.orientationMax, kEmitterLinear);
    p->life = int32_t(Particle_RandomInRange(float(t.lifeMin), float(t.lifeMax), kEmitterLinear));
    p->age = 0;
    Particle_UpdateColour(p, t);
    p->alpha = t.alpha1;
    p->size = Particle_RandomInRange(t.sizeMin, t.sizeMax, kEmitterLinear);
    p->startFrame = t.randomFrame ? Random_Int(10000) : 0;
    p->phase = Random_Int(100000);
}

// A zero vector keeps the direction and stops the particle.
void Particle_VectorToDirection(Particle* p, float vx, float vy) {
    float direction = p->direction;
    if (vx != 0.0f) {
        const float a = std::atan2(vy, vx) * 180.0f / 3.14159265f;
        direction = a <= 0.0f ? -a : 360.0f - a;
    } else if (vy > 0.0f) {
        direction = 270.0f;
    } else if (vy < 0.0f) {
        direction = 90.0f;
    }
    p->direction = direction - std::floor(direction / 360.0f) * 360.0f;
    p->speed = std::sqrt(vx * vx + vy * vy);
}

void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t count) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) {
        OutputConsole->Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    Append(*s, x, y, type, count);
}

void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour, int32_t count) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) {
        OutputConsole->Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    const int32_t first = s->count;
    if (!Append(*s, x, y, type, count)) return;
    for (int32_t i = first; i < s->count; ++i) s->particles[i].colour = colour;
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t n) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s || emitter < 0 || emitter >= s->emitterCount || !s->emitters[emitter].inUse) return;
    const ParticleEmitter e = s->emitters[emitter];
    if (n < 0) {
        if (Random_Int(n == INT32_MIN ? INT32_MAX : -n) != 0) return;
        n = 1;
    }
    if (n <= 0) return;
    if (!ParticleType_Exists(type)) {
        OutputConsole->Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    if (n > kMaxParticles - s->count) n = int32_t(kMaxParticles - s->count);
    if (s->capacity <= s->count + n) Grow(*s, int64_t(s->count) + n);
    for (int32_t i = 0; i < n; ++i) {
        float u, v;
        for (;;) {
            u = Particle_RandomInRange(0.0f, 1.0f, e.distribution);
            v = Particle_RandomInRange(0.0f, 1.0f, e.distribution);
            if (e.distribution == kEmitterInvGaussian && e.shape != kEmitterLine) {
                if (RandomUnit() < 0.5f) u = RandomUnit();
                else v = RandomUnit();
            }
            if (e.shape == kEmitterEllipse && (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) continue;
            if (e.shape == kEmitterDiamond && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f) continue;
            if (e.shape == kEmitterLine) v = u;
            break;
        }
        Append(*s, e.xmin + (e.xmax - e.xmin) * u, e.ymin + (e.ymax - e.ymin) * v, type, 1);
    }
}

void ParticleSystem_Update(int32_t system) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    AgeAndSpawn(*s);
    Move(*s);
    UpdateLook(*s);
    for (int32_t e = 0; e < s->emitterCount; ++e) {
        const ParticleEmitter& emitter = s->emitters[e];
        if (emitter.inUse && emitter.streamNumber != 0) ParticleEmitter_Burst(system, e, emitter.streamType, emitter.streamNumber);
    }
}

void ParticleSystem_UpdateAll() {
    for (int32_t i = 0; i < Particles.systemCount; ++i)
        if (Particles.systems[i] && Particles.systems[i]->autoUpdate) ParticleSystem_Update(i);
}
