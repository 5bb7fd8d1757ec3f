// runner/runner_globals.cpp: start values of the run-state globals.
#include "runner/runner_globals.h"

#include "room/room_commands.h"
#include "room/room_table.h"
#include "core/frame_hooks.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"

RunnerGlobalsData RunnerGlobals;

void Runner_InitGlobals() {
    MainLoop.running = false;
    MainLoop.debuggerPaused = false;
    MainLoop.quitMessage = false;
    // A quit posted while no window existed belongs to the run before.
    QuitPosted = false;
    RunnerGlobals = RunnerGlobalsData{};
    TransitionKind = 0;
    FrameCounter = 0;
    DrawEventsEnabled = true;
    // TODO: the application surface (none, sizes -1, drawing enabled) once the surface module exists.
}
