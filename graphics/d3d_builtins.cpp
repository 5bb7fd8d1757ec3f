// graphics/d3d_builtins.cpp: the d3d_* switches, immediate primitives and shapes, lights and flushes,
// and the registration of the whole 3D family in its fixed order.
#include "graphics/d3d_builtins.h"

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/debug_tag_hooks.h"
#include "core/rvalue.h"
#include "graphics/d3d_primitives.h"
#include "graphics/lights.h"
#include "graphics/model3d.h"
#include "graphics/projection.h"
#include "graphics/render_state.h"
#include "graphics/texture_page.h"
#include "graphics/vertex_batch.h"

namespace {

// Script-callable handlers for 3D drawing, lighting and flushing, and the tables that bind them to
// built-in names. A handler converts its arguments through the one-letter helpers and forwards
// them to the immediate builder, the lights or the render state, so little is decided here.
// Handlers that do not write r leave the result as the caller set it up. Vertex handlers need a
// begin before them and an end after them, since the builder collects vertices in shared state
// between the two. Register3DFunctions installs the tables, interleaved with those of the
// projection, model and gpu state code.
float F(const RValue* a, int i) { return Argument_GetFloat(a, i); }
int32_t I(const RValue* a, int i) { return Argument_GetInt32(a, i); }
bool B(const RValue* a, int i) { return Argument_GetBool(a, i); }
uint32_t C(const RValue* a, int i) { return uint32_t(Argument_GetInt32(a, i)); }
int64_t T(const RValue* a, int i) { return Argument_GetPointer(a, i); }

// Answers whatever GR_D3D_Set3DMode returns for the switch, as a real; F_D3DEnd does the same with
// false.
void F_D3DStart(RValue* r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(r, GR_D3D_Set3DMode(true)); }
void F_D3DEnd(RValue* r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(r, GR_D3D_Set3DMode(false)); }
void F_SetPerspective(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_SetPerspective(B(a, 0)); }
void F_SetHidden(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_SetHidden(B(a, 0)); }
void F_SetDepth(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_SetDrawDepth(F(a, 0)); }
void F_SetShading(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_SetShading(B(a, 0)); }
void F_SetFog(RValue*, CInstance*, CInstance*, int, RValue* a) {
    // The colour is read as a real, rounded to the nearest integer with halves away from zero, and
    // cut to its low 32 bits: 255.5 becomes 256 and -1 becomes 0xFFFFFFFF. The last two arguments
    // are read as 32-bit integers.
    GR_SetFog(B(a, 0), uint32_t(int64_t(std::lround(Argument_GetReal(a, 1)))), I(a, 2), I(a, 3));
}
void F_SetCulling(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_SetCulling(B(a, 0)); }
void F_SetZWrite(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_SetZWrite(B(a, 0)); }

// The -1 asks for no texture, so this shares the builder's begin with the textured form.
void F_PrimitiveBegin(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_3D_PrimitiveBegin(I(a, 0), -1); }
void F_PrimitiveBeginTexture(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_3D_PrimitiveBegin(I(a, 0), T(a, 1)); }
void F_PrimitiveEnd(RValue*, CInstance*, CInstance*, int, RValue*) { GR_3D_PrimitiveEnd(); }
void F_Vertex(RValue*, CInstance*, CInstance*, int, RValue* a) { GR_3D_AddVertexXYZ(F(a, 0), F(a, 1), F(a, 2)); }
// Colour and alpha come last, as two arguments, and the builder joins them into one vertex colour.
// The other vertex handlers that take a colour keep the same order.
void F_VertexColour(RValue*, CInstance*, CInstance*, int, RValue* a) {
    GR_3D_AddVertexColour(F(a, 0), F(a, 1), F(a, 2), C(a, 3), F(a, 4));
}
void F_VertexTexture(RValue*, CInstance*, CInstance*, int, RValue* a) {
    GR_3D_AddVertexTexture(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}
void F_VertexTextureColour(RValue*, CInstance*, CInstance*, int, RValue* a) {
    GR_3D_AddVertexTextureColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), C(a, 5), F(a, 6));
}
void F_VertexNormal(RValue*, CInstance*, CInstance*, int, RValue* a) {
    GR_3D_AddVertexNormal(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5));
}
void F_VertexNormalColour(RValue*, CInstance*, CInstance*, int, RValue* a) {
    GR_3D_AddVertexNormalColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), C(a, 6), F(a, 7));
}
// This form has a normal and texture coordinates but no colour of its own, so the builder uses the
// current draw colour.
void F_VertexNormalTexture(RValue*, CInstance*, CInstance*, int, RValue* a) {
    GR_3D_AddVertex(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7));
}
void F_VertexNormalTextureColour(RValue*, CInstance*, CInstance*, int, RValue* a) {
    GR_3D_AddVertexNormalTextureColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), C(a, 8),
                                       F(a, 9));
}

