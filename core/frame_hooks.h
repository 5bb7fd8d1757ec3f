// core/frame_hooks.h: what the frame, the step and the per-frame passes call in the modules above the
// core; each is defined by the module its comment names.
#pragma once

#include <cstdint>

#include "core/profiler.h"

class CInstance;
class CRoom;

// ---- Profiler and timing overlay ----------------------------------------------------------------
// Engine marker ids of the profiler (kind 6).
constexpr int32_t kMarkCollisionInstance = 1, kMarkComputeBoundingBox = 2, kMarkHandleStep = 4,
                  kMarkHandleInstanceMovement = 5, kMarkUpdateActiveLists = 7, kMarkHandleAlarm = 8,
                  kMarkHandleMouse = 9, kMarkHandleOther = 10, kMarkParticles = 11, kMarkSpriteDraw = 15, kMarkSpriteDrawSimple = 16,
                  kMarkSoundTick = 17,
                  kMarkRoomSpeedSync = 20;

// Opens an engine marker for one scope while the profiler is on, and closes what it opened.
class ProfileMark {
public:
    explicit ProfileMark(int32_t id);
    ~ProfileMark();
    ProfileMark(const ProfileMark&) = delete;
    ProfileMark& operator=(const ProfileMark&) = delete;

private:
    bool open;
};

// Closes the profiler's frame and writes its report when the dump interval has passed (runner).
void Profiler_EndFrame();
// "-profiledump": file and interval in seconds from the command line; none and 0 otherwise (runner).
void Profiler_SetupFromCommandLine();
// The timing overlay's markers (graphics/debug_overlay.cpp); colour in the engine's order
// (0xAABBGGRR), name not copied.
void DebugOverlay_PushMarker(uint32_t colour, const char* name);
void DebugOverlay_PopMarker();

// ---- Input and window ---------------------------------------------------------------------------
// False while another application's window is active (runner/main_window.cpp).
bool Platform_IsMainWindowActive();
// "draw_enable_drawevent"; initially true.
extern bool DrawEventsEnabled;

// ---- Services of other subsystems ---------------------------------------------------------------
void GC_Collect();
// The notification services' per-frame hook, first in the asynchronous-result pass (runner).
void Platform_AsyncHook();

// ---- World and rooms ----------------------------------------------------------------------------
// Collision events; runs only in steps where no physics world was stepped.
void HandleCollision();
// Layer mode only: layer offsets by their speeds and layer-element animation.
void Room_UpdateLayers(CRoom* room);

// ---- Timing overlay ------------------------------------------------------------------------------
// Window-space drawing through the vertex batch, as the timing overlay draws (graphics/debug_overlay.cpp).
void DebugOverlay_BeginDraw();
void DebugOverlay_EndDraw();
