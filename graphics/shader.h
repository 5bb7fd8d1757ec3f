// graphics/shader.h: the table of user shaders from the game data, compiled on the device, the
// current shader, its uniforms and samplers, and the engine's built-in uniforms. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/gpu/gpu_device.h"

struct Matrix4x4;

// Texts point into the game data and live while it does.
struct ShaderRecord {
    int32_t index = 0;
    const char* name = "";
    int32_t kind = 0;  // 1: square matrices upload transposed
    const char* sources[8] = {};
    const uint8_t* precompiled[4] = {};
    int32_t precompiledSizes[4] = {};
    const char* extra[2] = {};
    std::string errorText;  // empty: usable
    bool failed = false;    // errorText is set
    uint8_t failedStage = 0;
    std::vector<const char*> attributes;
    GpuProgram program;
    std::vector<GpuUniformInfo> uniforms;  // the program's uniform table; the index is the script's handle
    int32_t baseTextureStage = -1;
    int32_t builtinUniforms[6] = {-1, -1, -1, -1, -1, -1};
};

// Drops every record (its program too) and empties the table.
void Shader_ResetTable();
// Appends a record, compiles it and returns it; a failure is printed and kept in the record.
ShaderRecord* Shader_Add(const ShaderRecord& entry);
int32_t Shader_Count();
// True when a shader's source reads the pixel's window position or a derivative along y, which run
// the other way in the window than in a surface.
bool Shader_AnyReadsWindowRows();
ShaderRecord* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
int32_t Shader_Find(const char* name);

// -1 for none; false (after "Illegal shader handle") for an index outside the table.
bool Shader_SetPending(int32_t index);
void Shader_SetPendingRecord(ShaderRecord* record);
ShaderRecord* Shader_GetPending();
ShaderRecord* Shader_GetCurrent();
bool Shader_ApplyNeeded();
// Flushes, then makes the pending shader current.
void Shader_Apply();
// The batcher's draw applies a pending change without flushing (it is drawing the batch).
void Shader_ApplyBeforeDraw();
// Where the batcher binds its texture: the current shader's base-texture sampler, 0 without one.
int32_t Shader_BaseTextureStage();
void Shader_SetBaseTextureStage(int stage);
void Shader_SetBuiltinMatrices(const Matrix4x4* five);

// Table index of the name ("_" + name first), -1 when absent or not compiled.
int32_t ShaderM_FindUniform(const ShaderRecord* record, const char* name);
// The sampler's stage, found the same way; -1 when absent.
int32_t ShaderM_FindSampler(const ShaderRecord* record, const char* name);
// On the current shader; false when the handle or shader is not usable.
bool ShaderM_SetUniformF(int32_t handle, const float* values, int count);
bool ShaderM_SetUniformI(int32_t handle, const int32_t* values, int count);
bool ShaderM_SetUniformB(int32_t handle, const int32_t* values, int count);
bool ShaderM_SetUniformFArray(int32_t handle, const float* values, int count);
bool ShaderM_SetUniformIArray(int32_t handle, const int32_t* values, int count);
bool ShaderM_SetUniformMatrices(int32_t handle, const Matrix4x4* matrices, int count);

void RegisterShaderFunctions();