using BoxShape = void (*)(float, float, float, float, float, float, int64_t, float, float);
// The shape is a template argument, so F_Box<GR_3D_DrawWall> is an ordinary function that fits a
// table row. A shape can be used here only if its parameters match BoxShape exactly.
template <BoxShape Shape>
void F_Box(RValue*, CInstance*, CInstance*, int, RValue* a) {
    Shape(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), T(a, 6), F(a, 7), F(a, 8));
}
using RoundShape = void (*)(float, float, float, float, float, float, int64_t, float, float, bool, int);
// Takes the nine arguments of F_Box plus a closed flag at index 9 and a step count at index 10,
// hence the 11 in its table rows.
template <RoundShape Shape>
void F_Round(RValue*, CInstance*, CInstance*, int, RValue* a) {
    Shape(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), T(a, 6), F(a, 7), F(a, 8), B(a, 9), I(a, 10));
}
// An ellipsoid has no ends to close, so there is no flag and the step count sits at index 9; that
// difference keeps it out of F_Round.
void F_Ellipsoid(RValue*, CInstance*, CInstance*, int, RValue* a) {
    GR_3D_DrawEllipsoid(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), T(a, 6), F(a, 7), F(a, 8), I(a, 9));
}

void F_LightAmbient(RValue*, CInstance*, CInstance*, int, RValue* a) { Light_DefineAmbient(C(a, 0)); }
void F_LightDirection(RValue*, CInstance*, CInstance*, int, RValue* a) {
    Light_DefineDirection(I(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4));
}
void F_LightPoint(RValue*, CInstance*, CInstance*, int, RValue* a) {
    Light_DefinePoint(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), C(a, 5));
}
void F_LightEnable(RValue*, CInstance*, CInstance*, int, RValue* a) { Light_Enable(I(a, 0), B(a, 1)); }
void F_SetLighting(RValue*, CInstance*, CInstance*, int, RValue* a) { Light_SetLighting(B(a, 0)); }
void F_AlphaBlend(RValue*, CInstance*, CInstance*, int, RValue* a) {
    // The argument is read as an integer and not as a bool, so a 2 is passed on as 2 and not as 1.
    RenderStateManager::SetRenderState(kRsBlendEnable, uint32_t(I(a, 0)));
}

void F_TextureFlush(RValue* r, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(r, 0);
    // Queued vertices are sent first, because they may still use the textures flushed below.
    GraphicsFlush();
    // The next link is read after the page has been flushed, so Textures_FlushTexture must leave
    // the page itself in the list.
    for (TexturePage* page = TexturePages.head; page; page = page->next)
        if (!(page->flags & kTexturePageFlagKeepOnFlush)) Textures_FlushTexture(page);
    DebugTag_Record(4, "Flushed all textures");
}
// Sends what is queued and leaves the textures alone, unlike draw_texture_flush.
void F_DrawFlush(RValue* r, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(r, 0);
    GraphicsFlush();
}

