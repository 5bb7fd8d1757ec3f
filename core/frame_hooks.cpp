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

// TODO: game pads and the window's activation arrive with their modules.
void Gamepad_AnnounceConnected() {}
bool Platform_IsMainWindowActive() { return true; }
bool DrawEventsEnabled = true;

// TODO: game pads and the pause event arrive with their modules.
void Gamepad_CreateDInputPool() {}
void Gamepad_InitDirectInput() {}
void Gamepad_ScanXInput() {}
void Gamepad_EnumerateDevices() {}
void Platform_RegisterPauseEvent() {}

// TODO: the collector, sound, platform services, game launches, reliable datagrams, Steam, the
// debugger and the HTTP request list arrive with their subsystems.
void GC_Collect() {}
void SoundTick() {}
void Vexo_ServicesTick() {}
void Vexo_PushNotificationsTick() {}
bool Runner_LaunchRequestWaiting() { return false; }
void ReliableUdp_Tick() {}
void Steam_Tick() {}
void Debug_Tick() {}
bool Debug_WaitRequested() { return false; }
void HttpRequests_DeliverResults() {}

// TODO: timelines, paths, physics, collision events, particles, layers, the room draw pass and
// saved games arrive with their Parts of the world, rooms and graphics.
void Timeline_StepAll() {}
bool Instance_AdvancePath(CInstance*) { return false; }
bool PhysicsWorld_Update(CRoom*, int32_t, bool) { return false; }
void HandleCollision() {}
void ParticleSystem_UpdateAll() {}
void Room_UpdateLayers(CRoom*) {}
void DrawRoom() {}
void Game_ApplyQueuedLoad() {}
void Game_LoadQueued() {}

// TODO: the port scale factors and the GUI transform arrive with the room draw pass, the overlay's
// drawing state with the timing overlay; until then ports and GUI map one to one onto the window.
void Views_GetPortScale(float* x, float* y) { *x = *y = 1.0f; }
void Gui_GetSize(int32_t* width, int32_t* height) { *width = *height = -1; }
void Gui_GetInverseMatrix(float out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = i % 5 == 0 ? 1.0f : 0.0f;
}
void DebugOverlay_BeginDraw() {}
void DebugOverlay_EndDraw() {}
