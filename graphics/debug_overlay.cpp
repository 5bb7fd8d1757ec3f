// graphics/debug_overlay.cpp: the timing overlay's markers, frame rates and drawing.
#include "graphics/debug_overlay.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/console.h"
#include "core/frame_hooks.h"
#include "core/runner_globals.h"
#include "graphics/builtin_images.h"
#include "graphics/gr_d3d.h"
#include "graphics/matrix.h"
#include "graphics/render_state.h"
#include "graphics/texture_page.h"
#include "graphics/vertex_batch.h"
#include "graphics/window_state.h"

// Times a frame through nested markers and draws the results as bars, text and panels. PushMarker
// and PopMarker fill a marker table; its first entry, Total, is opened by BeginFrame and closed by
// EndFrame, which derives the frame rates from it and then runs the hooks and the drawing. Drawing
// belongs between BeginDraw and EndDraw, which swap in a window-pixel projection and put the
// earlier matrices back. The data is shared in globals without locking, so the calls have to come
// from one thread. TimingMarkers_Init supplies the font and the bar scale and must run before
// anything is drawn.
uint32_t DebugOverlay_Flags = 0;
DebugOverlayData DebugOverlay;
// EndFrame and DrawBars call these hooks without testing them, so each one used there has to hold
// something callable.
DebugOverlayHooks DebugOverlay_Hooks;

namespace {

constexpr int kTriangleList = 4, kLineList = 2, kTriangleStrip = 5;
constexpr uint32_t kTotalColour = 0xFF000080u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Longer text is cut by vsnprintf to 2047 characters plus the terminator.
constexpr size_t kFormatBytes = 2048;

// Engine order (0xAABBGGRR) to device order (0xAARRGGBB): red and blue exchanged.
uint32_t DeviceColour(uint32_t engine) { return (engine & 0xFF00FF00u) | ((engine & 0xFFu) << 16) | ((engine >> 16) & 0xFFu); }

// Null means the font has no such code; the text functions then skip the character.
const BuiltinGlyph* Glyph(unsigned char c) {
    const int index = int(c) - kBuiltinFontFirstCode;
    if (index < 0 || index >= BuiltinFont_GlyphCount()) return nullptr;
    return &BuiltinFont_Glyphs()[index];
}

// What BeginDraw changed, for EndDraw to put back.
struct SavedDrawState {
    uint32_t depthTest = 0, cullMode = 0, lighting = 0, fog = 0;
    Matrix4x4 view = kMatrixIdentity, projection = kMatrixIdentity, deviceProjection = kMatrixIdentity;
    int projectionKind = 1;
    float zNear = 1, zFar = 32000;
};
// There is one slot, so BeginDraw and EndDraw pairs cannot nest: an inner begin would overwrite
// the outer values.
SavedDrawState Saved;

// Compares addresses without reading through page, so it can be asked about a pointer whose page
// has already been freed. Null is never found.
bool PageAlive(const TexturePage* page) {
    for (const TexturePage* p = TexturePages.head; p; p = p->next)
        if (p == page) return true;
    return false;
}

// The print operations' text: `format` and the caller's variable arguments into a local buffer.
#define OVERLAY_FORMAT(text, format)                     \
    char text[kFormatBytes];                             \
    do {                                                 \
        va_list args;                                    \
        va_start(args, format);                          \
        std::vsnprintf(text, sizeof text, format, args); \
        va_end(args);                                    \
    } while (0)

}  // namespace

void TimingMarkers_Init() {
    DebugOverlayData& o = DebugOverlay;
    // Microseconds covered by the full window width. A quarter of it, about 16667, is one frame at
    // 60 per second and the distance between two ticks in DrawBars.
    o.fullScale = 66666.664f;
    o.depth = 0;
    // A device shut down and made again has freed every page, the font's too.
    if (!PageAlive(o.font)) o.font = Textures_CreateBuiltin(kBuiltinImageFontSheet);
    o.inFrame = false;
    const BuiltinGlyph* at = Glyph('@');
    o.lineHeight = at ? float(at->height) + 2.0f : 15.0f;
}

void DebugOverlay_BeginFrame() {
    DebugOverlayData& o = DebugOverlay;
    o.depth = 0;
    // Set before the push below: PushMarker begins a frame when this is false, and the two would
    // otherwise call each other without end.
    o.inFrame = true;
    o.frameStart = MicrosecondClock();
    o.markerCount = 0;
    TexturePages.textureChanges = 0;
    VertexBatch.drawCalls = 0;
    DebugOverlay_PushMarker(kTotalColour, "Total");
}

