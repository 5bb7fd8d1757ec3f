// room/extension_hooks.h: what game start and game end ask of the extension packages above them.
// The runner fills the table at start-up (Runner_InstallHooks); until then there is nothing to run.
#pragma once

struct RoomExtensionHooks {
    // The packages' initialization functions before the first room starts; false starts no room.
    bool (*runInitFunctions)() = [] { return true; };
    // Their finalization functions after the rooms are deleted; false skips the remaining resets.
    bool (*runFinalFunctions)() = [] { return true; };
};
extern RoomExtensionHooks Room_ExtensionHooks;
