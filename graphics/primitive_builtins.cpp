// graphics/primitive_builtins.cpp: the clearing, 2D primitive and script-built primitive built-ins.
#include "core/argument_fetch.h"
#include "core/rvalue.h"
#include "graphics/draw_builtins.h"
#include "graphics/draw_primitives.h"

namespace {

// Adapts script calls to the drawing functions. Each handler picks its arguments by position,
// converts them with the small helpers below, passes them to one GR_ function and sets the result
// to 0. The handlers keep no state of their own; a script-built primitive is a run of calls,
// begin, then vertices, then end, whose progress is held behind the GR_Prim_ functions. Argument
// positions shift between the plain, coloured and extended forms, so each handler must be checked
// on its own.
constexpr float kRoundRectRadius = 10.0f;  // draw_roundrect and draw_roundrect_colour have no radius arguments

// Coordinates, sizes and amounts.
float Num(RValue* args, int i) { return Argument_GetFloat(args, i); }
// Read as a signed integer and then reinterpreted, so the bits survive: -1 becomes 0xFFFFFFFF.
uint32_t Colour(RValue* args, int i) { return uint32_t(Argument_GetInt32(args, i)); }
// Most outline flags are truth values (above 0.5); the few marked "> 0" compare the number with 0.
bool Flag(RValue* args, int i) { return Argument_GetBool(args, i); }
// Differs from Flag for small positive numbers: 0.3 is true here and false there, so swapping the
// two changes what existing scripts draw.
bool Positive(RValue* args, int i) { return Argument_GetFloat(args, i) > 0; }

// Called last in each handler, so a script that uses the return value of a drawing call gets 0.
void Done(RValue* result) { RValue_SetReal(result, 0); }

}  // namespace

void F_DrawClear(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Forces the alpha byte to full, because script colours usually leave it 0: 0x0000FF becomes
    // 0xFF0000FF.
    GR_Draw_Clear(Colour(args, 0) | 0xFF000000u);
    Done(result);
}

void F_DrawClearAlpha(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Here alpha is a separate argument, so the colour is passed on without the opaque byte that
    // F_DrawClear adds.
    GR_Draw_ClearAlpha(Colour(args, 0), Num(args, 1));
    Done(result);
}

void F_DrawPoint(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Point(Num(args, 0), Num(args, 1));
    Done(result);
}

void F_DrawPointColour(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_PointColour(Num(args, 0), Num(args, 1), Colour(args, 2));
    Done(result);
}

void F_DrawLine(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Line(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3));
    Done(result);
}

void F_DrawLineColour(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Both colours follow the four coordinates, in arguments 4 and 5.
    GR_Draw_LineColour(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Colour(args, 4), Colour(args, 5));
    Done(result);
}

void F_DrawLineWidth(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_LineWidth(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Num(args, 4));
    Done(result);
}

void F_DrawLineWidthColour(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The width takes argument 4, which pushes the two colours to 5 and 6, one place later than in
    // F_DrawLineColour.
    GR_Draw_LineWidthColour(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Num(args, 4), Colour(args, 5),
                            Colour(args, 6));
    Done(result);
}

void F_DrawRectangle(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Rectangle(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Flag(args, 4));
    Done(result);
}

void F_DrawRectangleColour(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Four colours sit between the coordinates and the outline flag, moving the flag from argument
    // 4 to 8.
    GR_Draw_RectangleColour(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Colour(args, 4), Colour(args, 5),
                            Colour(args, 6), Colour(args, 7), Flag(args, 8));
    Done(result);
}

void F_DrawRoundrect(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The same constant serves as both radii, so the corners are as wide as they are high. With no
    // radius arguments, the flag comes directly after the coordinates.
    GR_Draw_RoundRect(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), kRoundRectRadius, kRoundRectRadius,
                      Flag(args, 4));
    Done(result);
}

void F_DrawRoundrectExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Radii come from arguments 4 and 5 and may differ. The outline test is "> 0" here, unlike
    // F_DrawRoundrect, so an outline value of 0.3 counts as set in this form but not in that one.
    GR_Draw_RoundRect(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Num(args, 4), Num(args, 5),
                      Positive(args, 6));
    Done(result);
}

void F_DrawRoundrectColour(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_RoundRectColour(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), kRoundRectRadius,
                            kRoundRectRadius, Colour(args, 4), Colour(args, 5), Flag(args, 6));
    Done(result);
}

