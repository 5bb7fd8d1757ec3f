// graphics/debug_overlay.h: the timing overlay: coloured time spans ("markers") recorded per graphics
// frame and drawn as bars across the top of the window with a frames-per-second line, the hidden
// debug panel, the frame-rate figures behind "fps_real" and the small text and rectangle drawing the
// audio debug views and the virtual buttons share. Main thread only. The markers' push and pop, and
// the window-space drawing state, are declared in core/frame_hooks.h.
#pragma once

#include <cstdint>

#include "core/frame_hooks.h"  // DebugOverlay_PushMarker, DebugOverlay_PopMarker, BeginDraw, EndDraw

struct TexturePage;

// Flag bits of DebugOverlay_Flags.
constexpr uint32_t kOverlayPanel = 0x1;           // the hidden debug panel
constexpr uint32_t kOverlayTimingBars = 0x2;      // timing bars and the frames-per-second line
constexpr uint32_t kOverlayPanelToggles = 0x8;    // the panel's toggles shown and active
constexpr uint32_t kOverlayAudio = 0x10;          // the audio debug view
constexpr uint32_t kOverlaySyncGroup = 0x20;      // the audio sync-group debug view
extern uint32_t DebugOverlay_Flags;

constexpr int kOverlayMaxMarkers = 1024;
constexpr int kOverlayMaxOpenMarkers = 20;  // a push past this depth is refused

struct OverlayMarker {
    int64_t start;
    int64_t end;
    uint32_t colour;   // engine order 0xAABBGGRR
    const char* name;  // not owned
};

struct DebugOverlayData {
    OverlayMarker markers[kOverlayMaxMarkers];
    int markerCount = 0;
    OverlayMarker* open[kOverlayMaxOpenMarkers] = {};
    int depth = 0;
    bool inFrame = false;
    int64_t frameStart = 0;
    float fullScale = 66666.664f;  // microseconds across the window width (1/15 s)
    TexturePage* font = nullptr;   // built-in image 15, made once
    float lineHeight = 15.0f;      // the "@" glyph's height + 2
    int32_t fpsMin = 2147483647, fpsMax = -2147483647 - 1, fpsAverage = 30;
    int32_t presentedFrames = 0;  // advanced at every overlay frame end
    int32_t fps = 0;              // including the last pacing wait and present
    int32_t textureChanges = 0, drawCalls = 0;  // of the frame just ended
    int32_t tapPosition = 0;      // how far a hidden tap sequence has been matched
};
extern DebugOverlayData DebugOverlay;

// What the overlay asks of the layers above it; the runner and the sound engine fill it at start-up.
struct DebugOverlayHooks {
    // The hidden taps and the panel's buttons, from this frame's mouse input.
    void (*handleClicks)() = [] {};
    // The panel's game line and version, and the audio views; inside the overlay's drawing state.
    void (*drawPanels)() = [] {};
    // The debugger has paused the game: no bars.
    bool (*barsHidden)() = [] { return false; };
};
extern DebugOverlayHooks DebugOverlay_Hooks;

void TimingMarkers_Init();
void DebugOverlay_BeginFrame();
// Closes the frame's markers, measures the frame rates and draws what the flags ask for.
void DebugOverlay_EndFrame();
// The minimum, maximum and average frame rates on the debug console.
void DebugOverlay_PrintStats();
// Frees the font page and clears the state (shutdown).
void DebugOverlay_Shutdown();

// Text in the overlay's font between BeginDraw and EndDraw; colour in engine order. Returns the width
// drawn. maxChars < 0: no limit.
float DebugOverlay_DrawText(float x, float y, float sx, float sy, uint32_t colour, const char* text, int maxChars);
float DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
float DebugOverlay_PrintCentred(float y, float areaWidth, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
float DebugOverlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int32_t DebugOverlay_TextWidth(const char* text, int maxChars);
// colour in device order (0xAARRGGBB).
void DebugOverlay_FillRect(float x, float y, float width, float height, uint32_t colour);
void DebugOverlay_DrawBars();
// The panel's backdrop, title and buttons; the runner's hook adds the game line.
void DebugOverlay_DrawPanel(const char* gameLine, bool spriteMarker);

// One tap of a hidden sequence at (sx, sy) in a window of width x height; true when it completed the
// sequence. Entries: bits 0-7 column, 8-15 row, 16-23 tolerance, on a 10 x 10 grid.
bool DebugOverlay_MatchTap(const uint32_t* sequence, int length, int32_t sx, int32_t sy, int32_t width, int32_t height);
