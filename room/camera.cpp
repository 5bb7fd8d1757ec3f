// room/camera.cpp: CCamera: matrices and their products, rebuilding from the rectangle, applying to the device, following a target, scripts and the saved record.
#include "room/camera.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/argument_fetch.h"
#include "core/event_context.h"
#include "core/game_header.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "graphics/gr_d3d.h"
#include "library/buffers/buffer.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "world/instance.h"
#include "world/instance_id_map.h"
#include "world/object_table.h"

namespace {

constexpr float kNear = 1.0f, kFar = 32000.0f;
constexpr float kOrthoEyeZ = -16000.0f;  // halfway into the depth range
constexpr double kTwoPi = 6.2831854820251465;  // 2 pi rounded to single precision

// Orthographic, no shear, and no room axis feeding depth; NaN counts as not 0.
bool Is2DPair(const Matrix4x4& projection, const Matrix4x4& view) {
    for (int e : {11, 4, 8, 1, 9, 2, 6}) {
        if (!(projection.m[e] == 0.0f)) return false;
    }
    return view.m[2] == 0.0f && view.m[6] == 0.0f;
}

// The look-at both builds share: towards (cx, cy, 0) from eyeZ, with up turned by the angle.
void LookAt(Matrix4x4* out, float cx, float cy, float eyeZ, float angle) {
    const float a = -angle * kDegreesToRadians;
    const Vector3 eye = {cx, cy, eyeZ};
    const Vector3 target = {cx, cy, 0.0f};
    const Vector3 up = {float(std::sin(double(a))), float(std::cos(double(a))), 0.0f};
    Matrix_BuildLookAt(out, &eye, &target, &up);
}


// One axis of following: the new corner for target position t with the view at `corner`.
float FollowAxis(float corner, float size, float border, float t) {
    if (2.0f * border >= size) return t - size * 0.5f;
    if (corner > t - border) return t - border;
    if (t + border > corner + size) return t + border - size;
    return corner;
}

float ClampToRoom(float corner, float size, int32_t roomSize) {
    if (corner < 0.0f) corner = 0.0f;
    if (corner + size > float(roomSize)) corner = float(roomSize) - size;
    return corner;
}

float LimitSpeed(float corner, float wanted, float speed) {
    if (speed < 0.0f) return wanted;
    if (wanted < corner - speed) wanted = corner - speed;
    if (wanted > corner + speed) wanted = corner + speed;
    return wanted;
}

// ---- Typed buffer items of the saved record ----------------------------------------------------

void PutF32(IBuffer* buffer, float value) {
    RValue v;
    RValue_SetReal(&v, value);
    buffer->Write(buffer_f32, &v);
}
void PutS32(IBuffer* buffer, int32_t value) {
    RValue v;
    RValue_SetReal(&v, value);
    buffer->Write(buffer_s32, &v);
}
void PutMatrix(IBuffer* buffer, const Matrix4x4& m) {
    for (float e : m.m) PutF32(buffer, e);
}

// Reads keep going after a failure (each then gives a harmless value); `ok` records it.
struct RecordReader {
    IBuffer* buffer;
    bool ok = true;

    RValue Next(int32_t type) {
        RValue v;
        RValue_SetReal(&v, 0);
        if (buffer->Read(type, &v) != 0) ok = false;
        return v;
    }
    int32_t S32() {
        RValue v = Next(buffer_s32);
        return Argument_GetInt32(&v, 0);
    }
    float F32() {
        RValue v = Next(buffer_f32);
        return Argument_GetFloat(&v, 0);
    }
    bool Flag() {
        RValue v = Next(buffer_s32);
        return Argument_GetBool(&v, 0);
    }
    void Matrix(Matrix4x4* m) {
        for (float& e : m->m) e = F32();
    }
};

bool Usable(const CInstance* instance) { return instance && !instance->markedDestroyed && !instance->deactivated; }

}  // namespace

CInstance* Camera_FindTarget(int32_t target) {
    if (target < 0) return nullptr;
    if (target >= kInstanceIdBase) {
        CInstance* instance = Instance_FindById(target);
        return Usable(instance) ? instance : nullptr;
    }
    const CObject* object = Object_FindByIndex(target);
    if (!object) return nullptr;
    for (const ObjectInstanceNode* node = object->allInstances.head; node && node->instance; node = node->next) {
        if (Usable(node->instance)) return node->instance;
    }
    return nullptr;
}

