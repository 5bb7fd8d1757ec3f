// room/camera_manager.cpp: CCameraManager: creating, finding and destroying cameras, the view slots, room start and end, the saved section.
#include "room/camera_manager.h"

#include <algorithm>
#include <limits>
#include <cstring>
#include <iterator>
#include <new>

#include "core/argument_fetch.h"
#include "core/memory_manager.h"
#include "library/buffers/buffer.h"
#include "room/room.h"
#include "world/instance.h"

// Owns the cameras of the running game in one growing array and hands them out by id. Creation
// appends with the next id and destruction closes the gap, while Load sorts what it read before
// adopting it, so ids stay in ascending order for the search in IndexOf. The view slots and the
// active pointer only borrow cameras from that array, so code that frees a camera also has to
// refresh or clear them. RoomStart fills the slots again for the current room, and Reset empties
// everything and restarts the ids.
CCameraManager CameraManager;
int32_t DefaultCameraId = -1;

namespace {

// The camera is constructed in place in a block from the memory manager, so it has to be released
// through FreeCamera and not with a plain delete.
CCamera* AllocCamera() {
    void* block = MemoryManager_Alloc(sizeof(CCamera), "Camera", __LINE__, true);
    return new (block) CCamera();
}

void FreeCamera(CCamera* camera) {
    if (!camera) return;
    camera->~CCamera();
    MemoryManager_Free(camera);
}

}  // namespace

CCameraManager::~CCameraManager() { FreeAll(); }

void CCameraManager::FreeAll() {
    for (int32_t i = 0; i < count; ++i) FreeCamera(cameras[i]);
    MemoryManager_Free(cameras);
    cameras = nullptr;
    count = 0;
    // Back to 1 and not 0, because Append grows by doubling and a capacity of 0 would stay 0. The
    // next id is left alone here; Load relies on that when it compares it with the saved ids.
    capacity = 1;
    active = nullptr;
    lastFound = 0;
    // GetCamera reads the id through these pointers before it looks at the array, so one left
    // behind would be read after its camera was freed.
    std::fill(std::begin(viewSlots), std::end(viewSlots), nullptr);
}

void CCameraManager::Append(CCamera* camera) {
    if (!cameras || count == capacity) {
        // The first append allocates without doubling, so the capacity runs 1, 2, 4, 8: the third
        // camera raises it to 4 and the fifth to 8.
        if (cameras) capacity *= 2;
        cameras = static_cast<CCamera**>(
            MemoryManager_Realloc(cameras, sizeof(CCamera*) * size_t(capacity), "Camera", __LINE__));
    }
    cameras[count++] = camera;
}

CCamera* CCameraManager::CreateCamera() {
    CCamera* camera = AllocCamera();
    camera->id = nextId;
    // Ids count up from 0; one past the top of the range would wrap to negative ids.
    if (nextId < std::numeric_limits<int32_t>::max()) ++nextId;
    Append(camera);
    return camera;
}

CCamera* CCameraManager::CreateFromRoomView(const RoomView* view) {
    if (!view) return nullptr;
    CCamera* camera = CreateCamera();
    camera->viewX = view->x;
    camera->viewY = view->y;
    camera->viewWidth = view->width;
    camera->viewHeight = view->height;
    camera->borderX = float(view->borderH);
    camera->borderY = float(view->borderV);
    camera->speedX = float(view->speedH);
    camera->speedY = float(view->speedV);
    camera->target = view->followObject;
    camera->angle = 0;
    // The matrices are built around the centre: a view at x 100 with width 640 gives 100 + 640 *
    // 0.5 = 420.
    camera->BuildOrtho(view->x + view->width * 0.5f, view->y + view->height * 0.5f);
    return camera;
}

CCamera* CCameraManager::CloneCamera(int32_t id) {
    const CCamera* source = GetCamera(id);
    if (!source) return nullptr;
    // The append may move the array, but that holds only pointers, so the source camera stays
    // where it is and can still be read below.
    CCamera* camera = CreateCamera();
    camera->viewX = source->viewX;
    camera->viewY = source->viewY;
    camera->viewWidth = source->viewWidth;
    camera->viewHeight = source->viewHeight;
    camera->speedX = source->speedX;
    camera->speedY = source->speedY;
    camera->borderX = source->borderX;
    camera->borderY = source->borderY;
    camera->angle = source->angle;
    camera->target = source->target;
    camera->beginScript = source->beginScript;
    camera->endScript = source->endScript;
    camera->updateScript = source->updateScript;
    camera->SetViewMat(source->GetViewMat());
    camera->SetProjMat(source->GetProjMat());
    return camera;
}

int32_t CCameraManager::IndexOf(int32_t id) {
    if (id == -1) return -1;
    // The remembered index may be out of date after a removal or a load, so its range and id are
    // checked again before it is trusted.
    if (lastFound >= 0 && lastFound < count && cameras[lastFound] && cameras[lastFound]->id == id) return lastFound;
    for (int32_t i = 0; i < count; ++i) {
        const CCamera* camera = cameras[i];
        if (!camera) continue;
        if (camera->id == id) {
            lastFound = i;
            return i;
        }
        // Relies on the ascending order: with ids 0, 2 and 5, a search for 3 ends at 5. An array
        // out of order would hide cameras that exist.
        if (camera->id > id) break;
    }
    return -1;
}

