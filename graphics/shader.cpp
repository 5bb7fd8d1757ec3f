// graphics/shader.cpp: the shader table, compilation on the device, applying, uniform and sampler
// look-up and uploads.
#include "graphics/shader.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/error_report.h"
#include "core/event_context.h"
#include "graphics/gr_d3d.h"
#include "graphics/lights.h"
#include "graphics/matrix.h"
#include "graphics/vertex_batch.h"

namespace {

// Owns the records. A shader's handle is its position here, and single entries are not removed, so
// handles hold until Shader_ResetTable.
std::vector<ShaderRecord*> Table;
// The shader asked for; null means drawing without one. It becomes Current in
// Shader_ApplyBeforeDraw.
ShaderRecord* Pending = nullptr;
// The shader uniform uploads go to, even while another one is pending.
ShaderRecord* Current = nullptr;
bool ApplyNeeded = false;
// Sampler stage of the base texture: 0 without a shader, -1 when the shader failed or has no such
// sampler.
int32_t BaseStage = 0;

// The shaders' source pair this device compiles: the GLSL vertex and fragment texts.
constexpr int kVertexSource = 4, kFragmentSource = 5;

// The order must match the enum below, since both index builtinUniforms.
constexpr const char* kBuiltinNames[6] = {"lr_Matrices", "lr_Lights_Direction", "lr_Lights_PosRange",
                                          "lr_Lights_Colour", "lr_AmbientColour", "lr_LightingEnabled"};
enum { kUMatrices, kULightDirection, kULightPosRange, kULightColour, kUAmbient, kULightingEnabled };

// Raises no error itself: a failure is printed and kept in the record, and Shader_ApplyBeforeDraw
// reports it once the shader is used.
void Compile(ShaderRecord* r) {
    const char* vs = r->sources[kVertexSource];
    const char* fs = r->sources[kFragmentSource];
    if (!vs || !*vs || !fs || !*fs || !ActiveGpuDevice) {
        OutputConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n", r->name);
        r->errorText = "Invalid shader";
        r->failed = true;
        return;
    }
    std::string error;
    int stage = 0;
    r->program = ActiveGpuDevice->CreateProgram(vs, fs, &error, &stage);
    if (!r->program) {
        r->errorText = error.empty() ? "D3DXCompile failed - result\n" : error;
        r->failed = true;
        // Only stage 1 counts as the fragment shader; any other value is reported as a vertex
        // error.
        r->failedStage = uint8_t(stage == 1 ? 1 : 0);
        if (stage == 1) OutputConsole->Output("Error in fragment shader \"%s\"\n\n %s\n", r->name, r->errorText.c_str());
        else OutputConsole->Output("Error in vertex shader \"%s\":\n\n %s\n", r->name, r->errorText.c_str());
        return;
    }
    const int count = ActiveGpuDevice->GetUniformCount(r->program);
    r->uniforms.resize(size_t(std::max(count, 0)));
    // The device's uniform index is also the position in this vector. Handles rely on that: they
    // index the vector and are passed back to the device unchanged.
    for (int i = 0; i < count; ++i) ActiveGpuDevice->GetUniformInfo(r->program, i, &r->uniforms[size_t(i)]);
    // The look-ups search the uniforms just read, so they must follow the loop. A built-in the
    // shader lacks gets -1, which makes its later uploads do nothing.
    r->baseTextureStage = ShaderM_FindSampler(r, "lr_BaseTexture");
    for (int i = 0; i < 6; ++i) r->builtinUniforms[i] = ShaderM_FindUniform(r, kBuiltinNames[i]);
}

int32_t FindByName(const ShaderRecord* r, const std::string& name) {
    for (size_t i = 0; i < r->uniforms.size(); ++i)
        if (r->uniforms[i].name == name) return int32_t(i);
    return -1;
}

// Checks a handle against Current alone. A handle found in another shader may pass here and mean a
// different uniform, so the right shader must be applied before uploading.
const GpuUniformInfo* UsableUniform(int32_t handle) {
    if (!Current || !Current->program || !ActiveGpuDevice || handle < 0 || size_t(handle) >= Current->uniforms.size())
        return nullptr;
    return &Current->uniforms[size_t(handle)];
}

// Registers of four values from up to four numbers; absent ones 0.
template <class T>
bool SetOneRegister(int32_t handle, const T* values, int count, bool (CGpuDevice::*set)(int, const T*, int)) {
    if (!UsableUniform(handle)) return false;
    T reg[4] = {};
    // The clamp keeps the copy inside the register: a count of 6 copies four values, a negative
    // one none.
    std::copy(values, values + std::clamp(count, 0, 4), reg);
    return (ActiveGpuDevice->*set)(handle, reg, 1);
}

template <class T>
bool SetArray(int32_t handle, const T* values, int count, bool (CGpuDevice::*set)(int, const T*, int)) {
    // Spreads a packed list over registers four values wide, with each matrix row starting a
    // register of its own.
    const GpuUniformInfo* u = UsableUniform(handle);
    if (!u || count <= 0) return false;
    std::vector<T> regs;
    // Whole four-component vectors already have the register layout and are copied as they are.
    if (u->columns == 4 && u->rows == 1 && count % 4 == 0) {
        regs.assign(values, values + count);
    } else {
        const int columns = std::clamp(u->columns, 1, 4), rows = std::max(u->rows, 1);
        const int perElement = rows * columns;
        // Rounds up to whole elements. Seven numbers for three-component vectors need (7 + 2) / 3
        // = 3 registers; value 4 lands in register 1, component 1, at regs[5], and the unfilled
        // places stay 0.
        const int registers = ((count + perElement - 1) / perElement) * rows;
        regs.assign(size_t(registers) * 4, T{});
        for (int i = 0; i < count; ++i) regs[size_t(i / columns) * 4 + size_t(i % columns)] = values[i];
        // Square matrices of these records are transposed in place, one block of rows at a time.
        // Visiting only b above a swaps each pair once; a full loop would swap it back.
        if (Current->kind == 1 && u->rows == u->columns && u->rows >= 2) {
            for (int block = 0; block + rows <= registers; block += rows)
                for (int a = 0; a < rows; ++a)
                    for (int b = a + 1; b < rows; ++b)
                        std::swap(regs[size_t(block + a) * 4 + size_t(b)], regs[size_t(block + b) * 4 + size_t(a)]);
        }
    }
    // Surplus values are dropped so that the write ends within the uniform's own registers.
    const int registers = std::min(int(regs.size() / 4), u->registerCount);
    return (ActiveGpuDevice->*set)(handle, regs.data(), registers);
}

}  // namespace

