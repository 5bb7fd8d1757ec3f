// room/default_camera.cpp: the default camera of layered game data and the cache that spares it
// rebuilding its matrices for the rectangles drawn every frame.
#include "room/default_camera.h"

#include <cmath>

#include "graphics/debug_overlay.h"
#include "graphics/gr_d3d.h"
#include "library/math_routines.h"
#include "room/camera.h"
#include "room/camera_manager.h"

namespace {

// A slot's target field is its last-used stamp: -1, a constructed camera's value, marks it free.
CCamera CameraCache[kCameraCacheSlots];

int32_t FrameStamp() { return DebugOverlay.presentedFrames; }

// Compared with a tolerance and not exactly, so a rectangle that differs only by rounding still
// finds its slot.
bool Near(float a, float b) { return std::fabs(double(a) - double(b)) <= MathEpsilon; }

}  // namespace

CCamera* CameraCache_Find(float x, float y, float width, float height, float angle) {
    for (CCamera& slot : CameraCache) {
        // A free slot still has the rectangle of a constructed camera, which must not count as a
        // match.
        if (slot.target == -1) continue;
        if (Near(slot.viewHeight, height) && Near(slot.viewWidth, width) && Near(slot.viewX, x) &&
            Near(slot.viewY, y) && Near(slot.angle, angle)) {
            // A hit renews the stamp, so a rectangle that is drawn every frame is not the one
            // Store replaces.
            slot.target = FrameStamp();
            return &slot;
        }
    }
    return nullptr;
}

void CameraCache_Store(const CCamera& camera) {
    CCamera* chosen = nullptr;
    for (CCamera& slot : CameraCache) {
        if (slot.target == -1) {
            chosen = &slot;
            break;
        }
        // The comparison is strict, so on equal stamps the lower slot goes: with stamps 7, 5, 5
        // the second slot is chosen.
        if (!chosen || slot.target < chosen->target) chosen = &slot;
    }
    chosen->CopyView(camera);
    // Stamped after the copy, so the field holds the frame and not a followed object from the
    // source camera.
    chosen->target = FrameStamp();
}

void CameraCache_Clear() {
    for (CCamera& slot : CameraCache) slot = CCamera();
}

void Camera_SetDefaultView(float x, float y, float width, float height, float angle) {
    CCamera* camera = CameraManager.GetCamera(DefaultCameraId);
    if (!camera) return;
    if (camera->Is2D()) {
        if (const CCamera* cached = CameraCache_Find(x, y, width, height, angle)) {
            camera->CopyView(*cached);
            // The copied matrices already belong to this rectangle, so no rebuild is due.
            camera->needsRebuild = false;
        } else {
            camera->viewX = x;
            camera->viewY = y;
            camera->viewWidth = width;
            camera->viewHeight = height;
            camera->angle = angle;
            camera->BuildOrtho(x + width * 0.5f, y + height * 0.5f);
            // Stored only after the matrices are built, since a later hit copies them without
            // building again.
            CameraCache_Store(*camera);
        }
    } else {
        camera->viewX = x;
        camera->viewY = y;
        camera->viewWidth = width;
        camera->viewHeight = height;
        camera->angle = angle;
        // The perspective case builds its matrices on each call and neither reads nor fills the
        // cache.
        camera->BuildPerspective(x + width * 0.5f, y + height * 0.5f);
        camera->Apply();
        GraphicsViewData& g = GraphicsView;
        g.viewX = x;
        g.viewY = y;
        g.viewWidth = width;
        g.viewHeight = height;
        g.viewAngle = angle;
        // The plane z = 0 shows exactly the rectangle.
        GR_SetViewRegion(x, y, width, height, angle);
    }
    CameraManager.SetActiveCamera(DefaultCameraId);
    camera->Apply();
}