void DebugOverlay_PushMarker(uint32_t colour, const char* name) {
    DebugOverlayData& o = DebugOverlay;
    // The first marker pushed after a frame has ended begins the next one, so callers need not do
    // it themselves.
    if (!o.inFrame) DebugOverlay_BeginFrame();
    // Past the table or past the open stack nothing is recorded; the matching pop then closes the
    // marker below, as a pop of an unrecorded marker must not close a recorded one early.
    if (o.markerCount >= kOverlayMaxMarkers || o.depth >= kOverlayMaxOpenMarkers) {
        // The null entry and the raised depth keep pushes and pops paired: the pop belonging to
        // this push finds null and changes no recorded time.
        if (o.depth < kOverlayMaxOpenMarkers) o.open[o.depth] = nullptr;
        ++o.depth;
        return;
    }
    OverlayMarker& m = o.markers[o.markerCount++];
    m.start = MicrosecondClock();
    // Until its pop the marker has zero length.
    m.end = m.start;
    m.colour = colour;
    m.name = name;
    o.open[o.depth++] = &m;
}

void DebugOverlay_PopMarker() {
    DebugOverlayData& o = DebugOverlay;
    // A surplus pop is ignored, so depth never drops below 0 here.
    if (o.depth <= 0) return;
    --o.depth;
    if (o.depth < kOverlayMaxOpenMarkers && o.open[o.depth]) {
        o.open[o.depth]->end = MicrosecondClock();
        o.open[o.depth] = nullptr;
    }
}

void DebugOverlay_EndFrame() {
    DebugOverlayData& o = DebugOverlay;
    if (!o.inFrame) DebugOverlay_BeginFrame();
    // Anything still open closes with the frame ("Total" normally).
    while (o.depth > 0) DebugOverlay_PopMarker();
    // The first marker is Total, so this is the length of the frame in microseconds.
    const int64_t d = o.markerCount > 0 ? o.markers[0].end - o.markers[0].start : 0;
    const int64_t p = GraphicsFrame.presentMicroseconds;
    // Presenting counts here but not in realFps. With 10000 for the frame and 6667 for presenting,
    // 1000000 / 16667 is 59.99, cut to 59, while realFps is 100. A length of 0 gives 0 instead of
    // a division by zero.
    o.fps = d + p > 0 ? int32_t(float(1000000.0 / double(d + p))) : 0;
    const float realFps = d > 0 ? float(1000000.0 / double(d)) : 0.0f;
    o.depth = 0;
    // Frames enter the statistics only once the counter has passed 100, which keeps start-up
    // frames out of the minimum.
    if (o.presentedFrames > 100) {
        if (o.fps < o.fpsMin) o.fpsMin = o.fps;
        if (o.fps > o.fpsMax) o.fpsMax = o.fps;
        // The newest frame weighs half: an average of 60 followed by a frame at 30 becomes 45. The
        // 64-bit sum cannot overflow.
        o.fpsAverage = int32_t((int64_t(o.fps) + o.fpsAverage) / 2);
    }
    ++o.presentedFrames;
    // Copied before the overlay draws, so its own batches are not in the figures it shows.
    o.textureChanges = TexturePages.textureChanges;
    o.drawCalls = VertexBatch.drawCalls;
    // Runs whatever the flags hold and before they are tested, so a flag changed by the hook takes
    // effect in this same frame.
    DebugOverlay_Hooks.handleClicks();
    RunnerGlobals.fpsReal = realFps;
    if (DebugOverlay_Flags & (kOverlayPanel | kOverlayTimingBars | kOverlayAudio | kOverlaySyncGroup)) {
        DebugOverlay_BeginDraw();
        if (DebugOverlay_Flags & kOverlayTimingBars) {
            DebugOverlay_DrawBars();
            DebugOverlay_PrintOutlined(0, 0, 0xFF000000u, kWhite, "%dfps\t\t(%d)(%d)", o.fps, o.textureChanges, o.drawCalls);
        }
        DebugOverlay_Hooks.drawPanels();
        DebugOverlay_EndDraw();
    }
    // Cleared last, so that a marker pushed by one of the hooks does not begin a new frame in the
    // middle of this one.
    o.inFrame = false;
}

void DebugOverlay_PrintStats() {
    const DebugOverlayData& o = DebugOverlay;
    static const char kRule[] = "---------------------------------------------------------------\n";
    DebugConsole->Output("%s", kRule);
    DebugConsole->Output("minFPS, maxFPS, avgFPS\n");
    // A minimum or maximum still at its int32 limit has not been updated yet, so the average is
    // printed in its place.
    DebugConsole->Output("%d, %d, %d\n", o.fpsMin == 2147483647 ? o.fpsAverage : o.fpsMin,
                         o.fpsMax == -2147483647 - 1 ? o.fpsAverage : o.fpsMax, o.fpsAverage);
    DebugConsole->Output("%s", kRule);
}

