// graphics/surface_builtins.cpp: the surface built-ins: thin readers of their arguments over the surface
// table, the texture pages' read-back and the PNG writer.
#include "graphics/surface_builtins.h"

#include "core/argument_fetch.h"
#include "core/debug_tag_hooks.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "graphics/colour.h"
#include "graphics/draw_primitives.h"
#include "graphics/pixel_readback.h"
#include "graphics/images/png_writer.h"
#include "graphics/render_state.h"
#include "graphics/surface.h"
#include "graphics/texture_slots.h"

namespace {

// Reads script arguments and turns them into calls on the surface table, the drawing routines,
// pixel read-back and the PNG writer. Small helpers at the top fetch and convert arguments, check
// that a surface exists and report when it does not; the built-ins below combine them. Creation
// funnels through CreateChecked, saving through SaveRect, pixel queries through ReadPixel and
// copying through CopyRect, so a change to one of these reaches each of its built-ins. An error
// report can return to its caller, so each guard also leaves the function itself. Where a guard
// stops a call, the result slot keeps what it held on entry.
constexpr const char* kMissingSurface = "Trying to use non-existing surface.";
// Sizes surface_resize accepts, both sides.
constexpr int32_t kMinSurfaceSide = 1;
constexpr int32_t kMaxSurfaceSide = 8192;

constexpr int32_t kGraphicsTag = 4;  // the debugger's tag kind of graphics events

int32_t Int(const RValue* args, int index) { return Argument_GetInt32(args, index); }
float Float(const RValue* args, int index) { return Argument_GetFloat(args, index); }
// The rectangle of a part is whole texels: fetched as an int, handed on as a float.
float PartInt(const RValue* args, int index) { return float(Argument_GetInt32(args, index)); }
// Colours travel as signed script integers and are reinterpreted bit for bit: 16777215 becomes
// 0xFFFFFF, and -1 becomes 0xFFFFFFFF.
uint32_t Colour(const RValue* args, int index) { return uint32_t(Argument_GetInt32(args, index)); }

// Truth values reach scripts as the reals 1.0 and 0.0, not as a kind of their own.
void SetBool(RValue* result, bool value) { RValue_AssignReal(result, value ? 1.0 : 0.0); }

// The argument's surface, or the report and false.
bool SurfaceArgument(const RValue* args, int index) {
    if (Surface_Exists(Int(args, index))) return true;
    // The report can come back here, so callers must stop on false themselves rather than count on
    // the script having ended.
    Error_BuildReport(kMissingSurface, 0);
    return false;
}

// Goes from surface id to texture slot to page. It makes no check of its own: the helpers here
// that use it run after an existence test on the same id.
TexturePage* SurfacePage(int32_t id) { return GR_Texture_GetPage(Surface_GetTexture(id)); }

// Shared by the plain and the special creation. The kind is looked at just when special is set, so
// the plain built-in can pass 0 for it. The new id goes to the script and also into the debugger's
// record.
void CreateChecked(RValue* result, int32_t width, int32_t height, bool special, int32_t kind) {
    // The report may return (a launched game, a swallowed error): the surface is made all the same.
    if (width == 0 || height == 0) Error_BuildReport("Can't create a surface with either a width or height of 0", 1);
    const int32_t id = special ? Surface_CreateSpecial(width, height, -1, kind) : Surface_Create(width, height, -1);
    RValue_AssignReal(result, id);
    DebugTag_Record(kGraphicsTag, "Create %ix%i surface (id %i)", width, height, id);
}

// A rectangle of the surface in PNG order (red first); the alpha bytes stay as they are on the surface.
void SaveRect(int32_t id, const char* name, int32_t x, int32_t y, int32_t width, int32_t height) {
    // The block is a fresh allocation that belongs to this function and has to go back through
    // MemoryManager_Free. A read that yields nothing ends the save here, and no file is written.
    uint8_t* block = GR_Texture_ReadPixels(SurfacePage(id), x, y, width, height);
    if (!block) return;
    // The swap happens in the block, which is a copy, so the surface itself keeps its byte order.
    Image_SwapRB(block, width, height);
    write_png_file(name, block, width, height);
    MemoryManager_Free(block);
}

// 0xAABBGGRR of one pixel; false when the surface is missing (the result is then left alone).
bool ReadPixel(const RValue* args, uint32_t* value) {
    if (!SurfaceArgument(args, 0)) return false;
    *value = 0;
    // Reads a block of one texel at the position in arguments 1 and 2. For the bytes 10 20 30 FF
    // (hexadecimal, blue first) the value put together below is 0xFF102030: alpha on top, then
    // blue, green and red.
    uint8_t* block = GR_Texture_ReadPixels(SurfacePage(Int(args, 0)), Int(args, 1), Int(args, 2), 1, 1);
    // A surface that exists but gives no pixel still counts as an answer: the value stays 0 and
    // the script gets 0 instead of an unchanged result.
    if (!block) return true;
    // The block's bytes are blue, green, red, alpha.
    *value = uint32_t(block[2]) | uint32_t(block[1]) << 8 | uint32_t(block[0]) << 16 | uint32_t(block[3]) << 24;
    MemoryManager_Free(block);
    return true;
}

// Copies a width by height rectangle from sx, sy of the source to x, y of the destination. Both
// surfaces are checked before any state is touched, so the early return has nothing to undo.
void CopyRect(int32_t dest, int32_t x, int32_t y, int32_t source, int32_t sx, int32_t sy, int32_t width,
              int32_t height) {
    if (!Surface_Exists(dest) || !Surface_Exists(source)) {
        Error_BuildReport(kMissingSurface, 0);
        return;
    }
    // A refused set pushes nothing: resetting then would pop a frame that belongs to the caller.
    const int32_t depth = Surface_StackDepth();
    // The destination is made the current target for the length of the copy, and the render states
    // are saved around it, so the script's own target and states are back in force afterwards.
    Surface_SetTarget(0, dest);
    RenderStateManager::PushStates();
    GR_Texture_CopyRect(SurfacePage(dest), x, y, SurfacePage(source), sx, sy, width, height);
    RenderStateManager::PopStates();
    // With two frames on the stack, an accepted set makes it three, and 3 > 2 leads to a reset. A
    // refused set leaves it at two, and the caller's frame is not touched.
    if (Surface_StackDepth() > depth) Surface_ResetTarget();
}

}  // namespace