CCamera* CCameraManager::GetCamera(int32_t id) {
    for (CCamera* slot : viewSlots) {
        if (slot && slot->id == id) return slot;
    }
    const int32_t index = IndexOf(id);
    return index >= 0 ? cameras[index] : nullptr;
}

CCamera* CCameraManager::SetActiveCamera(int32_t id) {
    active = GetCamera(id);
    return active;
}

int32_t CCameraManager::DestroyCamera(int32_t id) {
    const int32_t index = IndexOf(id);
    if (index < 0) return -1;
    CCamera* camera = cameras[index];
    if (active == camera) active = nullptr;
    FreeCamera(camera);
    // Closes the gap so that order is kept: with five cameras and index 2, the two pointers behind
    // it move down one place.
    std::memmove(cameras + index, cameras + index + 1, sizeof(CCamera*) * size_t(count - index - 1));
    --count;
    cameras[count] = nullptr;
    // Has to follow the removal. The refresh searches the array and does not read the old slots,
    // so a slot still pointing at the freed camera is overwritten without being followed.
    UpdateViewSlots();
    return id;
}

void CCameraManager::UpdateViewSlots() {
    auto find = [this](int32_t id) {
        const int32_t index = IndexOf(id);
        return index >= 0 ? cameras[index] : nullptr;
    };
    viewSlots[0] = find(DefaultCameraId);
    for (int i = 0; i < kRoomViewCount; ++i) {
        viewSlots[1 + i] = CurrentRoom ? find(CurrentRoom->views[i].cameraId) : nullptr;
    }
}

void CCameraManager::RoomStart() {
    if (!scriptInstance) {
        scriptInstance = new CInstance(0.0f, 0.0f, 0, -1);
        scriptInstance->object_index = -1;
    }
    UpdateViewSlots();
}

void CCameraManager::RoomEnd() {
    Instance_Free(scriptInstance);
    scriptInstance = nullptr;
}

void CCameraManager::Reset() {
    FreeAll();
    // Deleted, not only forgotten: nothing else holds it.
    RoomEnd();
    nextId = 0;
}

void CCameraManager::Save(IBuffer* buffer) const {
    buffer->WriteInt32(count);
    for (int32_t i = 0; i < count; ++i) {
        buffer->WriteInt32(cameras[i] ? 1 : 0);
        if (cameras[i]) cameras[i]->Save(buffer);
    }
}

bool CCameraManager::Load(IBuffer* buffer) {
    RValue value;
    RValue_SetReal(&value, 0);
    // Each item is read into `value`; false when the buffer had none left.
    auto next = [&]() { return buffer->Read(buffer_s32, &value) == 0; };
    if (!next()) return false;
    const int32_t slots = Argument_GetInt32(&value, 0);

    // Read whole before anything is replaced, so a section cut short leaves the cameras as they were.
    CCameraManager loaded;
    for (int32_t i = 0; i < slots; ++i) {
        if (!next()) return false;
        if (!Argument_GetBool(&value, 0)) continue;
        // Allocated directly and not through CreateCamera, so that a section that is refused has
        // used up no ids.
        CCamera* camera = AllocCamera();
        const bool whole = camera->Load(buffer);
        // Appended even when its record was cut short, so that the destructor of the temporary
        // manager frees it on the early return.
        loaded.Append(camera);
        if (!whole) return false;
    }

    int32_t highest = -1;
    for (int32_t i = 0; i < loaded.count; ++i) highest = std::max(highest, loaded.cameras[i]->id);
    // A saved id at the top of the range leaves no id for the next camera: the section is refused.
    if (int64_t(highest) + 1 + loaded.count > std::numeric_limits<int32_t>::max()) return false;
    FreeAll();
    // With a next id of 3 and a highest saved id of 7 the next id becomes 8. An empty section has
    // highest -1 and changes nothing.
    nextId = std::max(nextId, highest + 1);
    for (int32_t i = 0; i < loaded.count; ++i) {
        if (loaded.cameras[i]->id == -1) loaded.cameras[i]->id = nextId++;
    }
    // Saved ids 4, -1, 2 with next id 0 have become 4, 5, 2 by now and are sorted to 2, 4, 5, the
    // order IndexOf needs.
    std::stable_sort(loaded.cameras, loaded.cameras + loaded.count,
                     [](const CCamera* a, const CCamera* b) { return a->id < b->id; });
    cameras = loaded.cameras;
    count = loaded.count;
    capacity = loaded.capacity;
    // Ownership has moved to this manager; without clearing the pointer and the count, the
    // temporary's destructor would free the cameras just adopted.
    loaded.cameras = nullptr;
    loaded.count = 0;
    return true;
}

// Only the id is recorded. View slot 0 picks the camera up at the next UpdateViewSlots.
void Camera_CreateDefault() { DefaultCameraId = CameraManager.CreateCamera()->id; }
