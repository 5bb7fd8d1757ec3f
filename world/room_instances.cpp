// world/room_instances.cpp: a room's instance lists as the world sees them.
#include "world/room_instances.h"

RoomInstances* CurrentRoomInstances = nullptr;

void RoomInstances::UnlinkInstance(CInstance* instance) {
    if (deactivated.Contains(instance)) deactivated.Unlink(instance);
    if (active.Contains(instance)) active.Unlink(instance);
}