void F_DrawRoundrectColourExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Radii come before the colours, so the colours are arguments 6 and 7 and the flag is 8. The
    // flag is a truth value here, not the "> 0" test of F_DrawRoundrectExt.
    GR_Draw_RoundRectColour(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Num(args, 4), Num(args, 5),
                            Colour(args, 6), Colour(args, 7), Flag(args, 8));
    Done(result);
}

void F_DrawTriangle(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Uses the "> 0" test for the outline, while F_DrawTriangleColour reads a truth value; the two
    // can therefore disagree for values between 0 and 0.5.
    GR_Draw_Triangle(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Num(args, 4), Num(args, 5),
                     Positive(args, 6));
    Done(result);
}

void F_DrawTriangleColour(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // One colour for each of the three corners, in arguments 6 to 8, after the three coordinate
    // pairs.
    GR_Draw_TriangleColour(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Num(args, 4), Num(args, 5),
                           Colour(args, 6), Colour(args, 7), Colour(args, 8), Flag(args, 9));
    Done(result);
}

void F_DrawCircle(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Circle(Num(args, 0), Num(args, 1), Num(args, 2), Flag(args, 3));
    Done(result);
}

void F_DrawCircleColour(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The radius is a single number in argument 2, so the colours start at 3; the ellipse form has
    // four coordinates and starts them at 4.
    GR_Draw_CircleColour(Num(args, 0), Num(args, 1), Num(args, 2), Colour(args, 3), Colour(args, 4), Flag(args, 5));
    Done(result);
}

void F_DrawEllipse(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Ellipse(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Flag(args, 4));
    Done(result);
}

void F_DrawEllipseColour(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_EllipseColour(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Colour(args, 4), Colour(args, 5),
                          Flag(args, 6));
    Done(result);
}

void F_DrawArrow(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Arrow(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Num(args, 4));
    Done(result);
}

void F_DrawButton(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Draw_Button(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Flag(args, 4));
    Done(result);
}

void F_DrawHealthbar(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Held in locals because each is used twice, once as an end colour and once in the merge.
    const uint32_t minColour = Colour(args, 6), maxColour = Colour(args, 7);
    // The script supplies two bar colours but the drawing function takes three, so the middle one
    // is an even merge of the low and high colours. Argument 5 is passed ahead of them as a
    // separate colour. Argument 8 is read as a whole number, while 9 and 10 are truth values.
    GR_Draw_Healthbar(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Num(args, 4), Colour(args, 5), minColour,
                      Colour_Merge(minColour, maxColour, 0.5f), maxColour, Argument_GetInt32(args, 8), Flag(args, 9),
                      Flag(args, 10));
    Done(result);
}

void F_DrawSetCirclePrecision(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Draws nothing itself; it changes a setting held by the drawing code.
    GR_Draw_SetCirclePrecision(Argument_GetInt32(args, 0));
    Done(result);
}

void F_DrawPrimitiveBegin(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The -1 stands for no texture, in the place where the textured form passes its texture value.
    GR_Prim_Begin(Argument_GetInt32(args, 0), -1);
    Done(result);
}

// The texture is a slot id or a texture-page entry handle, both pointer-sized script values.
void F_DrawPrimitiveBeginTexture(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The texture is read at pointer width, because a handle cut to 32 bits would no longer
    // identify its entry.
    GR_Prim_Begin(Argument_GetInt32(args, 0), Argument_GetPointer(args, 1));
    Done(result);
}

void F_DrawVertex(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Passes a position alone, leaving colour and alpha to the primitive code.
    GR_Prim_Vertex(Num(args, 0), Num(args, 1));
    Done(result);
}

void F_DrawVertexColour(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Arguments 2 and 3 are colour and alpha here, but texture coordinates in F_DrawVertexTexture,
    // so the two calls can't be exchanged although both take four numbers.
    GR_Prim_VertexColour(Num(args, 0), Num(args, 1), Colour(args, 2), Num(args, 3));
    Done(result);
}

void F_DrawVertexTexture(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GR_Prim_VertexTexture(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3));
    Done(result);
}

void F_DrawVertexTextureColour(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Texture coordinates come first, so colour and alpha move to arguments 4 and 5.
    GR_Prim_VertexTextureColour(Num(args, 0), Num(args, 1), Num(args, 2), Num(args, 3), Colour(args, 4),
                                Num(args, 5));
    Done(result);
}

void F_DrawPrimitiveEnd(RValue* result, CInstance*, CInstance*, int, RValue*) {
    // Takes no arguments: the kind, texture and vertices were all given by the earlier calls, so
    // this must come after a begin.
    GR_Prim_End();
    Done(result);
}