CCamera::CCamera() = default;

void CCamera::RefreshProducts() {
    Matrix_Multiply(&viewProjection, &view, &projection);
    invViewProjection = viewProjection;
    Matrix_Invert(&invViewProjection);
    is2D = Is2DPair(projection, view);
}

void CCamera::SetProjMat(const Matrix4x4& matrix) {
    projection = matrix;
    invProjection = matrix;
    Matrix_Invert(&invProjection);
    RefreshProducts();
}

void CCamera::SetViewMat(const Matrix4x4& matrix) {
    view = matrix;
    invView = matrix;
    Matrix_Invert(&invView);
    RefreshProducts();
}

void CCamera::BuildOrtho(float centreX, float centreY) {
    Matrix4x4 newView, newProjection;
    LookAt(&newView, centreX, centreY, kOrthoEyeZ, angle);
    Matrix_BuildOrtho(&newProjection, viewWidth, viewHeight, kNear, kFar);
    SetViewMat(newView);
    SetProjMat(newProjection);
    needsRebuild = false;
}

void CCamera::BuildPerspective(float centreX, float centreY) {
    Matrix4x4 newView, newProjection;
    // Seen from one view width away through a frustum one unit wide, the plane z = 0 shows exactly
    // the rectangle; the negative height turns room y downwards.
    LookAt(&newView, centreX, centreY, -viewWidth, angle);
    Matrix_BuildPerspective(&newProjection, 1.0f, -(viewHeight / viewWidth), kNear, kFar);
    SetViewMat(newView);
    SetProjMat(newProjection);
    needsRebuild = false;
}

void CCamera::Rebuild(float centreX, float centreY) {
    if (IsPerspective()) {
        BuildPerspective(centreX, centreY);
    } else {
        BuildOrtho(centreX, centreY);
    }
}

void CCamera::Apply() {
    if (needsRebuild) Rebuild(viewX + viewWidth * 0.5f, viewY + viewHeight * 0.5f);

    float x = 0, y = 0, width = 1, height = 1, degrees = 0;
    if (IsPerspective()) {
        if (CurrentRoom) {
            width = float(CurrentRoom->width);
            height = float(CurrentRoom->height);
        }
    } else {
        // Rows 0, 1 and 3 of the inverse view-projection are the room's steps per clip unit in x and
        // y and the room point under the clip origin; H and V span the clip square.
        const float* m = invViewProjection.m;
        const double h[3] = {2.0 * m[0], 2.0 * m[1], 2.0 * m[2]};
        const double v[3] = {2.0 * m[4], 2.0 * m[5], 2.0 * m[6]};
        const double h2 = h[0] * h[0] + h[1] * h[1] + h[2] * h[2];
        const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        const double w = h2 > 0.0 ? std::sqrt(h2) : 0.0;
        const double ht = v2 > 0.0 ? std::sqrt(v2) : 0.0;
        width = float(w);
        height = float(ht);
        x = float(invView.m[12] - w * 0.5);
        y = float(invView.m[13] - ht * 0.5);
        // A view of no height has no up direction: it counts as unturned.
        if (ht > 0.0) {
            const double n = 1.0 / ht;
            double a = std::acos(std::clamp(v[1] * n, -1.0, 1.0));
            if (v[0] * n < 0.0) a = kTwoPi - a;
            degrees = float(a / kTwoPi * 360.0);
        }
    }
    GraphicsViewData& g = GraphicsView;
    g.viewX = x;
    g.viewY = y;
    g.viewWidth = width;
    g.viewHeight = height;
    g.viewAngle = degrees;
    GR_SetViewRegion(x, y, width, height, degrees);

    // Room y grows downwards on screen: the device gets the projection flipped in y; the camera's
    // own projection stays as it is.
    Matrix4x4 device = projection;
    for (int e : {1, 5, 9, 13}) device.m[e] = -device.m[e];
    GR_D3D_SetMatrix(kMatrixView, &view);
    GR_D3D_SetMatrix(kMatrixProjection, &device);
}

