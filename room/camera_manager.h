// room/camera_manager.h: the camera manager: every camera by id, the active and default cameras, the view slots, the cameras' saved section.
#pragma once

#include <cstdint>

#include "room/camera.h"

class CInstance;
class IBuffer;
struct RoomView;

// Slot 0 holds the default camera, slot 1 + i the camera of view i of the current room.
constexpr int kCameraViewSlots = 9;

// Owns every camera; ids count up from 0 after a reset and are not handed out twice before the
// next one. The array stays in ascending id order, which lets a failed search stop early.
class CCameraManager {
public:
    CCameraManager() = default;
    // Frees every camera and the array; the camera script instance is left to the object table.
    ~CCameraManager();
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    // A new camera with the next id, appended.
    CCamera* CreateCamera();
    // A camera for a room view: its rectangle, borders, speeds and followed object, orthographic
    // around the rectangle's centre. Null for a null view.
    CCamera* CreateFromRoomView(const RoomView* view);
    // A new camera with the source's rectangle, speeds, borders, angle, target, scripts and matrices;
    // null when no camera has that id.
    CCamera* CloneCamera(int32_t id);
    // Null when no camera has that id.
    CCamera* GetCamera(int32_t id);
    // The array index of the camera with that id, -1 when none.
    int32_t IndexOf(int32_t id);
    // The camera of that id becomes the active one (null when there is none); returns it.
    CCamera* SetActiveCamera(int32_t id);
    CCamera* GetActiveCamera() const { return active; }
    // Frees the camera, clearing the active camera if it was this one, and refreshes the view
    // slots. Returns the id, or -1 when no camera has it.
    int32_t DestroyCamera(int32_t id);
    // The default camera and the current room's view cameras into the slots.
    void UpdateViewSlots();
    // Room start: the camera script instance when missing, then the view slots.
    void RoomStart();
    // Room end: the camera script instance is deleted.
    void RoomEnd();
    // Every camera freed, the camera script instance deleted, next id 0, no active camera, slots empty.
    void Reset();

    // The cameras section of a saved game: s32 slot count, then per slot an s32 present flag and
    // a camera record.
    void Save(IBuffer* buffer) const;
    // Replaces every camera with the section's. False, with the cameras left as they were, when the
    // section is cut short. Loaded cameras keep their ids (a saved -1 takes the next id), and the
    // next id is raised past them so that no later camera repeats one. The slots stay empty until
    // the next refresh.
    bool Load(IBuffer* buffer);

    int32_t Count() const { return count; }
    CCamera* At(int32_t index) const { return index >= 0 && index < count ? cameras[index] : nullptr; }
    CCamera* ViewSlot(int slot) const { return slot >= 0 && slot < kCameraViewSlots ? viewSlots[slot] : nullptr; }
    // Self and other of camera scripts while script objects are off; null outside a room.
    CInstance* ScriptInstance() const { return scriptInstance; }

private:
    void Append(CCamera* camera);
    void FreeAll();

    int32_t nextId = 0;
    CCamera* active = nullptr;           // one of the cameras, or null
    CInstance* scriptInstance = nullptr; // owned: a bare instance at (0, 0), id 0, object -1
    CCamera** cameras = nullptr;         // owned, memory manager; `count` entries
    int32_t count = 0;
    int32_t capacity = 1;                // doubles when an append finds it full
    CCamera* viewSlots[kCameraViewSlots] = {};
    int32_t lastFound = 0;               // array index of the last successful search
};

extern CCameraManager CameraManager;
// The id of the default camera, -1 before one is made.
extern int32_t DefaultCameraId;

// The default camera, made when layered game data is loaded.
void Camera_CreateDefault();
// The camera_* and view_* built-ins.
void RegisterCameraFunctions();
