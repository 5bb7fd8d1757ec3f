// graphics/gr_d3d_pending.h: what the device layer calls in graphics modules and shell services that
// do not exist yet. Each declaration moves to its module when that module brings the real one.
#pragma once

#include <cstdint>

#include "graphics/projection.h"
#include "graphics/texture_page.h"
#include "graphics/vertex_batch.h"

struct Matrix4x4;
struct TexturePage;
struct ShaderRecord;

// ---- Vertex buffers, shaders, projections ---------------------------------------------
void VertexBuffer_ReleaseAllFrozen();
ShaderRecord* Shader_GetCurrent();
void Shader_SetPendingRecord(ShaderRecord* record);
void Shader_SetBaseTextureStage(int stage);
// The five device matrices (view, projection, world, world x view, world x view x projection) into
// the current shader's constants.
void Shader_SetBuiltinMatrices(const Matrix4x4* five);

// ---- Runner shell --------------------------------------------------------------------------------
void DebugOverlay_BeginFrame();
void DebugOverlay_EndFrame();
void TimingMarkers_Init();
