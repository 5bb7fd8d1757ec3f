// room/particles/particle_tables.h: the particle engine's global tables, shared by its own files only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory_manager.h"
#include "room/particles/particles.h"

struct TexturePage;
struct TexturePageEntry;

// Slots hold a record or null (free); the tables grow by one slot and never shrink while the game runs.
struct ParticleTables {
    ParticleType** types = nullptr;
    int32_t typeCount = 0;
    ParticleSystem** systems = nullptr;
    int32_t systemCount = 0;
    TexturePage* shapes[kParticleShapeCount] = {};
    // Images of the game data named like the shapes; one found takes the place of its shape's texture.
    TexturePageEntry* embeddedShapes[kParticleShapeCount] = {};
};
extern ParticleTables Particles;

#define PARTICLE_ALLOC(size) MemoryManager_Alloc((size), "Particle_Main", __LINE__, true)
#define PARTICLE_REALLOC(block, size) MemoryManager_Realloc((block), (size), "Particle_Main", __LINE__)
