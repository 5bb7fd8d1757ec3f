// core/frame_hooks.cpp: stand-ins for the frame's calls into modules that do not exist yet.
// Each goes when its module brings the real one.
#include "core/frame_hooks.h"

#include "core/profiler.h"

ProfileMark::ProfileMark(int32_t id) : open(ProfilerEnabled) {
    if (open) CProfiler::Begin(kProfileEngine, id);
}

ProfileMark::~ProfileMark() {
    if (open) CProfiler::End();
}

// TODO: frame and step records, the overhead figure, the dump set-up and the timing overlay arrive
// with the profiler and the overlay.
void Profiler_BeginFrame() {}
void Profiler_EndFrame() {}
void Profiler_BeginStep() {}
void Profiler_EndStep() {}
int64_t Profiler_PreviousOverhead() { return 0; }
void Profiler_SetupFromCommandLine() {}
void DebugOverlay_PushMarker(uint32_t, const char*) {}
void DebugOverlay_PopMarker() {}

// TODO: the window's activation arrives with its module.
bool Platform_IsMainWindowActive() { return true; }
bool DrawEventsEnabled = true;

// TODO: push notifications arrive with their subsystem.
void Vexo_PushNotificationsTick() {}

// TODO: the queued file load arrives with its Part of the world.
void Game_LoadQueued() {}

// TODO: the overlay's drawing state arrives with the timing overlay.
void DebugOverlay_BeginDraw() {}
void DebugOverlay_EndDraw() {}
