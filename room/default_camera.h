// room/default_camera.h: the default camera that layered game data draws the whole window, the room and surfaces through, and its cache of view matrices.
#pragma once

#include <cstdint>

class CCamera;

constexpr int kCameraCacheSlots = 16;

// Points the default camera at a room rectangle, from the cache when a slot holds the same
// rectangle and angle, and makes it the applied, active camera. Nothing without a default camera.
void Camera_SetDefaultView(float x, float y, float width, float height, float angle);
// The slot holding that rectangle and angle (within the math epsilon), stamped with this frame;
// null when none does.
CCamera* CameraCache_Find(float x, float y, float width, float height, float angle);
// Into the first free slot, else the one used longest ago.
void CameraCache_Store(const CCamera& camera);
// Every slot free again (a new run).
void CameraCache_Clear();
