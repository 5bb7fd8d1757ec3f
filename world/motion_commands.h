// world/motion_commands.h: free-place tests and the moves of the calling instance: snapping, towards a point, contact, outside, bounce, wrap, random.
#pragma once

#include <cstdint>

class CInstance;

// Self moved to (x, y) for the test and back after. Free: no solid instance overlaps it; empty: no
// instance at all (precise masks).
bool Place_Free(CInstance* self, float x, float y);
bool Place_Empty(CInstance* self, float x, float y);
// Each snap of 0 or less leaves its coordinate.
void Motion_SnapPosition(CInstance* self, float hsnap, float vsnap);
// For each snap above 0 the coordinate lies within 0.001 of its grid line.
bool Motion_IsSnapped(const CInstance* self, double hsnap, double vsnap);
void Motion_TowardsPoint(CInstance* self, float x, float y, float speed);
// Step by step in the direction to the last free place (at most `maximum` steps, 1000 for 0 or less).
void Motion_Contact(CInstance* self, float direction, float maximum, bool againstAll);
// Step by step until the place is free.
void Motion_Outside(CInstance* self, float direction, float maximum, bool againstAll);
void Motion_Bounce(CInstance* self, bool advanced, bool againstAll);
// The wrap action: only the side the instance leaves by its speed, by its sprite's size.
void Motion_WrapForSpeed(CInstance* self, bool horizontal, bool vertical, int32_t roomWidth, int32_t roomHeight);
// "move_wrap": by position alone, with a margin.
void Motion_Wrap(CInstance* self, bool horizontal, bool vertical, float margin, int32_t roomWidth, int32_t roomHeight);
// Up to `tries` random free places in the room (keeping the box inside), snapped down to the grid.
void Motion_Random(CInstance* self, int32_t hsnap, int32_t vsnap, int32_t tries, int32_t roomWidth, int32_t roomHeight);
// Between the two boxes; 1000000 when a is missing, is b, or is destroyed or deactivated.
float Instance_BoxDistance(CInstance* a, CInstance* b);
// From the point to self's box.
double Motion_DistanceToPoint(CInstance* self, double x, double y);
// The smallest box distance to a live instance of the target; 1000000 when none.
float Motion_DistanceToObject(CInstance* self, CInstance* other, int32_t target);
