// graphics/gr_d3d_pending.h: what the device layer calls in graphics modules and shell services that
// do not exist yet. Each declaration moves to its module when that module brings the real one.
#pragma once

#include <cstdint>

struct HostWindow;
struct Matrix4x4;
struct TexturePage;
struct ShaderRecord;

// ---- Vertex batcher ---------------------------------------------------------------------------
// Draws the open batch, then flushes the render states.
void GraphicsFlush();
void GR_Batch_EndFrame();
// Room for count vertices of the vertex type (16, 24, 36) under the key (primitive, page, type).
void* GR_Batch_AllocVertices(int primitiveType, TexturePage* page, int vertexType, int count);
void GR_Batch_FreeAll();

// ---- Texture pages: render-target frames and stage binding --------------------------------------
bool Textures_PushTargets();
bool Textures_PopTarget();
bool Textures_PopAllTargets();
int Textures_GetTargetDepth();
// Empties the render-target stack without restoring what the frames saved.
void Textures_DiscardTargets();
void Textures_BindToStage(int stage, TexturePage* page);
void Textures_SetStageBlending(bool on);

// ---- Surfaces, vertex buffers, shaders, projections ---------------------------------------------
// Releases every surface's texture and forgets every surface (device reset and shutdown).
void Surface_ReleaseAll();
void VertexBuffer_ReleaseAllFrozen();
ShaderRecord* Shader_GetCurrent();
void Shader_SetPendingRecord(ShaderRecord* record);
void Shader_SetBaseTextureStage(int stage);
// The five device matrices (view, projection, world, world x view, world x view x projection) into
// the current shader's constants.
void Shader_SetBuiltinMatrices(const Matrix4x4* five);
extern bool Graphics3DMode;  // d3d_start .. d3d_end
extern bool LayerMode;       // game data of major version above 1: rooms with layers and cameras

// ---- Runner shell --------------------------------------------------------------------------------
void DebugOverlay_BeginFrame();
void DebugOverlay_EndFrame();
// Switches manual clears on for some adapters (by the first adapter's description).
void Display_CheckAdapterVendor();
// -1 when it cannot be read.
int Display_GetDesktopBitsPerPixel();
void TimingMarkers_Init();
void Platform_ProcessMessages();

// What the display code reads and writes of the main window's state; sizes are -1 when unset.
struct WindowStateData {
    HostWindow* window = nullptr;  // not owned
    bool fullScreen = false;
    bool keepPosition = false;     // the window code moved the window itself: do not centre it
    int requestedWidth = -1, requestedHeight = -1;
    int windowWidth = 640, windowHeight = 480;       // windowed mode
    int savedWidth = -1, savedHeight = -1;           // windowed size before a switch to full screen
};
extern WindowStateData Window_State;
