// graphics/camera_hooks.h: what drawing asks of the cameras, which live in the room layer above it.
// The runner fills the table at start-up (Runner_InstallHooks); until then no camera is tilted.
#pragma once

struct CameraHooks {
    // True while layered game data draws through a tilted or perspective camera.
    bool (*activeIsTilted)() = [] { return false; };
};
extern CameraHooks Camera_Hooks;