void DebugOverlay_Shutdown() {
    // The page list is asked first, because the device may already have freed the font page.
    if (PageAlive(DebugOverlay.font)) Textures_FreePage(DebugOverlay.font);
    DebugOverlay.font = nullptr;
}

void DebugOverlay_BeginDraw() {
    if (!ActiveGpuDevice) return;
    // Sends the geometry queued so far while its own states and matrices are still in force.
    GraphicsFlush();
    RenderStateManager::PushStates();
    Saved.depthTest = RenderStateManager::GetRenderState(kRsZTestEnable);
    Saved.cullMode = RenderStateManager::GetRenderState(kRsCullMode);
    Saved.lighting = RenderStateManager::GetRenderState(kRsLighting);
    Saved.fog = RenderStateManager::GetRenderState(kRsFogEnable);
    GraphicsViewData& v = GraphicsView;
    Saved.view = v.matrices[kMatrixView];
    Saved.projection = v.matrices[kMatrixProjection];
    Saved.deviceProjection = v.deviceProjection;
    Saved.projectionKind = v.projectionKind;
    Saved.zNear = v.zNear;
    Saved.zFar = v.zFar;

    const float w = float(GraphicsDevice.backBufferWidth), h = float(GraphicsDevice.backBufferHeight);
    v.projectionKind = 1;
    v.zNear = 1;
    v.zFar = 32000;
    GR_D3D_SetMatrix(kMatrixWorld, &kMatrixIdentity);
    Matrix4x4 view = kMatrixIdentity;
    // Moves the window's top left corner away from the centre of the projection: for 1920 by 1080
    // the shift is about -960 and -540, give or take a fraction of a pixel. The halving is done in
    // integers, so odd sizes round down. The z of 16000 puts overlay depths near 0 in the middle
    // of the range 1 to 32000.
    view.m[12] = -float(int(w) / 2) - 1.0f / w;
    view.m[13] = -float(int(h) / 2) + 1.0f / h;
    view.m[14] = 16000;
    GR_D3D_SetMatrix(kMatrixView, &view);
    Matrix4x4 projection;
    // The negative height makes y grow downwards, as window pixels count.
    Matrix_BuildOrtho(&projection, w, -h, 1, 32000);
    // The device samples pixel centres where OpenGL does: no half-pixel shift for window pixels.
    GR_D3D_StoreMatrix(kMatrixProjection, &projection, &projection);
    RenderStateManager::SetRenderState(kRsCullMode, 0);
    RenderStateManager::SetRenderState(kRsZTestEnable, 0);
    RenderStateManager::SetRenderState(kRsLighting, 0);
    RenderStateManager::SetRenderState(kRsFogEnable, 0);
    RenderStateManager::SetRenderState(kRsBlendEnable, 1);
    Textures_BindToStage(0, DebugOverlay.font);
}

void DebugOverlay_EndDraw() {
    if (!ActiveGpuDevice) return;
    // The overlay's vertices have to be drawn before its font, states and matrices are taken away.
    GraphicsFlush();
    Textures_BindToStage(0, nullptr);
    RenderStateManager::SetRenderState(kRsCullMode, Saved.cullMode);
    RenderStateManager::SetRenderState(kRsZTestEnable, Saved.depthTest);
    RenderStateManager::SetRenderState(kRsLighting, Saved.lighting);
    RenderStateManager::SetRenderState(kRsFogEnable, Saved.fog);
    RenderStateManager::SetRenderState(kRsBlendEnable, 1);
    GraphicsViewData& v = GraphicsView;
    GR_D3D_StoreMatrix(kMatrixView, &Saved.view, &Saved.view);
    // The projection and the form of it given to the device were saved separately and go back
    // separately, as the two may differ.
    GR_D3D_StoreMatrix(kMatrixProjection, &Saved.projection, &Saved.deviceProjection);
    v.projectionKind = Saved.projectionKind;
    v.zNear = Saved.zNear;
    v.zFar = Saved.zFar;
    RenderStateManager::PopStates();
}

