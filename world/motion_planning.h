// world/motion_planning.h: straight-line and potential-field steps towards a goal, and the paths they would take.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

// Potential-field settings; "mp_potential_settings" alone changes them, and they last the whole run.
extern float MP_MaxRotation;
extern float MP_RotationStep;
extern float MP_AheadSteps;
extern bool MP_RotateOnSpot;

// Values below 1 become 1.
void MP_SetPotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
// -3: free of solids (of all instances with checkAll); any other target: not meeting it.
bool MP_PlaceFree(CInstance* self, float x, float y, int32_t target, bool checkAll);
// Degrees counter-clockwise, y down.
float MP_PointDirection(float x1, float y1, float x2, float y2);
// One step; true when this step reaches the goal (also when the last step was blocked).
bool MP_LinearStep(CInstance* self, float x, float y, float step, int32_t target, bool checkAll);
bool MP_PotentialStep(CInstance* self, float x, float y, float step, int32_t target, bool checkAll);
// The steps simulated into the path (straight, open, speed 100); self ends where it started. False
// when the goal is not reached (the path then holds the way tried).
bool MP_LinearPath(CInstance* self, CPath* path, float x, float y, float step, int32_t target, bool checkAll);
bool MP_PotentialPath(CInstance* self, CPath* path, float x, float y, float step, float factor, int32_t target,
                      bool checkAll);