void Shader_ResetTable() {
    for (ShaderRecord* r : Table) {
        if (r->program && ActiveGpuDevice) ActiveGpuDevice->ReleaseProgram(r->program);
        delete r;
    }
    Table.clear();
    // Both point at records just deleted, so they must not outlive the loop.
    Pending = Current = nullptr;
    ApplyNeeded = false;
    BaseStage = 0;
    if (ActiveGpuDevice) ActiveGpuDevice->SetProgram({});
}

// A plain text search through each source of each record, so a name inside a shader comment counts
// as well.
bool Shader_AnyReadsWindowRows() {
    for (const ShaderRecord* r : Table) {
        for (const char* source : r->sources)
            if (source && (std::strstr(source, "gl_FragCoord") || std::strstr(source, "dFdy"))) return true;
    }
    return false;
}

ShaderRecord* Shader_Add(const ShaderRecord& entry) {
    auto* r = new ShaderRecord(entry);
    r->index = int32_t(Table.size());
    // Added before compiling, so a shader that fails keeps its handle and still exists for
    // Shader_Get.
    Table.push_back(r);
    Compile(r);
    return r;
}

int32_t Shader_Count() { return int32_t(Table.size()); }
ShaderRecord* Shader_Get(int32_t index) { return index >= 0 && size_t(index) < Table.size() ? Table[size_t(index)] : nullptr; }
bool Shader_Exists(int32_t index) { return Shader_Get(index) != nullptr; }

