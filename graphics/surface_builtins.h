// graphics/surface_builtins.h: the script built-ins of surfaces: creation, targets, queries, drawing,
// saving to PNG, pixel reads and surface-to-surface copies. Registered by the graphics family's table.
#pragma once

// Gives the surface built-ins one common signature: a result slot, two instances, an argument
// count and the argument array. The implementations look at neither the instances nor the count,
// so the caller has to supply as many arguments as the built-in reads. Those with nothing to
// return do not write the result, so it should hold a valid value before the call.
struct RValue;
class CInstance;

void F_SurfaceCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceCreateExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceCreateSpecial(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Answers 1 for a resize done or queued; a refusal leaves the result alone.
void F_SurfaceResize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceFree(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceGetWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceGetHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceGetTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Binds at target index 0 and answers whether the set was accepted.
void F_SurfaceSetTarget(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceSetTargetExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceResetTarget(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceDepthDisable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceGetDepthDisable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurface(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfaceExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfaceStretched(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfaceStretchedExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfacePart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfacePartExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfaceGeneral(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfaceTiled(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfaceTiledExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceSavePart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Red sits in the lowest byte, then green, then blue. A missing surface is reported and leaves the
// result unwritten.
void F_SurfaceGetpixel(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceGetpixelExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The destination comes first and the source fourth, the reverse of what many copy functions use.
void F_SurfaceCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceCopyPart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
