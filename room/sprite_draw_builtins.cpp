// room/sprite_draw_builtins.cpp: draw_self and the draw_sprite family over the sprite class, and the
// vector shape built-ins.
#include "room/sprite_draw_builtins.h"

#include <cmath>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "graphics/draw_primitives.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "world/instance.h"

namespace {

// Refusals of the rows that do not hand vector and skeleton sprites to the sprite class.
struct KindRefusal {
    // One text per refused kind, so each report names both the built-in and the kind of sprite.
    const char* vector;
    const char* skeleton;
};
constexpr KindRefusal kPartRefusal = {"draw_sprite_part: not supported for vector sprites",
                                      "draw_sprite_part: not supported for skeleton based sprites"};
constexpr KindRefusal kPartExtRefusal = {"draw_sprite_part_ext: not supported for vector sprites",
                                         "draw_sprite_part_ext: not supported for skeleton based sprites"};
constexpr KindRefusal kGeneralRefusal = {"draw_sprite_general: not supported for vector sprites",
                                         "draw_sprite_general: not supported for skeleton based sprites"};
constexpr KindRefusal kPosRefusal = {"draw_sprite_pos: not supported for vector sprites",
                                     "draw_sprite_pos: not supported for skeleton based sprites"};

// True (after reporting) for the kinds the row refuses.
bool Refused(const CSprite* sprite, const KindRefusal& refusal) {
    // Reads the sprite's kind at once, so the sprite must not be null; callers test that first in
    // the same condition. Kinds other than these two pass.
    if (sprite->kind == kSpriteKindVector) Error_BuildReport(refusal.vector, 0);
    else if (sprite->kind == kSpriteKindSkeleton) Error_BuildReport(refusal.skeleton, 0);
    else return false;
    return true;
}

// Argument 0's sprite (reported when missing) and argument 1's frame, a negative one being the
// caller's own frame.
CSprite* SpriteArgs(CInstance* self, RValue* args, int32_t* frame) {
    // The frame is written only when the sprite exists, so callers must test the returned pointer
    // before drawing.
    CSprite* sprite = Sprite_Get(Argument_GetInt32(args, 0));
    if (!sprite) {
        Error_BuildReport(kNoSpriteToDraw, 0);
        return nullptr;
    }
    *frame = Argument_GetInt32(args, 1);
    // floor makes image_index 2.7 frame 2 and -0.5 frame -1, where a plain cast would give 0.
    // Without a calling instance the negative frame is passed on unchanged.
    if (*frame < 0 && self) *frame = int32_t(std::floor(self->image_index));
    return sprite;
}

float F(RValue* args, int i) { return Argument_GetFloat(args, i); }
uint32_t Colour(RValue* args, int i) { return uint32_t(Argument_GetInt32(args, i)); }

// The tiled rows use the room's size as the area to fill; without a current room that area is 0 by
// 0.
float RoomWidth() { return CurrentRoom ? float(CurrentRoom->width) : 0.0f; }
float RoomHeight() { return CurrentRoom ? float(CurrentRoom->height) : 0.0f; }

}  // namespace

// The instance must not be null; F_DrawSelf checks this before it calls.
void GR_Draw_Self(CInstance* instance) {
    CSprite* sprite = Sprite_Get(instance->sprite_index);
    if (!sprite) {
        Error_BuildReport(kNoSpriteToDraw, 0);
        return;
    }
    // Set only once the sprite is known to exist, so the error return above leaves DrawnInstance
    // as it was.
    DrawnInstance = instance;
    const CInstance& i = *instance;
    // image_blend is kept in the script's colour order, the one the sprite class takes.
    sprite->Draw(int32_t(std::floor(i.image_index)), i.x, i.y, i.image_xscale, i.image_yscale, i.image_angle,
                 i.image_blend, i.image_alpha);
    // Set to null rather than back to an earlier value, so after this call there is no drawn
    // instance, even if one was set before it.
    DrawnInstance = nullptr;
}

void F_DrawSelf(RValue*, CInstance* self, CInstance*, int, RValue*) {
    if (self) GR_Draw_Self(self);
}

void F_DrawSprite(RValue*, CInstance* self, CInstance*, int, RValue* args) {
    int32_t frame = 0;
    // Only the position is given here; scale, angle, colour and alpha are arguments of
    // F_DrawSpriteExt.
    if (CSprite* s = SpriteArgs(self, args, &frame)) s->DrawSimple(frame, F(args, 2), F(args, 3));
}

// Arguments 2 to 8 are x, y, x scale, y scale, angle, colour and alpha, in the same order as the
// call in GR_Draw_Self.
void F_DrawSpriteExt(RValue*, CInstance* self, CInstance*, int, RValue* args) {
    int32_t frame = 0;
    if (CSprite* s = SpriteArgs(self, args, &frame))
        s->Draw(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), Colour(args, 7), F(args, 8));
}

// The plain row draws in white with the current drawing alpha; F_DrawSpriteStretchedExt takes both
// from arguments 6 and 7 instead and ignores the drawing alpha.
void F_DrawSpriteStretched(RValue*, CInstance* self, CInstance*, int, RValue* args) {
    int32_t frame = 0;
    if (CSprite* s = SpriteArgs(self, args, &frame))
        s->DrawStretched(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), 0xFFFFFF, GR_Draw_GetAlpha());
}

void F_DrawSpriteStretchedExt(RValue*, CInstance* self, CInstance*, int, RValue* args) {
    int32_t frame = 0;
    if (CSprite* s = SpriteArgs(self, args, &frame))
        s->DrawStretched(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), Colour(args, 6), F(args, 7));
}

