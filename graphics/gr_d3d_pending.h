// graphics/gr_d3d_pending.h: what the device layer calls in graphics modules and shell services that
// do not exist yet. Each declaration moves to its module when that module brings the real one.
#pragma once

#include <cstdint>

#include "graphics/texture_page.h"
#include "graphics/vertex_batch.h"

struct Matrix4x4;
struct TexturePage;
struct ShaderRecord;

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
// Set by a script's orthographic projection, cleared by the other projections; sprite drawing does
// not cull while it is set.
extern bool GraphicsScriptOrtho;
// A new format-7 bitmap (bytes blue, green, red, alpha; owned by the caller) of a rectangle of a
// surface, or null when there is no such surface.
class IBitmap;
IBitmap* Surface_GrabRect(int32_t surfaceId, int32_t x, int32_t y, int32_t width, int32_t height);
extern bool LayerMode;       // game data of major version above 1: rooms with layers and cameras

// ---- Runner shell --------------------------------------------------------------------------------
void DebugOverlay_BeginFrame();
void DebugOverlay_EndFrame();
void TimingMarkers_Init();
