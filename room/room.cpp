// room/room.cpp: making, linking, sweeping and deleting a room's instances.
#include "room/room.h"

#include "resources/object_table.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"

int32_t LastInstanceId = 0;
CRoom* CurrentRoom = nullptr;

CRoom::~CRoom() {
    DeleteDeactivatedInstances();
    DeleteActiveInstances();
}

CInstance* CRoom::Link(CInstance* instance) {
    // TODO: the physics body, the layer placement and the collision tree entry arrive with their
    // subsystems.
    active.InsertByDepth(instance);
    InstanceIdMap_Insert(instance);
    return instance;
}

CInstance* CRoom::CreateInstance(float x, float y, int32_t objectIndex) {
    return Link(new CInstance(x, y, ++LastInstanceId, objectIndex, true));
}

CInstance* CRoom::CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex) {
    auto* instance = new CInstance(x, y, ++LastInstanceId, objectIndex, true);
    instance->depth = depth;
    return Link(instance);
}

void CRoom::UnlinkInstance(CInstance* instance) {
    if (deactivated.Contains(instance)) deactivated.Unlink(instance);
    if (active.Contains(instance)) active.Unlink(instance);
}

void CRoom::DeleteInstance(CInstance* instance) {
    // TODO: the instance leaves its layer first once layers exist.
    InstanceIdMap_Delete(instance->id);
    // The flag may already have changed while the activation pass has not run: the list that
    // holds the instance decides (the deactivated list is the short one to search).
    (deactivated.Contains(instance) ? deactivated : active).Remove(instance, kInstanceDelete);
}

void CRoom::DeleteActiveInstances() {
    while (CInstance* instance = active.head) {
        InstanceIdMap_Delete(instance->id);
        active.Unlink(instance);
        Instance_ResortList.Remove(instance);
        Instance_ObjectChangeList.Remove(instance);
        Instance_ActivationList.Remove(instance);
        delete instance;
    }
}

void CRoom::DeleteDeactivatedInstances() {
    while (CInstance* instance = deactivated.head) {
        InstanceIdMap_Delete(instance->id);
        deactivated.Remove(instance, kInstanceDelete);
    }
}

void CRoom::RemoveDestroyedInstances() {
    // TODO: rebuilding the collision tree after many changes arrives with the tree.
    for (CInstance *instance = active.head, *next; instance; instance = next) {
        next = instance->next;
        if (!instance->markedDestroyed) continue;
        Instance_ResortList.Remove(instance);
        DeleteInstance(instance);
    }
}

void CRoom::ApplyActivation() {
    for (CInstance *instance = deactivated.head, *next; instance; instance = next) {
        next = instance->next;
        if (instance->deactivated) continue;
        deactivated.Unlink(instance);
        active.InsertByDepth(instance);
        if (instance->object) instance->object->AddInstance(instance);
    }
    for (CInstance *instance = active.head, *next; instance; instance = next) {
        next = instance->next;
        if (!instance->deactivated) continue;
        active.Unlink(instance);
        deactivated.PushBack(instance);
        if (instance->object) instance->object->RemoveInstance(instance);
    }
}