void CCamera::Update() {
    if (updateScript != -1) {
        // A script that destroyed this camera leaves nothing to rebuild.
        if (!RunScript(updateScript)) return;
    } else if (CInstance* followed = Camera_FindTarget(target)) {
        if (followed->bboxDirty) followed->Compute_BoundingBox(true);
        const float tx = std::floor(followed->x), ty = std::floor(followed->y);
        const float hw = viewWidth * 0.5f, hh = viewHeight * 0.5f;
        float newX = FollowAxis(viewX, viewWidth, borderX, tx);
        float newY = FollowAxis(viewY, viewHeight, borderY, ty);
        if (CurrentRoom) {
            newX = ClampToRoom(newX, viewWidth, CurrentRoom->width);
            newY = ClampToRoom(newY, viewHeight, CurrentRoom->height);
        }
        viewX = LimitSpeed(viewX, newX, speedX);
        viewY = LimitSpeed(viewY, newY, speedY);
        Rebuild(viewX + hw, viewY + hh);
    }
    if (needsRebuild) Rebuild(viewX + viewWidth * 0.5f, viewY + viewHeight * 0.5f);
}

bool CCamera::RunScript(int32_t script) {
    if (script == -1) return true;
    CInstance* self = nullptr;
    if (ScriptObjectsEnabled) {
        // With script objects on the global object is self; variable access reads it as an object base.
        self = reinterpret_cast<CInstance*>(GlobalScriptObject);
    } else {
        self = CameraManager.ScriptInstance();
        if (!self) return true;
    }
    const int32_t ownId = id;
    const int32_t savedEventObject = EventContext.objectIndex;
    EventContext.objectIndex = ownId;
    RValue result;
    RValue_SetUndefined(&result);
    Script_Run(script, self, self, 0, &result, nullptr);
    RValue_FreeIfNeeded(&result);
    EventContext.objectIndex = savedEventObject;
    // Ids are not handed out twice, so a camera that a script destroyed is not found again.
    return CameraManager.GetCamera(ownId) == this;
}

void CCamera::CopyView(const CCamera& other) {
    projection = other.projection;
    view = other.view;
    viewProjection = other.viewProjection;
    invProjection = other.invProjection;
    invView = other.invView;
    invViewProjection = other.invViewProjection;
    viewX = other.viewX;
    viewY = other.viewY;
    viewWidth = other.viewWidth;
    viewHeight = other.viewHeight;
    angle = other.angle;
}

void CCamera::GetViewProjMat(float out[16]) const {
    std::copy(std::begin(viewProjection.m), std::end(viewProjection.m), out);
}

void CCamera::GetInvViewProjMat(float out[16]) const {
    std::copy(std::begin(invViewProjection.m), std::end(invViewProjection.m), out);
}

void CCamera::Save(IBuffer* buffer) const {
    PutS32(buffer, id);
    for (const Matrix4x4* m : {&projection, &view, &viewProjection, &invProjection, &invView, &invViewProjection}) {
        PutMatrix(buffer, *m);
    }
    for (float f : {viewX, viewY, viewWidth, viewHeight, speedX, speedY, borderX, borderY, angle}) PutF32(buffer, f);
    for (int32_t i : {target, beginScript, endScript, updateScript}) PutS32(buffer, i);
    PutS32(buffer, is2D ? 1 : 0);
    PutS32(buffer, needsRebuild ? 1 : 0);
}

bool CCamera::Load(IBuffer* buffer) {
    RecordReader r{buffer};
    id = r.S32();
    for (Matrix4x4* m : {&projection, &view, &viewProjection, &invProjection, &invView, &invViewProjection}) {
        r.Matrix(m);
    }
    for (float* f : {&viewX, &viewY, &viewWidth, &viewHeight, &speedX, &speedY, &borderX, &borderY, &angle}) {
        *f = r.F32();
    }
    for (int32_t* i : {&target, &beginScript, &endScript, &updateScript}) *i = r.S32();
    is2D = r.Flag();
    needsRebuild = r.Flag();
    return r.ok;
}