void F_DrawSpritePart(RValue*, CInstance* self, CInstance*, int, RValue* args) {
    int32_t frame = 0;
    CSprite* s = SpriteArgs(self, args, &frame);
    // The null test has to come first, because Refused reads the sprite's kind. Refused has
    // already reported by the time it returns true, so nothing more is said here.
    if (!s || Refused(s, kPartRefusal)) return;
    // Arguments 2 to 5 are the left, top, width and height of the part, 6 and 7 its place in the
    // room. The scale is fixed at 1 and the colour at white.
    s->DrawPart(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), 1, 1, 0xFFFFFF,
                GR_Draw_GetAlpha());
}

void F_DrawSpritePartExt(RValue*, CInstance* self, CInstance*, int, RValue* args) {
    int32_t frame = 0;
    CSprite* s = SpriteArgs(self, args, &frame);
    if (!s || Refused(s, kPartExtRefusal)) return;
    // The first six values match F_DrawSpritePart; arguments 8 to 11 then replace its fixed scale,
    // white and drawing alpha.
    s->DrawPart(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8),
                F(args, 9), Colour(args, 10), F(args, 11));
}

void F_DrawSpriteGeneral(RValue*, CInstance* self, CInstance*, int, RValue* args) {
    int32_t frame = 0;
    CSprite* s = SpriteArgs(self, args, &frame);
    if (!s || Refused(s, kGeneralRefusal)) return;
    // After the part and the place come the scales (8, 9), the angle (10), one colour per corner
    // (11 to 14) and the alpha (15).
    s->DrawGeneral(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8),
                   F(args, 9), F(args, 10), Colour(args, 11), Colour(args, 12), Colour(args, 13), Colour(args, 14),
                   F(args, 15));
}

// The two true flags ask for tiling in both directions, over the area from 0, 0 to the room's
// size. x and y shift the pattern, not the area.
void F_DrawSpriteTiled(RValue*, CInstance* self, CInstance*, int, RValue* args) {
    int32_t frame = 0;
    if (CSprite* s = SpriteArgs(self, args, &frame))
        s->DrawTiled(frame, F(args, 2), F(args, 3), 1, 1, true, true, 0, 0, RoomWidth(), RoomHeight(), 0xFFFFFF,
                     GR_Draw_GetAlpha());
}

// Differs from F_DrawSpriteTiled only in taking the scales from arguments 4 and 5, the colour from
// 6 and the alpha from 7.
void F_DrawSpriteTiledExt(RValue*, CInstance* self, CInstance*, int, RValue* args) {
    int32_t frame = 0;
    if (CSprite* s = SpriteArgs(self, args, &frame))
        s->DrawTiled(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), true, true, 0, 0, RoomWidth(),
                     RoomHeight(), Colour(args, 6), F(args, 7));
}

// The subimage is passed as given: a negative one wraps inside the sprite class.
void F_DrawSpritePos(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // Looks the sprite up itself instead of through SpriteArgs, which would replace a negative
    // subimage with the caller's frame.
    CSprite* s = Sprite_Get(Argument_GetInt32(args, 0));
    if (!s) {
        Error_BuildReport(kNoSpriteToDraw, 0);
        return;
    }
    if (Refused(s, kPosRefusal)) return;
    // Arguments 2 to 9 are the x and y of the four corners in turn, and argument 10 is the alpha;
    // the drawing alpha is not used.
    s->DrawPos(Argument_GetInt32(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
               F(args, 8), F(args, 9), 0xFFFFFFFFu, F(args, 10));
}

// (sprite, id, x, y, angle, x scale, y scale, point x, point y)
void F_CollisionShape(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The false result is stored before the lookup, so a missing sprite leaves a bool behind as
    // well as a report.
    RValue_AssignReal(result, 0.0);
    result->kind = kKindBool;
    CSprite* s = Sprite_Get(Argument_GetInt32(args, 0));
    if (!s) {
        Error_BuildReport(kNoSpriteToDraw, 0);
        return;
    }
    const bool hit = s->CollisionShape(Argument_GetInt32(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                       F(args, 6), F(args, 7), F(args, 8));
    RValue_AssignReal(result, hit ? 1.0 : 0.0);
    // The kind is set after the assignment, as for the default above: the value is stored as a
    // real 1 or 0 and then marked as a bool.
    result->kind = kKindBool;
}

// (sprite, id, depth, clip depth, x, y, x scale, y scale, angle, colour, add colour, alpha)
void F_DrawShape(RValue*, CInstance*, CInstance*, int, RValue* args) {
    CSprite* s = Sprite_Get(Argument_GetInt32(args, 0));
    if (!s) {
        Error_BuildReport(kNoSpriteToDraw, 0);
        return;
    }
    // Arguments 1 to 3 are read as integers, so a fractional depth or clip depth does not reach
    // the sprite class; the place, scales and angle stay floats.
    s->DrawShape(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2), Argument_GetInt32(args, 3), F(args, 4),
                 F(args, 5), F(args, 6), F(args, 7), F(args, 8), Colour(args, 9), Colour(args, 10), F(args, 11));
}

// Reads argument 0 only; a missing sprite is reported as in the other rows.
void F_DrawShapeString(RValue*, CInstance*, CInstance*, int, RValue* args) {
    CSprite* s = Sprite_Get(Argument_GetInt32(args, 0));
    if (!s) {
        Error_BuildReport(kNoSpriteToDraw, 0);
        return;
    }
    s->DrawShapeString();
}
