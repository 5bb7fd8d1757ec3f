// graphics/surface.h: surfaces, the script-visible render targets: the surface table, the application
// surface's record, binding a surface as a render target with its stack of saved set-ups, and drawing
// a surface. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class IBitmap;

// An id that no surface takes: the application surface is not there.
constexpr int32_t kNoApplicationSurface = int32_t(0xFEEEDEADu);

struct SurfaceRecord {
    int32_t id;
    int32_t texture;  // texture slot; -1 while released for a resize
    int32_t width, height;  // as asked for, not the page's size
};

// The application surface; the room draw pass creates, resizes and frees it. Its enable flag is the
// window's (Window_State.surfaceEnabled).
struct ApplicationSurfaceData {
    int32_t id = kNoApplicationSurface;
    int32_t width = -1, height = -1;  // cached size
    bool resizePending = false;
    int32_t pendingWidth = 0, pendingHeight = 0;
    int32_t requestedWidth = -1, requestedHeight = -1;  // asked for while disabled; -1 none
    bool wasEnabled = true;   // the enable flag in the previous frame
    bool drawEnabled = true;  // the pass copies it to the window
    // Its texture has been used outside the pass's own uses (read, drawn, bound): from the next frame
    // on the room is drawn into it.
    bool seen = false;
    // While the room draw pass draws the room straight into the back buffer, the surface's pixels are
    // the back buffer's; its texture is made and filled from there when something asks for it.
    bool inBackBuffer = false;
};
extern ApplicationSurfaceData ApplicationSurface;

// What the surface code asks of the room draw pass above it; the runner fills it at start-up.
struct SurfaceHooks {
    // The GUI pass's projection, restored when its last surface target is reset.
    void (*guiSetupProjection)() = [] {};
    // The current room's size, which tiled surface draws cover; 0 x 0 while no room runs.
    void (*roomSize)(int32_t* width, int32_t* height) = [](int32_t* width, int32_t* height) { *width = *height = 0; };
    // Layered game data projects a target's rectangle through its default camera; null: the plain
    // view projection.
    void (*setDefaultView)(float x, float y, float width, float height, float angle) = nullptr;
};
extern SurfaceHooks Surface_Hooks;
// Set by the room draw pass while the GUI events run.
extern bool SurfaceGuiPass;

SurfaceRecord* Surface_Find(int32_t id);
bool Surface_Exists(int32_t id);
// id -1 takes a new id from a counter that is never turned back, so a freed id names nothing again;
// The surface table, an engine-global row: made empty (128 buckets) at start-up; at exit the records
// left are deleted (their textures are the texture module's) and the table freed.
void Surface_CreateTable();
void Surface_FreeTable();
bool Surface_TableExists();
// id >= 0 re-creates the texture of that existing record. -1 on failure.
int32_t Surface_Create(int32_t width, int32_t height, int32_t id);
// kind 1 and 2 select the special texture kinds.
int32_t Surface_CreateSpecial(int32_t width, int32_t height, int32_t id, int32_t kind);
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
// A record for the application surface whose texture is made on first use (Surface_EnsureTexture,
// or any read of its texture); -1 when there is no room for one.
int32_t Surface_CreateApplicationRecord(int32_t width, int32_t height);
// Makes the application surface's texture when it has none; false when that fails.
bool Surface_EnsureTexture(int32_t id);
// Resets the target first when the surface is bound; the record stays. Null when there is none.
SurfaceRecord* Surface_ReleaseTexture(int32_t id);
// The application surface only when forced.
void Surface_Free(int32_t id, bool force);
// Device reset and shutdown: every surface goes; the draw pass makes a new application surface.
void Surface_ReleaseAll();
// The application surface answers its cached size; -1 when absent.
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
// target 0..3. Target 0 pushes the drawing set-up, which Surface_ResetTarget restores: every set
// needs its reset, even of the surface already bound.
bool Surface_SetTarget(int32_t target, int32_t id);
bool Surface_ResetTarget();
// Frames of saved set-ups on the stack; the room draw pass wants 0 after its Post-Draw event.
int32_t Surface_StackDepth();
// The surface bound as target 0, -1 for the back buffer.
int32_t Surface_BoundTarget();
// The id of every surface, the application surface's included, in ascending order.
std::vector<int32_t> Surface_ListIds();

void Surface_Draw(int32_t id, float x, float y);
void Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha);
void Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha);
bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, uint32_t colour, float alpha);
void Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         float alpha);
void Surface_DrawTiled(int32_t id, float x, float y, float xScale, float yScale, uint32_t colour, float alpha,
                       float regionWidth, float regionHeight);
// A new format-7 bitmap (owned by the caller) of a rectangle of the surface; the part outside the
// page stays zero. Null when there is no such surface or page.
IBitmap* Surface_GrabRect(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);

// Starts or ends the room draw pass's drawing of the application surface straight into the back
// buffer, which meanwhile takes exactly the pixels the surface would.
void Surface_SetApplicationInBackBuffer(bool on);

// Forgets every surface and the stack without touching the device (tests).
void Surface_ResetAll();
