// room/particles/particle_builtins.h: the particle family of built-ins (part_* and effect_*), registered from one table.
#pragma once

// Registers the family in its order (a row's position is its id); the three layer rows only in layer mode.
void RegisterParticleFunctions();