// Shared by the d3d_* rows and the two alpha-blend names, so changing it moves all of them
// together.
constexpr When kOld = When::NotVersion2;
// The first number in a row is the argument count and has to cover the highest index its handler
// reads: F_VertexNormalTextureColour reads up to index 9, so its rows say 10. The color and colour
// spellings share a handler, so a changed count has to be changed in both rows.
constexpr BuiltinRow kD3DBuiltins[] = {
    {"d3d_start", F_D3DStart, 0, 1, kOld},
    {"d3d_end", F_D3DEnd, 0, 1, kOld},
    {"d3d_set_perspective", F_SetPerspective, 1, 1, kOld},
    {"d3d_set_hidden", F_SetHidden, 1, 1, kOld},
    {"d3d_set_depth", F_SetDepth, 1, 1, kOld},
    {"d3d_set_shading", F_SetShading, 1, 1, kOld},
    {"d3d_set_fog", F_SetFog, 4, 1, kOld},
    {"d3d_set_culling", F_SetCulling, 1, 1, kOld},
    {"d3d_set_zwriteenable", F_SetZWrite, 1, 1, kOld},
    {"d3d_primitive_begin", F_PrimitiveBegin, 1, 1, kOld},
    {"d3d_primitive_begin_texture", F_PrimitiveBeginTexture, 2, 1, kOld},
    {"d3d_primitive_end", F_PrimitiveEnd, 0, 1, kOld},
    {"d3d_vertex", F_Vertex, 3, 1, kOld},
    {"d3d_vertex_color", F_VertexColour, 5, 1, kOld},
    {"d3d_vertex_colour", F_VertexColour, 5, 1, kOld},
    {"d3d_vertex_texture", F_VertexTexture, 5, 1, kOld},
    {"d3d_vertex_texture_color", F_VertexTextureColour, 7, 1, kOld},
    {"d3d_vertex_texture_colour", F_VertexTextureColour, 7, 1, kOld},
    {"d3d_vertex_normal", F_VertexNormal, 6, 1, kOld},
    {"d3d_vertex_normal_color", F_VertexNormalColour, 8, 1, kOld},
    {"d3d_vertex_normal_colour", F_VertexNormalColour, 8, 1, kOld},
    {"d3d_vertex_normal_texture", F_VertexNormalTexture, 8, 1, kOld},
    {"d3d_vertex_normal_texture_color", F_VertexNormalTextureColour, 10, 1, kOld},
    {"d3d_vertex_normal_texture_colour", F_VertexNormalTextureColour, 10, 1, kOld},
    {"d3d_draw_block", F_Box<GR_3D_DrawBlock>, 9, 1, kOld},
    {"d3d_draw_cylinder", F_Round<GR_3D_DrawCylinder>, 11, 1, kOld},
    {"d3d_draw_cone", F_Round<GR_3D_DrawCone>, 11, 1, kOld},
    {"d3d_draw_ellipsoid", F_Ellipsoid, 10, 1, kOld},
    {"d3d_draw_wall", F_Box<GR_3D_DrawWall>, 9, 1, kOld},
    {"d3d_draw_floor", F_Box<GR_3D_DrawFloor>, 9, 1, kOld},
};

// A table of its own, since the projection and model built-ins are registered between it and the
// d3d table.
constexpr BuiltinRow kLightBuiltins[] = {
    {"d3d_light_define_ambient", F_LightAmbient, 1, 1, kOld},
    {"d3d_light_define_direction", F_LightDirection, 5, 1, kOld},
    {"d3d_light_define_point", F_LightPoint, 6, 1, kOld},
    {"d3d_light_enable", F_LightEnable, 2, 1, kOld},
    {"d3d_set_lighting", F_SetLighting, 1, 1, kOld},
    {"Vexo_EnableAlphaBlend", F_AlphaBlend, 1, 0, kOld},
    {"draw_enable_alphablend", F_AlphaBlend, 1, 0, kOld},
};

// These rows carry no version condition, and they go in between two groups of matrix built-ins.
constexpr BuiltinRow kFlushBuiltins[] = {
    {"draw_texture_flush", F_TextureFlush, 0, 0, When::Always},
    {"draw_flush", F_DrawFlush, 0, 0, When::Always},
};

// The light definitions under their draw_* names, registered after the gpu built-ins.
constexpr BuiltinRow kDrawLightBuiltins[] = {
    {"draw_light_define_ambient", F_LightAmbient, 1, 1, When::Always},
    {"draw_light_define_direction", F_LightDirection, 5, 1, When::Always},
    {"draw_light_define_point", F_LightPoint, 6, 1, When::Always},
    {"draw_light_enable", F_LightEnable, 2, 1, When::Always},
    {"draw_set_lighting", F_SetLighting, 1, 1, When::Always},
};

}  // namespace

// The order of these calls is the registration order of the family, so a table cannot be moved or
// merged with another without changing it. The same light handlers are bound twice, under d3d_*
// names with the version condition and under draw_* names without it, so a change to one of them
// shows under both.
void Register3DFunctions() {
    Builtin_RegisterTable(kD3DBuiltins);
    Projection_RegisterBuiltins();
    Model3D_RegisterBuiltins();
    Builtin_RegisterTable(kLightBuiltins);
    Projection_RegisterMatrixBuiltins();
    Builtin_RegisterTable(kFlushBuiltins);
    Projection_RegisterMatrixStackBuiltins();
    GpuState_RegisterBuiltins();
    Builtin_RegisterTable(kDrawLightBuiltins);
    GpuState_RegisterLightReadBuiltins();
}