void F_SurfaceCreate(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    CreateChecked(result, Int(args, 0), Int(args, 1), false, 0);
}

// The third argument chooses the kind of the special surface and is handed on as it came.
void F_SurfaceCreateSpecial(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    CreateChecked(result, Int(args, 0), Int(args, 1), true, Int(args, 2));
}

// The script still gets a usable answer if the report returns: -1 as the surface id.
void F_SurfaceCreateExt(RValue* result, CInstance*, CInstance*, int, RValue*) {
    Error_BuildReport("surface_create_ext() not supported", 0);
    RValue_AssignReal(result, -1.0);
}

// Gives the script 1 when the surface was resized or its resize was queued. On each refusal the
// result is left as it was.
void F_SurfaceResize(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Int(args, 0), width = Int(args, 1), height = Int(args, 2);
    // The range test comes first so that it also covers the application surface, whose size is
    // stored below for later use without another check. 8192 passes on either side; 0 and 8193 do
    // not.
    if (width < kMinSurfaceSide || width > kMaxSurfaceSide || height < kMinSurfaceSide || height > kMaxSurfaceSide) {
        Error_BuildReport("Invalid surface dimensions", 0);
        return;
    }
    // Handled before the existence test because nothing is resized here: the request is just
    // stored. A second call before the draw pass picks it up overwrites the first, so the last
    // size wins.
    if (id == ApplicationSurface.id) {
        // The room draw pass owns the application surface: it resizes it at the start of its next pass.
        ApplicationSurface.pendingWidth = width;
        ApplicationSurface.pendingHeight = height;
        ApplicationSurface.resizePending = true;
        RValue_AssignReal(result, 1.0);
        return;
    }
    if (!Surface_Exists(id)) {
        Error_BuildReport("Surface does not exist", 0);
        return;
    }
    // A failed resize neither sets a result nor leaves a record in the debugger.
    if (!Surface_Resize(id, width, height)) return;
    RValue_AssignReal(result, 1.0);
    DebugTag_Record(kGraphicsTag, "Resize surface to %ix%i (id %i)", width, height, id);
}

void F_SurfaceFree(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Int(args, 0);
    Surface_Free(id, false);
    DebugTag_Record(kGraphicsTag, "Free surface (id %i)", id);
}

void F_SurfaceExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    SetBool(result, Surface_Exists(Int(args, 0)));
}

void F_SurfaceGetWidth(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, Surface_GetWidth(Int(args, 0)));
}

void F_SurfaceGetHeight(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, Surface_GetHeight(Int(args, 0)));
}

// The slot id is stored as a pointer-kind value, the same form Texture_SetHandleResult gives, so
// scripts can pass it wherever a texture handle is taken. The fields are written directly, hence
// the release of the old value first.
void F_SurfaceGetTexture(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_FreeIfNeeded(result);
    result->v64 = Surface_GetTexture(Int(args, 0));
    result->flags = 0;
    result->kind = kKindPtr;
}

void F_SurfaceSetTarget(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    SetBool(result, Surface_SetTarget(0, Int(args, 0)));
}

// Argument 0 is the target index and argument 1 the surface; surface_set_target is the same call
// with index 0.
void F_SurfaceSetTargetExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    SetBool(result, Surface_SetTarget(Int(args, 0), Int(args, 1)));
}

void F_SurfaceResetTarget(RValue* result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, Surface_ResetTarget());
}

// Scripts say "disable" while the setting says "enabled", so the flag is inverted here and
// inverted back in F_SurfaceGetDepthDisable.
void F_SurfaceDepthDisable(RValue*, CInstance*, CInstance*, int, RValue* args) {
    TextureSurfaceDepthEnabled = !Argument_GetBool(args, 0);
}

