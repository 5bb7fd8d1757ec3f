// room/room.h: CRoom, one room: here only its size, persistence and live instance lists, with the routines that make and delete its instances.
#pragma once

#include <cstdint>

#include "world/instance_list.h"

class CInstance;

// Every new instance takes this plus one as its id (stored back); the header sets its start.
extern int32_t LastInstanceId;

// TODO: the rest of the record (settings, backgrounds, views, source record, tiles, layers,
// physics world, copying and loading) arrives with the room table; this holds what the instances
// and the event dispatch need.
class CRoom {
public:
    CRoom() = default;
    // Deletes every active and deactivated instance.
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // A new instance at (x, y) with id LastInstanceId + 1, inserted by depth into the active list
    // and into the id map. Runs no event: the callers do.
    CInstance* CreateInstance(float x, float y, int32_t objectIndex);
    // The same with the depth set right after construction, before it is linked anywhere.
    CInstance* CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex);
    // Off the deactivated and the active list, wherever it is found; not deleted.
    void UnlinkInstance(CInstance* instance);
    // Out of the id map and off its list, then deleted.
    void DeleteInstance(CInstance* instance);
    // Every active instance: out of the id map, off the pending lists, deleted. The list ends empty.
    void DeleteActiveInstances();
    void DeleteDeactivatedInstances();
    // The sweep: every active instance marked destroyed leaves the re-sort list and is deleted.
    void RemoveDestroyedInstances();
    // Moves instances between the two lists by their deactivated flag: re-activated ones back into
    // the active list by depth and their object's lists, newly deactivated ones to the tail of the
    // deactivated list and off their object's lists.
    void ApplyActivation();

    int32_t width = 640;
    int32_t height = 480;
    bool persistent = false;
    InstanceList active;       // ascending depth
    InstanceList deactivated;

private:
    CInstance* Link(CInstance* instance);
};

// The running room; null between rooms and before the first.
extern CRoom* CurrentRoom;
