// room/background_draw_builtins.cpp: the draw_background family over the background class, or over
// frame 0 of a sprite when rooms have layers.
#include "room/background_draw_builtins.h"

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "graphics/draw_primitives.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/room.h"

namespace {

// Exactly one is set when the index names something to draw.
struct Target {
    // Both start null and Resolve fills at most one, so the draw code can tell the two cases apart
    // by testing the sprite pointer alone.
    CBackground* background = nullptr;
    CSprite* sprite = nullptr;
};

// Looks argument 0 up in one table only, picked by LayerMode, with no fallback to the other.
// Callers must stop when this returns false: the drawing code takes a null sprite to mean that the
// background is set, and would go through a null pointer.
bool Resolve(RValue* args, Target* t) {
    const int32_t index = Argument_GetInt32(args, 0);
    // The same number can therefore name different images in the two modes.
    if (LayerMode) t->sprite = Sprite_Get(index);
    else t->background = Background_Get(index);
    if (t->sprite || t->background) return true;
    Error_BuildReport(kNoBackgroundToDraw, 0);
    return false;
}

float F(RValue* args, int i) { return Argument_GetFloat(args, i); }
// The cast keeps the bits of a negative value, so -1 becomes 0xFFFFFFFF.
uint32_t Colour(RValue* args, int i) { return uint32_t(Argument_GetInt32(args, i)); }

// With no current room the size is 0 by 0 rather than a read through a null pointer.
float RoomWidth() { return CurrentRoom ? float(CurrentRoom->width) : 0.0f; }
float RoomHeight() { return CurrentRoom ? float(CurrentRoom->height) : 0.0f; }

// Arguments 1 to 4 sit at the same places in the plain and the Ext call; colour and alpha come in
// as parameters because only Ext has them in its arguments.
void Stretched(const Target& t, RValue* args, uint32_t colour, float alpha) {
    if (t.sprite) t.sprite->DrawStretched(0, F(args, 1), F(args, 2), F(args, 3), F(args, 4), colour, alpha);
    else t.background->DrawStretched(F(args, 1), F(args, 2), F(args, 3), F(args, 4), colour, alpha);
}

// Reads arguments 1 to 6, which both forms share; the plain form has no scales to read and passes
// 1 and 1.
void Part(const Target& t, RValue* args, float xScale, float yScale, uint32_t colour, float alpha) {
    if (t.sprite)
        t.sprite->DrawPart(0, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), xScale, yScale,
                           colour, alpha);
    else
        t.background->DrawPart(F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), xScale,
                               yScale, colour, alpha);
}

// Only the position, arguments 1 and 2, is shared here. The room's size is fetched on every call,
// so a change of room shows in the next draw.
void Tiled(const Target& t, RValue* args, float xScale, float yScale, uint32_t colour, float alpha) {
    if (t.sprite)
        t.sprite->DrawTiled(0, F(args, 1), F(args, 2), xScale, yScale, true, true, 0, 0, RoomWidth(), RoomHeight(),
                            colour, alpha);
    else
        t.background->DrawTiled(F(args, 1), F(args, 2), xScale, yScale, true, true, 0, 0, RoomWidth(), RoomHeight(),
                                colour, alpha);
}

}  // namespace

// Hands over no colour or alpha, unlike the other plain forms, which pass white and the current
// alpha themselves.
void F_DrawBackground(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Target t;
    if (!Resolve(args, &t)) return;
    if (t.sprite) t.sprite->DrawSimple(0, F(args, 1), F(args, 2));
    else t.background->DrawSimple(F(args, 1), F(args, 2));
}

void F_DrawBackgroundExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Target t;
    if (!Resolve(args, &t)) return;
    if (t.sprite)
        t.sprite->Draw(0, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Colour(args, 6), F(args, 7));
    else
        t.background->DrawExt(F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Colour(args, 6),
                              F(args, 7));
}

void F_DrawBackgroundStretched(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Target t;
    // White and the drawing alpha in force at this moment stand in for the two values the plain
    // form lacks.
    if (Resolve(args, &t)) Stretched(t, args, 0xFFFFFF, GR_Draw_GetAlpha());
}

void F_DrawBackgroundStretchedExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Target t;
    if (Resolve(args, &t)) Stretched(t, args, Colour(args, 5), F(args, 6));
}

void F_DrawBackgroundPart(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Target t;
    if (Resolve(args, &t)) Part(t, args, 1, 1, 0xFFFFFF, GR_Draw_GetAlpha());
}

void F_DrawBackgroundPartExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Target t;
    // Scales follow the six shared arguments, which puts colour at 9 and alpha at 10.
    if (Resolve(args, &t)) Part(t, args, F(args, 7), F(args, 8), Colour(args, 9), F(args, 10));
}

// Needs args[0] to args[14]. They are read once into locals after Resolve succeeds, so both
// branches draw from identical values.
void F_DrawBackgroundGeneral(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Target t;
    if (!Resolve(args, &t)) return;
    const float left = F(args, 1), top = F(args, 2), w = F(args, 3), h = F(args, 4), x = F(args, 5), y = F(args, 6);
    const float xs = F(args, 7), ys = F(args, 8), angle = F(args, 9), alpha = F(args, 14);
    // The four colours lie between the angle at 9 and the alpha at 14, and are passed on in
    // argument order.
    const uint32_t c1 = Colour(args, 10), c2 = Colour(args, 11), c3 = Colour(args, 12), c4 = Colour(args, 13);
    if (t.sprite) t.sprite->DrawGeneral(0, left, top, w, h, x, y, xs, ys, angle, c1, c2, c3, c4, alpha);
    else t.background->DrawGeneral(left, top, w, h, x, y, xs, ys, angle, c1, c2, c3, c4, alpha);
}

void F_DrawBackgroundTiled(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Target t;
    if (Resolve(args, &t)) Tiled(t, args, 1, 1, 0xFFFFFF, GR_Draw_GetAlpha());
}

void F_DrawBackgroundTiledExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Target t;
    // Just two shared arguments come first, so the scales are already at 3 and 4.
    if (Resolve(args, &t)) Tiled(t, args, F(args, 3), F(args, 4), Colour(args, 5), F(args, 6));
}