int32_t Shader_Find(const char* name) {
    for (const ShaderRecord* r : Table)
        if (name && std::strcmp(r->name, name) == 0) return r->index;
    return -1;
}

// -1 selects no shader. An unknown handle is reported and leaves the pending shader alone. A
// shader that failed to compile is accepted here, and its error comes from the apply.
bool Shader_SetPending(int32_t index) {
    ShaderRecord* r = nullptr;
    if (index != -1) {
        r = Shader_Get(index);
        if (!r) {
            Error_BuildReport("Illegal shader handle", 0);
            return false;
        }
    }
    if (r != Pending) {
        Pending = r;
        ApplyNeeded = r != Current;
    }
    // Can also be due when the record was already pending, because Shader_SetPendingRecord only
    // marks the change.
    if (ApplyNeeded) Shader_Apply();
    return true;
}

// Defers the switch. Going from current A to B and back to A before a draw clears the flag again,
// so nothing is applied.
void Shader_SetPendingRecord(ShaderRecord* record) {
    if (record == Pending) return;
    Pending = record;
    ApplyNeeded = record != Current;
}

ShaderRecord* Shader_GetPending() { return Pending; }
ShaderRecord* Shader_GetCurrent() { return Current; }
bool Shader_ApplyNeeded() { return ApplyNeeded; }

void Shader_Apply() {
    // The open batch was collected under the shader that is current now.
    const bool needed = ApplyNeeded;
    // With the flag down, Shader_ApplyBeforeDraw returns at once, so a call during the flush
    // cannot switch shaders too early.
    ApplyNeeded = false;
    GraphicsFlush();
    ApplyNeeded = needed;
    Shader_ApplyBeforeDraw();
}

void Shader_ApplyBeforeDraw() {
    if (!ApplyNeeded) return;
    // Must precede the uploads below, because they resolve their handles through Current.
    Current = Pending;
    ApplyNeeded = false;
    CGpuDevice* device = ActiveGpuDevice;
    if (!Current) {
        if (device) device->SetProgram({});
        BaseStage = 0;
        return;
    }
    if (Current->failed) {
        // The error handler runs under the shader error event type, and the previous type is put
        // back afterwards. As the flag is already clear, the report is not repeated until the
        // shader is selected anew.
        Shader_ErrorState = {Current->name, Current->failedStage == 1};
        const int32_t eventType = EventContext.type;
        EventContext.type = kEventTypeShaderError;
        Error_BuildReport(Current->errorText.c_str(), 1);
        EventContext.type = eventType;
        if (device) device->SetProgram({});
        BaseStage = -1;
        return;
    }
    if (!device) return;
    device->SetProgram(Current->program);
    // Shaders run on the device: they get the device's projection, as the fixed stages do.
    const GraphicsViewData& v = GraphicsView;
    // Slot order is view, projection, world, world-view and world-view-projection. The last is
    // only a placeholder until the multiplication below fills it.
    Matrix4x4 five[5] = {v.matrices[kMatrixView], v.deviceProjection, v.matrices[kMatrixWorld],
                         v.matrices[kMatrixWorldView], kMatrixIdentity};
    Matrix_Multiply(&five[4], &five[3], &five[1]);
    Shader_SetBuiltinMatrices(five);
    BaseStage = Current->baseTextureStage;
    const int32_t* u = Current->builtinUniforms;
    float ambient[4];
    // Unpacks the lowest byte first: 0x00FF8000 gives 0, 0.502, 1 and 0.
    for (int i = 0; i < 4; ++i) ambient[i] = float((Lights.ambient >> (8 * i)) & 0xFF) / 255.0f;
    ShaderM_SetUniformFArray(u[kUAmbient], ambient, 4);
    ShaderM_SetUniformFArray(u[kULightDirection], &Lights.direction[0][0], 32);
    float colours[kLightCount][4];
    // Scaling by the enabled value turns a disabled light black, so its colour adds nothing in the
    // shader. The uploads pass 32 values, eight lights of four, and must change along with
    // kLightCount.
    for (int i = 0; i < kLightCount; ++i)
        for (int c = 0; c < 4; ++c) colours[i][c] = Lights.colour[i][c] * Lights.enabled[i];
    ShaderM_SetUniformFArray(u[kULightColour], &colours[0][0], 32);
    ShaderM_SetUniformFArray(u[kULightPosRange], &Lights.posRange[0][0], 32);
    const int32_t lighting = Lights.lighting ? 1 : 0;
    ShaderM_SetUniformB(u[kULightingEnabled], &lighting, 1);
}

