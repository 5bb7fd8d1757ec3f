// world/collision_geometry.h: the shape tests behind instance collisions: rotated rectangles by separating axes, and the point-in-ellipse test.
#pragma once

#include <cstdint>

#include "resources/sprites/sprite.h"

struct RotatedPoint {
    double x, y;
};

// Corners in order around the rectangle; whole numbers held as doubles.
struct RotatedRect {
    RotatedPoint c[4];
};

// Unit normals of the edges c0->c1 and c1->c2.
void RotatedRect_EdgeNormals(const RotatedRect& rect, RotatedPoint out[2]);
// Separating axes: both rectangles' edge normals. Touching counts as separated.
bool RotatedRect_Overlap(const RotatedRect& a, const RotatedRect& b);
// Separating axes: the rectangle's edge normals and the segment's normal.
bool RotatedRect_SegmentOverlap(const RotatedRect& rect, double x1, double y1, double x2, double y2);
// The ellipse inscribed in the rectangle, with its centre and half-sizes as whole numbers; an
// ellipse with a zero half-size holds no point.
bool Ellipse_ContainsPoint(const SpriteRect& rect, double px, double py);

// v truncated toward zero, or rounded to the nearest integer with ties to even; NaN and values
// outside the int32 range give INT32_MIN, as the hardware conversion does.
int32_t Collision_WholeNumber(double v, bool truncate);
