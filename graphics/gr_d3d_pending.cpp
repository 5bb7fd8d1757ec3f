// graphics/gr_d3d_pending.cpp: stand-ins for the device layer's calls into modules that do not exist yet.
// Each goes when its module brings the real one; until then frames run with nothing batched.
#include "graphics/gr_d3d_pending.h"

#include <algorithm>

#include "host/gpu/gpu_device.h"
#include "host/system/system.h"

// TODO: user vertex buffers and shaders, with their modules.
void VertexBuffer_ReleaseAllFrozen() {}
ShaderRecord* Shader_GetCurrent() { return nullptr; }
void Shader_SetPendingRecord(ShaderRecord*) {}
void Shader_SetBaseTextureStage(int) {}
void Shader_SetBuiltinMatrices(const Matrix4x4*) {}
// TODO: the shell's debug overlay and timing overlay.
void DebugOverlay_BeginFrame() {}
void DebugOverlay_EndFrame() {}
void TimingMarkers_Init() {}
