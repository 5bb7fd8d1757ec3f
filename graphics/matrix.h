// graphics/matrix.h: the engine's 4x4 matrix and 3-vector, and the routines that multiply, invert and build them.
#pragma once

// Row-major, element (row r, column c) at r * 4 + c, row vectors: v' = v x M, so the translation is
// in elements 12 .. 14 and A x B applies A first. Callers own the storage; nothing here allocates.
struct Matrix4x4 {
    float m[16];
};

struct Vector3 {
    float x, y, z;
};

constexpr Matrix4x4 kMatrixIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Degrees to radians as the engine has always done it: pi / 180 rounded to single precision.
constexpr float kDegreesToRadians = 0.017453292f;

// dest = a x b; dest must be neither a nor b. Returns dest.
Matrix4x4* Matrix_Multiply(Matrix4x4* dest, const Matrix4x4* a, const Matrix4x4* b);
// False, and the matrix untouched, when its determinant is exactly 0.
bool Matrix_Invert(Matrix4x4* matrix);
// Left-handed view from eye towards target.
void Matrix_BuildLookAt(Matrix4x4* dest, const Vector3* eye, const Vector3* target, const Vector3* up);
// Transposes of the usual row-vector rotations: under v x M a positive angle turns clockwise.
void Matrix_BuildRotationX(Matrix4x4* dest, float degrees);
void Matrix_BuildRotationY(Matrix4x4* dest, float degrees);
void Matrix_BuildRotationZ(Matrix4x4* dest, float degrees);
// The usual orientation; the axis is normalised in place.
void Matrix_BuildRotationAxis(Matrix4x4* dest, Vector3* axis, float degrees);
// Left-handed projections; a zero size, fov or aspect, or near equal to far gives the identity.
void Matrix_BuildPerspective(Matrix4x4* dest, float width, float height, float zNear, float zFar);
void Matrix_BuildPerspectiveFov(Matrix4x4* dest, float fovRadians, float aspect, float zNear, float zFar);
void Matrix_BuildOrtho(Matrix4x4* dest, float width, float height, float zNear, float zFar);
// A zero vector stays zero.
void Vector3_Normalise(Vector3* vector);
void Vector3_NormaliseTo(const Vector3* vector, Vector3* out);
// Rotation by angles a, b, c (radians), then scale along the world axes, then translation.
void Matrix_BuildFromTransform(Matrix4x4* dest, float x, float y, float z, float a, float b, float c, float sx,
                               float sy, float sz);
