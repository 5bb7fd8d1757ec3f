// runner/runner_globals.cpp: start values of the run-state globals and of the loop's flags.
#include "runner/startup.h"

#include "core/frame_hooks.h"
#include "core/runner_globals.h"
#include "graphics/surface.h"
#include "net/debugger/debug_link.h"
#include "room/room_commands.h"
#include "room/room_table.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"

void Runner_InitGlobals() {
    MainLoop.running = false;
    Debugger.paused = false;  // frames wait, tick sound and serve the debugger, but run no step
    MainLoop.quitMessage = false;
    // A quit posted while no window existed belongs to the run before.
    QuitPosted = false;
    RunnerGlobals = RunnerGlobalsData{};
    TransitionKind = 0;
    FrameCounter = 0;
    DrawEventsEnabled = true;
    ApplicationSurface = ApplicationSurfaceData{};  // none, sizes -1, drawing enabled
}