int32_t Shader_BaseTextureStage() { return BaseStage; }
void Shader_SetBaseTextureStage(int stage) { BaseStage = stage; }

// Expects five matrices in the slot order used by Shader_ApplyBeforeDraw; without a current shader
// it does nothing.
void Shader_SetBuiltinMatrices(const Matrix4x4* five) {
    if (Current) ShaderM_SetUniformMatrices(Current->builtinUniforms[kUMatrices], five, 5);
}

// The name with a leading underscore is tried first and wins when both forms exist.
int32_t ShaderM_FindUniform(const ShaderRecord* r, const char* name) {
    if (!r || !r->program || !name) return -1;
    const int32_t prefixed = FindByName(r, std::string("_") + name);
    return prefixed >= 0 ? prefixed : FindByName(r, name);
}

// Returns the texture stage, not a uniform handle, and -1 when the name belongs to something other
// than a sampler.
int32_t ShaderM_FindSampler(const ShaderRecord* r, const char* name) {
    const int32_t i = ShaderM_FindUniform(r, name);
    if (i < 0 || r->uniforms[size_t(i)].kind != GpuUniformKind::Sampler) return -1;
    return r->uniforms[size_t(i)].samplerStage;
}

// Fills a single register; longer lists and matrices need the array form.
bool ShaderM_SetUniformF(int32_t handle, const float* values, int count) {
    return SetOneRegister(handle, values, count, &CGpuDevice::SetUniformF);
}
bool ShaderM_SetUniformI(int32_t handle, const int32_t* values, int count) {
    return SetOneRegister(handle, values, count, &CGpuDevice::SetUniformI);
}
bool ShaderM_SetUniformB(int32_t handle, const int32_t* values, int count) {
    return SetOneRegister(handle, values, count, &CGpuDevice::SetUniformB);
}
bool ShaderM_SetUniformFArray(int32_t handle, const float* values, int count) {
    return SetArray(handle, values, count, &CGpuDevice::SetUniformF);
}
bool ShaderM_SetUniformIArray(int32_t handle, const int32_t* values, int count) {
    return SetArray(handle, values, count, &CGpuDevice::SetUniformI);
}

bool ShaderM_SetUniformMatrices(int32_t handle, const Matrix4x4* matrices, int count) {
    const GpuUniformInfo* u = UsableUniform(handle);
    if (!u || count <= 0) return false;
    // Works on a copy, so transposing leaves the caller's matrices untouched.
    std::vector<float> regs(size_t(count) * 16);
    for (int m = 0; m < count; ++m) {
        float* out = regs.data() + size_t(m) * 16;
        std::memcpy(out, matrices[m].m, sizeof(float) * 16);
        if (u->rows == 4 && u->columns == 4 && Current->kind == 1)
            for (int a = 0; a < 4; ++a)
                for (int b = a + 1; b < 4; ++b) std::swap(out[a * 4 + b], out[b * 4 + a]);
    }
    // Matrix writes stay within the uniform's registers.
    return ActiveGpuDevice->SetUniformF(handle, regs.data(), std::min(count * 4, u->registerCount));
}