void DebugOverlay_DrawBars() {
    if (DebugOverlay_Hooks.barsHidden()) return;
    const DebugOverlayData& o = DebugOverlay;
    const float cw = float(Window_State.windowWidth);
    if (o.markerCount > 0) {
        auto* out = static_cast<Vertex24*>(GR_Batch_AllocVertices(kTriangleList, nullptr, kVertexTypeColourUv, o.markerCount * 6));
        if (out) {
            for (int i = 0; i < o.markerCount; ++i) {
                const OverlayMarker& m = o.markers[i];
                // Times are taken from the start of the frame and scaled to the window: at 1280
                // wide, 16667 microseconds end at about x = 320. Bars are written in push order,
                // so nested markers cover Total.
                const float x0 = float(double(m.start - o.frameStart) / double(o.fullScale) * cw);
                const float x1 = float(double(m.end - o.frameStart) / double(o.fullScale) * cw);
                const uint32_t c = DeviceColour(m.colour);
                const float corners[6][2] = {{x0, 10}, {x1, 10}, {x1, 20}, {x1, 20}, {x0, 20}, {x0, 10}};
                for (const auto& p : corners) *out++ = Vertex24{p[0], p[1], 0.5f, c, 0, 0};
            }
        }
    }
    auto* ticks = static_cast<Vertex24*>(GR_Batch_AllocVertices(kLineList, nullptr, kVertexTypeColourUv, 10));
    if (!ticks) return;
    // Five ticks stand at the quarters of the scale: 0, 320, 640, 960 and 1280 for a width of
    // 1280. The division is in integers, so the last tick can fall up to 3 pixels short of the
    // edge.
    const int q = int(cw) / 4;
    for (int i = 0; i < 5; ++i) {
        const float x = float(i * q);
        *ticks++ = Vertex24{x, 8, 0.4f, kWhite, 0, 0};
        *ticks++ = Vertex24{x, 20, 0.4f, kWhite, 0, 0};
    }
}

// Draws at most maxChars characters, or the whole text when that is negative, and returns how far
// the pen moved from x. The start is cut to whole pixels but the result is measured from the uncut
// x, so empty text at 10.5 returns -0.5.
float DebugOverlay_DrawText(float x, float y, float sx, float sy, uint32_t colour, const char* text, int maxChars) {
    if (!text) return 0;
    int n = int(std::strlen(text));
    if (maxChars >= 0 && maxChars < n) n = maxChars;
    float pen = std::trunc(x);
    const float top = std::trunc(y);
    if (n == 0) return pen - x;
    // Room is taken for the full length in advance, since spaces, tabs and codes without a glyph
    // turn up only in the loop; the rest is handed back at the end.
    auto* out = static_cast<Vertex24*>(GR_Batch_AllocVertices(kTriangleList, DebugOverlay.font, kVertexTypeColourUv, n * 6));
    const uint32_t c = DeviceColour(colour);
    int used = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\t') {
            // Tab stops lie every 64 pixels of the window, not of the text: a pen at 10 goes to
            // 64, one at 65 to 128, and one already at 64 stays.
            pen = std::trunc((pen + 63.0f) / 64.0f) * 64.0f;
            continue;
        }
        // Characters without a glyph draw nothing and take no room.
        const BuiltinGlyph* g = Glyph(ch);
        if (!g) continue;
        const float left = pen, right = pen + float(g->width) * sx, bottom = top + float(g->height) * sy;
        pen = right;
        // The pen has moved by now, so the returned advance is right for spaces and also when no
        // vertices could be had.
        if (ch == ' ' || !out) continue;
        // Glyph positions are pixels in a font sheet of 256 by 128.
        const float u0 = float(g->x) / 256.0f, u1 = float(g->x + g->width) / 256.0f;
        const float v0 = float(g->y) / 128.0f, v1 = float(g->y + g->height) / 128.0f;
        *out++ = Vertex24{left, top, 0.7f, c, u0, v0};
        *out++ = Vertex24{right, top, 0.7f, c, u1, v0};
        *out++ = Vertex24{right, bottom, 0.7f, c, u1, v1};
        *out++ = Vertex24{right, bottom, 0.7f, c, u1, v1};
        *out++ = Vertex24{left, bottom, 0.7f, c, u0, v1};
        *out++ = Vertex24{left, top, 0.7f, c, u0, v0};
        ++used;
    }
    // For "a b" three characters were reserved and two drawn, so 6 vertices go back.
    if (out) GR_Batch_ReturnVertices((n - used) * 6);
    return pen - x;
}

float DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...) {
    if (!format) return 0;
    OVERLAY_FORMAT(text, format);
    return DebugOverlay_DrawText(x, y, 1, 1, colour, text, -1);
}

float DebugOverlay_PrintCentred(float y, float areaWidth, uint32_t colour, const char* format, ...) {
    if (!format) return 0;
    OVERLAY_FORMAT(text, format);
    // Text 40 wide in an area of 1280 gives (1281 - 40) / 2 = 620.5, which DrawText cuts to 620.
    const float x = (areaWidth + 1.0f - float(DebugOverlay_TextWidth(text, -1))) * 0.5f;
    return DebugOverlay_DrawText(x, y, 1, 1, colour, text, -1);
}

float DebugOverlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
    if (!format) return 0;
    OVERLAY_FORMAT(text, format);
    const float offsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // Four copies, each shifted diagonally by one pixel, go down first and the text itself last,
    // on top. The 2 added to the result makes room for the outline.
    for (const auto& d : offsets) DebugOverlay_DrawText(x + d[0], y + d[1], 1, 1, outline, text, -1);
    return DebugOverlay_DrawText(x, y, 1, 1, colour, text, -1) + 2.0f;
}

#undef OVERLAY_FORMAT

// Sums unscaled glyph widths. Tab stops are not applied, so for text with tabs the sum differs
// from the advance DrawText returns.
int32_t DebugOverlay_TextWidth(const char* text, int maxChars) {
    if (!text) return 0;
    int32_t width = 0;
    for (int i = 0; text[i] && (maxChars < 0 || i < maxChars); ++i) {
        if (const BuiltinGlyph* g = Glyph(static_cast<unsigned char>(text[i]))) width += g->width;
    }
    return width;
}

// The colour goes into the vertices as given, while DrawText and DrawBars exchange red and blue
// first. Callers therefore pass it in device order.
void DebugOverlay_FillRect(float x, float y, float width, float height, uint32_t colour) {
    auto* out = static_cast<Vertex24*>(GR_Batch_AllocVertices(kTriangleStrip, nullptr, kVertexTypeColourUv, 4));
    if (!out) return;
    *out++ = Vertex24{x, y + height, 0, colour, 0, 0};
    *out++ = Vertex24{x, y, 0, colour, 0, 0};
    *out++ = Vertex24{x + width, y + height, 0, colour, 0, 0};
    *out++ = Vertex24{x + width, y, 0, colour, 0, 0};
}

void DebugOverlay_DrawPanel(const char* gameLine, bool spriteMarker) {
    const float cw = float(Window_State.windowWidth);
    // Black at alpha 0xC0, about 75 percent, so the picture behind stays faintly visible.
    DebugOverlay_FillRect(0, 0, cw, 100, 0xC0000000u);
    DebugOverlay_PrintCentred(40, cw, kWhite, "Vexo Games Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908",
                              spriteMarker ? '*' : ' ');
    // The line goes through %s so that percent signs in it are printed and not read as formats.
    if (gameLine) DebugOverlay_PrintCentred(54, cw, kWhite, "%s", gameLine);
    DebugOverlay_Print(cw - 80, 80, kWhite, "CLOSE");
    if (DebugOverlay_Flags & kOverlayPanelToggles) {
        DebugOverlay_Print(10, 10, kWhite, (DebugOverlay_Flags & kOverlayTimingBars) ? "FPS : ON" : "FPS : OFF");
        DebugOverlay_Print(10, 30, kWhite, (DebugOverlay_Flags & kOverlayAudio) ? "AUDIO : ON" : "AUDIO : OFF");
    }
}

// Feeds one tap into a sequence and answers true only for the tap that completes it. Progress is
// kept in DebugOverlay.tapPosition, one position for all callers, so two sequences cannot be
// followed side by side.
bool DebugOverlay_MatchTap(const uint32_t* sequence, int length, int32_t sx, int32_t sy, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || length <= 0) return false;
    // The area is a grid of 10 by 10 cells: x 640 of 1280 is column 5. An x equal to the width
    // gives 10 and is rejected below, without losing the progress made.
    const int column = int(std::trunc(double(sx) / double(width) * 10.0));
    const int row = int(std::trunc(double(sy) / double(height) * 10.0));
    if (column < 0 || column > 9 || row < 0 || row > 9) return false;
    int32_t& at = DebugOverlay.tapPosition;
    // Progress left by a longer sequence could lie past the end of this one, so it starts over
    // before the table is read.
    if (at < 0 || at >= length) at = 0;
    const uint32_t entry = sequence[at];
    // An entry packs column, row and tolerance from the lowest byte up: 0x010203 means column 3,
    // row 2 and one cell of slack, so columns 2 to 4 and rows 1 to 3 match.
    const int want = int(entry & 0xFF), wantRow = int((entry >> 8) & 0xFF), tolerance = int((entry >> 16) & 0xFF);
    if (std::abs(column - want) > tolerance || std::abs(row - wantRow) > tolerance) {
        // A wrong tap starts the sequence over and is not itself tried against the first entry.
        at = 0;
        return false;
    }
    if (++at < length) return false;
    at = 0;
    return true;
}
