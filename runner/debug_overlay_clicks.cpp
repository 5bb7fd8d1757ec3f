// runner/debug_overlay_clicks.cpp: the hidden taps and panel buttons of the debug overlay, and its
// hooks into the runner and the audio views.
#include "runner/debug_overlay_clicks.h"

#include <cstdio>

#include "core/game_header.h"
#include "core/game_options.h"
#include "graphics/debug_overlay.h"
#include "graphics/gr_d3d.h"
#include "graphics/window_state.h"
#include "net/debugger/debug_link.h"
#include "room/room.h"
#include "runner/command_line.h"
#include "runner/input/io_state.h"
#include "runner/main_loop.h"
#include "runner/platform_services.h"
#include "sound/audio_debug_overlay.h"
#include "world/object_table.h"

namespace {

// Turns mouse taps into changes of DebugOverlay_Flags and draws the panels those flags ask for.
// DebugOverlay_InstallHooks hands the overlay its callbacks: the click one passes a release to
// DebugOverlay_HandleClickAt, which scales it to the room and tests it against a tap sequence or
// the buttons, and the drawing one reads the same flags. The panel sequence has to come first,
// since the toggles are looked at only while the panel is open. A tap packs column, row and
// tolerance into one number: Tap(9, 0, 1) is 0x010009.
constexpr uint32_t Tap(uint32_t column, uint32_t row, uint32_t tolerance) { return column | row << 8 | tolerance << 16; }

// The room size the clicks are scaled to: view 0's port when views are on and it is visible.
void RoomSize(int32_t* w, int32_t* h) {
    *w = GraphicsDevice.backBufferWidth;
    *h = GraphicsDevice.backBufferHeight;
    const CRoom* room = CurrentRoom;
    // Without a room the back buffer size stands, so the scaling leaves the position unchanged.
    if (!room) return;
    if (room->viewsEnabled && room->views[0].visible) {
        *w = room->views[0].portWidth;
        *h = room->views[0].portHeight;
    } else {
        *w = room->width;
        *h = room->height;
    }
}

void HandleClicks() {
    if (!IO_MouseButtonReleased(1, 0)) return;
    DebugOverlay_HandleClickAt(Platform_GetDeviceX(0), Platform_GetDeviceY(0));
}

void DrawPanels() {
    if (DebugOverlay_Flags & kOverlayPanel) {
        char gameLine[512];
        // Null when there is no game chunk; otherwise it points into gameLine, which has to
        // outlive the DrawPanel call.
        const char* line = nullptr;
        if (GameHeader.chunk) {
            std::snprintf(gameLine, sizeof gameLine, "Game : %s v%d.%d", GameHeader_ProjectName(), GameOptions.versionMajor,
                          GameOptions.versionMinor);
            line = gameLine;
        }
        DebugOverlay_DrawPanel(line, ObjectSpriteMarker);
    }
    if (DebugOverlay_Flags & kOverlayAudio) Audio_DrawDebug();
    if (DebugOverlay_Flags & kOverlaySyncGroup) Audio_DrawSyncGroupDebug();
}

}  // namespace

// Four corners clockwise from the top left, then the centre and back to the top: 7 taps.
const uint32_t kOverlayPanelTaps[7] = {Tap(0, 0, 1), Tap(9, 0, 1), Tap(9, 9, 1), Tap(0, 9, 1),
                                       Tap(5, 5, 2), Tap(0, 0, 1), Tap(9, 0, 1)};
// Along the top edge and down the left: 8 taps.
const uint32_t kOverlayToggleTaps[8] = {Tap(0, 0, 1), Tap(3, 0, 1), Tap(6, 0, 1), Tap(9, 0, 1),
                                        Tap(0, 3, 1), Tap(0, 6, 1), Tap(0, 9, 1), Tap(9, 9, 1)};

void DebugOverlay_HandleClickAt(int32_t x, int32_t y) {
    const int32_t bw = GraphicsDevice.backBufferWidth, bh = GraphicsDevice.backBufferHeight;
    // A zero size would make the scaling below divide by zero.
    if (bw <= 0 || bh <= 0) return;
    int32_t rw = bw, rh = bh;
    RoomSize(&rw, &rh);
    // Widened to 64 bits so the product cannot overflow. With a back buffer 1280 wide and a room
    // 640 wide, x = 1000 becomes 500.
    const int32_t sx = int32_t(int64_t(x) * rw / bw), sy = int32_t(int64_t(y) * rh / bh);
    const int32_t cw = Window_State.windowWidth, ch = Window_State.windowHeight;
    uint32_t& flags = DebugOverlay_Flags;
    if (!(flags & kOverlayPanel)) {
        if (DebugOverlay_MatchTap(kOverlayPanelTaps, 7, sx, sy, cw, ch)) flags |= kOverlayPanel;
        // The tap that completes the sequence ends here, so it cannot press a button as well.
        return;
    }
    // Closing drops the toggles too, so a reopened panel needs the 8 taps again.
    if (sx > cw - 80 && sx < cw - 16 && sy >= 81 && sy <= 95) flags &= ~(kOverlayPanel | kOverlayPanelToggles);
    if (flags & kOverlayPanelToggles) {
        if (sx >= 11 && sx <= 73 && sy >= 11 && sy <= 25) flags ^= kOverlayTimingBars;
        else if (sx > 10 && sx < 74 && sy > 30 && sy < 46) flags ^= kOverlayAudio;
    } else if (DebugOverlay_MatchTap(kOverlayToggleTaps, 8, sx, sy, cw, ch)) {
        flags |= kOverlayPanelToggles;
    }
}

void DebugOverlay_InstallHooks() {
    DebugOverlay_Hooks.handleClicks = HandleClicks;
    DebugOverlay_Hooks.drawPanels = DrawPanels;
    DebugOverlay_Hooks.barsHidden = [] { return Debugger.paused; };
}

void DebugOverlay_ApplyStartFlags() {
    DebugOverlay_Flags = uint32_t(RunOptions.overlayDebugFlags);
    // Replaces the switch flags instead of adding to them, so both the switches and the game
    // options must be read before this runs.
    if (GameOptions.debugMode) DebugOverlay_Flags = kOverlayTimingBars;
}
