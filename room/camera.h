// room/camera.h: CCamera, one camera: the rectangle of the room it shows, its matrices, the target it follows and its scripts.
#pragma once

#include <cstdint>

#include "graphics/matrix.h"

class IBuffer;

// Bytes of one saved camera in a buffer of alignment 1: s32 id, six matrices of 16 f32, nine f32
// (rectangle, speeds, borders, angle), four s32 (target, three scripts), two flags as s32.
constexpr int32_t kCameraRecordBytes = 448;

// A plain record owned by the camera manager. The matrices and their products are kept together:
// change them only through SetProjMat and SetViewMat. The rectangle, angle, speeds, borders, target
// and scripts are free fields; storing the rectangle or the angle does not rebuild the matrices.
class CInstance;
// The instance a camera or view follows: an instance id, or the first usable (not destroyed, not
// deactivated) instance of an object and its descendants; null for none. The object walk ends at an
// entry without an instance.
CInstance* Camera_FindTarget(int32_t target);

class CCamera {
public:
    CCamera();

    // Store the matrix, then the products, the inverses and the 2D flag.
    void SetProjMat(const Matrix4x4& matrix);
    void SetViewMat(const Matrix4x4& matrix);
    // Both matrices from the rectangle's size and the angle, looking at (centreX, centreY); clears
    // the rebuild flag.
    void BuildOrtho(float centreX, float centreY);
    void BuildPerspective(float centreX, float centreY);
    // Perspective when the projection already is one (element 11 not 0), else orthographic.
    void Rebuild(float centreX, float centreY);
    // The device's view and projection and the view region become this camera's.
    void Apply();
    // Once per frame: the update script, or else following the target; then a pending rebuild.
    void Update();
    // Runs a script with this camera's id as event_object; -1 runs nothing. False when the script
    // destroyed this camera: the caller must not touch it again.
    bool RunScript(int32_t script);
    bool RunBeginScript() { return RunScript(beginScript); }
    bool RunEndScript() { return RunScript(endScript); }
    // Copies the matrices, rectangle and angle of another camera, nothing else.
    void CopyView(const CCamera& other);

    void GetViewProjMat(float out[16]) const;
    void GetInvViewProjMat(float out[16]) const;
    const Matrix4x4& GetProjMat() const { return projection; }
    const Matrix4x4& GetViewMat() const { return view; }
    const Matrix4x4& GetInvViewMat() const { return invView; }
    int32_t GetId() const { return id; }
    bool Is2D() const { return is2D; }
    bool NeedsRebuild() const { return needsRebuild; }
    bool IsPerspective() const { return projection.m[11] != 0.0f; }

    // One record of kCameraRecordBytes in a buffer of alignment 1, through the typed writes.
    void Save(IBuffer* buffer) const;
    // False when the buffer ran out before the record was whole; the camera is then partly read.
    bool Load(IBuffer* buffer);

    int32_t id = -1;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;  // room units, top-left corner and size
    float speedX = 0, speedY = 0;    // largest move per update while following; negative: no limit
    float borderX = 0, borderY = 0;  // distance the target keeps from the edges
    float angle = 0;                 // degrees
    int32_t target = -1;             // -1 none; below 100000 an object index, else an instance id
    int32_t beginScript = -1, endScript = -1, updateScript = -1;
    bool needsRebuild = false;       // the rectangle or angle changed since the matrices were built

private:
    void RefreshProducts();

    Matrix4x4 projection = kMatrixIdentity;
    Matrix4x4 view = kMatrixIdentity;
    Matrix4x4 viewProjection = {};
    Matrix4x4 invProjection = kMatrixIdentity;
    Matrix4x4 invView = kMatrixIdentity;
    Matrix4x4 invViewProjection = {};
    bool is2D = true;  // orthographic and untilted: drawing may cull against the view
};