void F_SurfaceGetDepthDisable(RValue* result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, !TextureSurfaceDepthEnabled);
}

void F_DrawSurface(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (SurfaceArgument(args, 0)) Surface_Draw(Int(args, 0), Float(args, 1), Float(args, 2));
}

void F_DrawSurfaceExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (!SurfaceArgument(args, 0)) return;
    Surface_DrawExt(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4), Float(args, 5),
                    Colour(args, 6), Float(args, 7));
}

// Without a colour or alpha of its own, the draw uses white, which leaves the surface's colours
// unchanged, and the current drawing alpha. The Ext form takes both from the script.
void F_DrawSurfaceStretched(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (!SurfaceArgument(args, 0)) return;
    Surface_DrawStretched(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4), 0xFFFFFF,
                          GR_Draw_GetAlpha());
}

void F_DrawSurfaceStretchedExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (!SurfaceArgument(args, 0)) return;
    Surface_DrawStretched(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4),
                          Colour(args, 5), Float(args, 6));
}

// Arguments 1 to 4 are the part of the surface, 5 and 6 the place to draw it. Scale 1, white and
// the current alpha stand where F_DrawSurfacePartExt reads arguments 7 to 10.
void F_DrawSurfacePart(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Surface_DrawPart(Int(args, 0), PartInt(args, 1), PartInt(args, 2), PartInt(args, 3), PartInt(args, 4),
                     Float(args, 5), Float(args, 6), 1, 1, 0xFFFFFF, GR_Draw_GetAlpha());
}

void F_DrawSurfacePartExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Surface_DrawPart(Int(args, 0), PartInt(args, 1), PartInt(args, 2), PartInt(args, 3), PartInt(args, 4),
                     Float(args, 5), Float(args, 6), Float(args, 7), Float(args, 8), Colour(args, 9), Float(args, 10));
}

// Takes fifteen arguments: the part comes in 1 to 4, four separate colours in 10 to 13, and a
// single alpha in 14 that applies to them all.
void F_DrawSurfaceGeneral(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (!SurfaceArgument(args, 0)) return;
    Surface_DrawGeneral(Int(args, 0), PartInt(args, 1), PartInt(args, 2), PartInt(args, 3), PartInt(args, 4),
                        Float(args, 5), Float(args, 6), Float(args, 7), Float(args, 8), Float(args, 9),
                        Colour(args, 10), Colour(args, 11), Colour(args, 12), Colour(args, 13), Float(args, 14));
}

void F_DrawSurfaceTiled(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (!SurfaceArgument(args, 0)) return;
    int32_t width = 0, height = 0;
    // The room's size comes through a hook that writes to the two variables. It bounds the tiling,
    // so the surface is repeated over the room rather than over its own area.
    Surface_Hooks.roomSize(&width, &height);
    Surface_DrawTiled(Int(args, 0), Float(args, 1), Float(args, 2), 1, 1, 0xFFFFFF, GR_Draw_GetAlpha(), float(width),
                      float(height));
}

void F_DrawSurfaceTiledExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (!SurfaceArgument(args, 0)) return;
    int32_t width = 0, height = 0;
    Surface_Hooks.roomSize(&width, &height);
    Surface_DrawTiled(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4), Colour(args, 5),
                      Float(args, 6), float(width), float(height));
}

void F_SurfaceSave(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (!SurfaceArgument(args, 0)) return;
    const int32_t id = Int(args, 0);
    // The whole surface is the rectangle from 0, 0 with the surface's current width and height.
    SaveRect(id, Argument_GetString(args, 1), 0, 0, Surface_GetWidth(id), Surface_GetHeight(id));
}

void F_SurfaceSavePart(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (!SurfaceArgument(args, 0)) return;
    SaveRect(Int(args, 0), Argument_GetString(args, 1), Int(args, 2), Int(args, 3), Int(args, 4), Int(args, 5));
}

void F_SurfaceGetpixel(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    uint32_t value;
    // The mask drops the alpha byte: 0xFF102030 becomes 0x102030, which the script sees as
    // 1056816.
    if (ReadPixel(args, &value)) RValue_AssignReal(result, value & 0xFFFFFFu);
}

void F_SurfaceGetpixelExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    uint32_t value;
    // Alpha is kept, so values run up to 4294967295. A double holds each 32-bit integer exactly,
    // so no bit is lost on the way to the script.
    if (ReadPixel(args, &value)) RValue_AssignReal(result, value);
}

void F_SurfaceCopy(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // The source is argument 3, after the destination and its position. It is fetched once because
    // its width and height are needed as well as its id.
    const int32_t source = Int(args, 3);
    CopyRect(Int(args, 0), Int(args, 1), Int(args, 2), source, 0, 0, Surface_GetWidth(source),
             Surface_GetHeight(source));
}

// Argument order is destination, x, y, source, source x, source y, width, height, which matches
// CopyRect one for one.
void F_SurfaceCopyPart(RValue*, CInstance*, CInstance*, int, RValue* args) {
    CopyRect(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4), Int(args, 5), Int(args, 6),
             Int(args, 7));
}
