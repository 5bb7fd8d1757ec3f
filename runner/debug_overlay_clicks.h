// runner/debug_overlay_clicks.h: the runner's part of the debug overlay: the hidden tap sequences and
// the panel's buttons read from the mouse, the panel's game line, and the flags the start-up sets.
#pragma once

#include <cstdint>

// The two hidden sequences: 7 taps open the panel, 8 more activate its toggles.
extern const uint32_t kOverlayPanelTaps[7];
extern const uint32_t kOverlayToggleTaps[8];

// A release of the left button on device 0 at window position (x, y), as DebugOverlay_EndFrame
// passes it on; scaled to the room as the overlay's hit tests expect.
void DebugOverlay_HandleClickAt(int32_t x, int32_t y);
// Fills DebugOverlay_Hooks.
void DebugOverlay_InstallHooks();
// The overlay flags of "-debug", "-audiodebug" and the options file's "Debug" key.
void DebugOverlay_ApplyStartFlags();
