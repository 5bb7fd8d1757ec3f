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

// TODO: the input state, the keyboard, joystick and mouse passes, game pads and the window's focus
// arrive with the input and window modules; until then no input reaches the game.
void IO_CopyPointers() {}
void IO_StartFrame() {}
void IO_DrawVirtualButtons() {}
void HandleKeyboard() {}
void HandleJoystick() {}
void HandleMouse() {}
void Gamepad_AnnounceConnected() {}
bool Platform_IsMainWindowActive() { return true; }
bool DrawEventsEnabled = true;

// TODO: the input state takes these calls; until then they are only recorded.
InputHookLogData InputHookLog;
namespace {
void Record(InputHook hook, int32_t a, int32_t b = 0, int32_t c = 0) {
    if (InputHookLog.count < kInputHookLogSize) InputHookLog.calls[InputHookLog.count++] = InputHookCall{hook, a, b, c};
}
}  // namespace
void IO_OnKeyDown(int32_t key, int32_t modifiers, bool repeat) { Record(InputHook::KeyDown, key, modifiers, repeat); }
void IO_OnKeyUp(int32_t key, int32_t modifiers) { Record(InputHook::KeyUp, key, modifiers); }
void IO_OnChar(uint16_t character) { Record(InputHook::Char, character); }
void IO_OnMouseDown(int32_t button, int32_t x, int32_t y) { Record(InputHook::MouseDown, button, x, y); }
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y) { Record(InputHook::MouseUp, button, x, y); }
void IO_OnWheelUp(int32_t keys, int32_t x, int32_t y, bool* handled) {
    Record(InputHook::WheelUp, keys, x, y);
    *handled = true;
}
void IO_OnWheelDown(int32_t keys, int32_t x, int32_t y, bool* handled) {
    Record(InputHook::WheelDown, keys, x, y);
    *handled = true;
}
void IO_SetLiveMousePosition(int32_t x, int32_t y) { Record(InputHook::MouseMove, x, y); }

// TODO: game pads, the legacy joystick probe and the pause event arrive with their modules.
void Gamepad_CreateDInputPool() {}
void Gamepad_InitDirectInput() {}
void Joystick_Probe() {}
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
