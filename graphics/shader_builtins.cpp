// graphics/shader_builtins.cpp: the shader_* built-ins and the texture stage and texel-size built-ins
// registered beside them.
#include <vector>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "graphics/draw_primitives.h"
#include "graphics/gr_d3d.h"
#include "graphics/shader.h"
#include "graphics/texture_page.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"

namespace {

// These handlers carry shader and texture calls from scripts to the shader and texture modules,
// and share one signature so that a single table can register them. Arguments arrive in `a`, and a
// handler with an answer writes it to `r`, often storing the failure value first and replacing it
// on success. Selecting a shader changes the pending one, while uniforms are written to the
// current one, so the uniform setters bring the two together before uploading. The texture
// handlers resolve a script value to a slot and then to its page.
void SetReal(RValue* r, double v) { RValue_AssignReal(r, v); }

// Uniform setters work on the shader that will draw next.
void BeforeUpload() {
    // Vertices already batched must be drawn with the uniform values in force when they were
    // queued, so they go out before a value changes.
    GraphicsFlush();
    // The ShaderM setters write to the current shader. Without this step, a shader_set followed
    // directly by a uniform call would upload to the previously applied shader.
    if (Shader_ApplyNeeded()) Shader_Apply();
}

// Null (after the report) when the argument is not a non-empty array (at least `minimum` long).
const RValue* UploadArray(const RValue& value, int minimum, int* count) {
    const RValue* e = RValue_ArrayFirstRow(value, count);
    // A null row alone does not tell a non-array from an array without elements, hence the test of
    // the kind. An array with a count of 0 goes on to the next check, where 0 < 1 gives the count
    // error instead.
    if (!e && value.Kind() != kKindArray) {
        Error_BuildReport("Illegal argument type", 0);
        return nullptr;
    }
    if (*count < minimum) {
        Error_BuildReport("Illegal array count", 0);
        return nullptr;
    }
    return e;
}

// Reports a bad index and returns null. The callers store their failure result beforehand, so they
// can simply skip the lookup.
ShaderRecord* CheckedShader(const RValue* a) {
    ShaderRecord* r = Shader_Get(Argument_GetInt32(a, 0));
    if (!r) Error_BuildReport("Illegal shader handle", 0);
    return r;
}

// Changes the pending shader without flushing or applying it; the next draw or uniform upload does
// that. An index of -1 selects none.
void F_ShaderSet(RValue*, CInstance*, CInstance*, int, RValue* a) { Shader_SetPending(Argument_GetInt32(a, 0)); }

void F_ShaderGetName(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    const int32_t index = Argument_GetInt32(a, 0);
    const ShaderRecord* s = Shader_Get(index);
    if (!s) return Error_Fatal("Illegal shader index %d", index);
    // The result slot may already hold a value, which is released before the string overwrites it.
    RValue_FreeIfNeeded(r);
    RValue_SetString(r, s->name);
}

// Unlike shader_set, this takes effect at once: queued vertices are drawn with the old shader,
// then the empty choice is applied.
void F_ShaderReset(RValue*, CInstance*, CInstance*, int, RValue*) {
    GraphicsFlush();
    Shader_SetPendingRecord(nullptr);
    if (Shader_ApplyNeeded()) Shader_Apply();
}

// Answers from the pending shader, so a script sees its shader_set immediately, even before a draw
// has applied it.
void F_ShaderCurrent(RValue* r, CInstance*, CInstance*, int, RValue*) {
    const ShaderRecord* s = Shader_GetPending();
    SetReal(r, s ? s->index : -1);
}

// The handle is an index into this shader's own uniform table, so it is meaningful only while the
// same shader is current.
void F_GetUniform(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    SetReal(r, -1);
    if (const ShaderRecord* s = CheckedShader(a)) SetReal(r, ShaderM_FindUniform(s, Argument_GetString(a, 1)));
}

void F_GetSampler(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    SetReal(r, -1);
    if (const ShaderRecord* s = CheckedShader(a)) SetReal(r, ShaderM_FindSampler(s, Argument_GetString(a, 1)));
}

void F_SetUniformI(RValue*, CInstance*, CInstance*, int argc, RValue* a) {
    BeforeUpload();
    int32_t v[4] = {};
    // Argument 0 is the handle, so the values number argc - 1, capped at four. A call with a
    // handle and 1, 2, 3 has argc 4, giving n = 3 and v = {1, 2, 3, 0}.
    const int n = std::min(argc - 1, 4);
    for (int i = 0; i < n; ++i) v[i] = Argument_GetInt32(a, i + 1);
    ShaderM_SetUniformI(Argument_GetInt32(a, 0), v, n);
}

void F_SetUniformF(RValue*, CInstance*, CInstance*, int argc, RValue* a) {
    BeforeUpload();
    float v[4] = {};
    const int n = std::min(argc - 1, 4);
    for (int i = 0; i < n; ++i) v[i] = Argument_GetFloat(a, i + 1);
    ShaderM_SetUniformF(Argument_GetInt32(a, 0), v, n);
}

void F_SetUniformIArray(RValue*, CInstance*, CInstance*, int, RValue* a) {
    BeforeUpload();
    int n = 0;
    const RValue* e = UploadArray(a[1], 1, &n);
    if (!e) return;
    std::vector<int32_t> v(static_cast<size_t>(n));
    // The array's elements are read as if they were an argument list, so they get the same
    // conversion as directly passed arguments.
    for (int i = 0; i < n; ++i) v[size_t(i)] = Argument_GetInt32(e, i);
    ShaderM_SetUniformIArray(Argument_GetInt32(a, 0), v.data(), n);
}

void F_SetUniformFArray(RValue*, CInstance*, CInstance*, int, RValue* a) {
    BeforeUpload();
    int n = 0;
    const RValue* e = UploadArray(a[1], 1, &n);
    if (!e) return;
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = Argument_GetFloat(e, i);
    ShaderM_SetUniformFArray(Argument_GetInt32(a, 0), v.data(), n);
}

void F_SetUniformMatrix(RValue*, CInstance*, CInstance*, int, RValue* a) {
    BeforeUpload();
    Matrix4x4 world;
    // The script passes just the handle; the value uploaded is the world matrix at the time of the
    // call.
    GR_D3D_GetMatrix(kMatrixWorld, &world);
    ShaderM_SetUniformMatrices(Argument_GetInt32(a, 0), &world, 1);
}

void F_SetUniformMatrixArray(RValue*, CInstance*, CInstance*, int, RValue* a) {
    BeforeUpload();
    int n = 0;
    const RValue* e = UploadArray(a[1], 16, &n);
    if (!e) return;
    // Whole matrices only: 35 elements make 35 / 16 = 2 matrices, the loop reads 32 and the last 3
    // are ignored. Element 17 lands in matrix 1, entry 1.
    std::vector<Matrix4x4> m(static_cast<size_t>(n / 16));
    for (int i = 0; i < (n / 16) * 16; ++i) m[size_t(i / 16)].m[i % 16] = Argument_GetFloat(e, i);
    ShaderM_SetUniformMatrices(Argument_GetInt32(a, 0), m.data(), int(m.size()));
}

void F_IsCompiled(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    SetReal(r, 0);
    if (const ShaderRecord* s = CheckedShader(a)) SetReal(r, s->failed ? 0 : 1);
}

void F_Supported(RValue* r, CInstance*, CInstance*, int, RValue*) { SetReal(r, GR_D3D_ShadersSupported() ? 1 : 0); }

// The page of a script texture: false when the value names nothing the runner handed out.
bool TexturePageOf(int64_t texture, TexturePage** page) {
    int32_t slot = -1;
    const TexturePageEntry* entry = nullptr;
    *page = nullptr;
    if (!GR_ResolveScriptTexture(texture, &slot, &entry)) return false;
    *page = GR_Texture_GetPage(slot);
    // A value can resolve and still have no slot. True does not promise a page either, so callers
    // test the pointer too.
    return slot != -1;
}

void F_TextureSetStage(RValue*, CInstance*, CInstance*, int, RValue* a) {
    GraphicsFlush();
    int32_t slot = -1;
    const TexturePageEntry* entry = nullptr;
    const bool known = GR_ResolveScriptTexture(Argument_GetPointer(a, 1), &slot, &entry);
    // An unknown value leaves the page null. With no entry either, the call carries on and binds
    // that null page to the stage.
    TexturePage* page = known ? GR_Texture_GetPage(slot) : nullptr;
    // An entry whose texture is missing binds nothing.
    if (entry && !page) return;
    Textures_BindToStage(Argument_GetInt32(a, 0), page);
}

void F_TexelWidth(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    TexturePage* page = nullptr;
    // A page 1024 wide gives 1 / 1024. The && order ensures `page` is filled before it is read and
    // that a zero width is not divided by; every failure answers 1.0.
    SetReal(r, TexturePageOf(Argument_GetPointer(a, 0), &page) && page && page->width > 0 ? 1.0 / page->width : 1.0);
}

void F_TexelHeight(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    TexturePage* page = nullptr;
    SetReal(r, TexturePageOf(Argument_GetPointer(a, 0), &page) && page && page->height > 0 ? 1.0 / page->height : 1.0);
}

// The two handlers that count their values through argc have -1 in the third column.
constexpr BuiltinRow kShaderBuiltins[] = {
    {"shader_set", F_ShaderSet, 1, 0, When::Always},
    {"shader_get_name", F_ShaderGetName, 1, 0, When::Always},
    {"shader_reset", F_ShaderReset, 1, 0, When::Always},
    {"shader_current", F_ShaderCurrent, 0, 0, When::Always},
    {"shader_get_uniform", F_GetUniform, 2, 0, When::Always},
    {"shader_get_sampler_index", F_GetSampler, 2, 0, When::Always},
    {"shader_set_uniform_i", F_SetUniformI, -1, 0, When::Always},
    {"shader_set_uniform_f", F_SetUniformF, -1, 0, When::Always},
    {"shader_set_uniform_i_array", F_SetUniformIArray, 2, 0, When::Always},
    {"shader_set_uniform_f_array", F_SetUniformFArray, 2, 0, When::Always},
    {"shader_set_uniform_matrix", F_SetUniformMatrix, 1, 0, When::Always},
    {"shader_set_uniform_matrix_array", F_SetUniformMatrixArray, 2, 0, When::Always},
    {"shader_is_compiled", F_IsCompiled, 1, 0, When::Always},
    {"shaders_are_supported", F_Supported, 0, 0, When::Always},
    {"texture_set_stage", F_TextureSetStage, 2, 0, When::Always},
    {"texture_get_texel_width", F_TexelWidth, 1, 0, When::Always},
    {"texture_get_texel_height", F_TexelHeight, 1, 0, When::Always},
};

}  // namespace

void RegisterShaderFunctions() { Builtin_RegisterTable(kShaderBuiltins); }
