// graphics/projection.h: the 3D-mode switch, the depth of 2D drawing, the projection setters, the
// world-transform stack, the scripts' matrix stack and the view frustum, with their built-ins.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/game_header.h"  // LayerMode
#include "graphics/matrix.h"

extern bool Graphics3DMode;  // d3d_start .. d3d_end
// Set by a script's orthographic projection, cleared by the other projections; sprite drawing does
// not cull while it is set. Surface targets save and restore it.
extern bool GraphicsScriptOrtho;
// The z of 2D vertices.
extern float GraphicsDrawDepth;

constexpr int kProjectionStackSize = 51;  // indices 0 .. 50

// Flushes and switches perspective and z testing when the mode changes; always true.
bool GR_D3D_Set3DMode(bool on);
// Clamped to -16000 .. 16000 in layer or 3D mode; 0 otherwise.
void GR_SetDrawDepth(float depth);

void Projection_SetLookAt(const Vector3& from, const Vector3& to, const Vector3& up);
void Projection_SetPerspectiveFov(float fovDegrees, float aspect, float zNear, float zFar);
void Projection_SetOrtho(float x, float y, float width, float height, float angle);
void Projection_SetPerspective(float x, float y, float width, float height, float angle);

// The world transform's stack: false when full or empty.
void TransformStack_Clear();
bool TransformStack_IsEmpty();
bool TransformStack_Push();
bool TransformStack_Pop();
bool TransformStack_Top();
bool TransformStack_Discard();

// The scripts' matrix stack, never sent to the device. Entry 0 is the identity at registration.
void MatrixStack_Clear();
int32_t MatrixStack_TopIndex();
const Matrix4x4& MatrixStack_Top();

// The d3d projection and transform built-ins and the matrix built-ins, in their registration order
// among the 3D family.
void Projection_RegisterBuiltins();
void Projection_RegisterMatrixBuiltins();
void Projection_RegisterMatrixStackBuiltins();
