// runner/instance_advance.h: the step's per-instance advances: the animation advance and the motion phase.
#pragma once

class CInstance;

// Other event numbers these advances perform.
constexpr int kOtherAnimationEnd = 7;
constexpr int kOtherPathEnd = 8;

// image_index moves by image_speed (in layer mode scaled by the sprite's playback speed); past the
// last frame, or below 0, it wraps by the frame count and Animation End runs. A pass that knows no
// active instance has an Animation End handler says so with `endEvent` false: the event is not looked up.
void Instance_AdvanceAnimation(CInstance* instance, bool endEvent = true);
// The motion phase: the room's physics world is stepped when it has one (true); otherwise every
// active instance gets friction and gravity, advances along its path (End of Path when it ends)
// and moves by its speed (false).
bool HandleInstanceMovement(bool anyOnPath);
