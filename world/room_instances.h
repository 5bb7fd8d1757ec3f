// world/room_instances.h: what the world keeps of a room: its instance lists and whether it persists.
// The room (room/room.h) derives from it; the world walks the current room through it.
#pragma once

#include "world/instance_list.h"

class CInstance;

struct RoomInstances {
    bool persistent = false;
    InstanceList active;  // ascending depth
    InstanceList deactivated;

    // Off the deactivated and the active list, wherever it is found; not deleted.
    void UnlinkInstance(CInstance* instance);
};

// The current room's part, null between rooms. The room layer sets it together with its CurrentRoom.
extern RoomInstances* CurrentRoomInstances;
