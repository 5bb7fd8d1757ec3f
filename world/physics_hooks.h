// world/physics_hooks.h: what instances and rooms ask of the physics layer above them. The physics layer fills the table at start-up (Physics_InstallHooks); until then no room has a world and no instance a body.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

struct PhysicsHooks {
    // A room read from the game data with its physics flag set gets its world.
    void (*createRoomWorld)(CRoom* room) = [](CRoom*) {};
    // A live room made from its template copies the template's world (settings only).
    void (*copyRoomWorld)(CRoom* room, const CRoom* source) = [](CRoom*, const CRoom*) {};
    void (*destroyRoomWorld)(CRoom* room) = [](CRoom*) {};
    // A new instance in a room with a world gets the body its object's physics settings describe.
    void (*buildBody)(CInstance* instance, CRoom* room) = [](CInstance*, CRoom*) {};
    // The body goes, and a new one is built when the instance's object has physics.
    void (*rebuildBody)(CInstance* instance) = [](CInstance*) {};
    // The instance is being deleted: its joints and body go with it.
    void (*releaseBody)(CInstance* instance) = [](CInstance*) {};
};
extern PhysicsHooks Physics_Hooks;
