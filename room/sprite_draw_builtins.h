// room/sprite_draw_builtins.h: the sprite built-ins: draw_self and the draw_sprite family, the vector
// shape routines, and the sprite textures with their coordinates.
#pragma once

#include "core/builtin_registry.h"

constexpr char kNoSpriteToDraw[] = "Trying to draw non-existing sprite.";

// The instance's own sprite at its place, frame, scale, angle, blend and alpha, with the instance
// as the drawn instance meanwhile. Compiled default draw events call it.
void GR_Draw_Self(CInstance* instance);

void F_DrawSelf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpriteExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpriteStretched(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpriteStretchedExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpritePart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpritePartExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpriteGeneral(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpriteTiled(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpriteTiledExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSpritePos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CollisionShape(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawShape(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawShapeString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// sprite_texture_builtins.cpp
void F_SpriteGetTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetUvs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
