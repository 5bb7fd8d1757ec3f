// room/particles/effects.h: the twelve ready-made particle effects on two shared systems, one drawn below the
// instances and one above.
#pragma once

#include <cstdint>

constexpr int32_t kEffectKindCount = 12;  // ef_explosion 0 .. ef_snow 11

// What the effects ask of the main loop; the runner fills it at start-up.
struct EffectHooks {
    // Frames counted in the last whole second.
    int32_t (*measuredFps)() = [] { return int32_t(0); };
};
extern EffectHooks Effect_Hooks;

// Size 0 small, 2 large, others medium; colour is an engine colour. Kinds outside 0..11 do nothing.
void Effect_Create(bool above, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// The particles of both systems; at every room start too.
void Effect_Clear();
// Makes a missing below or above system, then the effect types when they do not exist.
void Effect_EnsureSystems();
float Effect_GetSpeedScale();
// All types were freed: the effect types are made again on the next effect.
void Effect_ForgetTypes();
// The shared systems' indices, -1 before the first effect.
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
