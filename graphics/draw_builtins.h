// graphics/draw_builtins.h: the script built-ins of the drawing core: screen capture, pixel reads, the
// draw colour, colour values, blend and alpha-test settings, clearing and the 2D primitives.
#pragma once

// Gives scripts their way into the drawing core: each routine has the same signature, so one
// function pointer type can hold any of them. RValue and CInstance are only named, since pointers
// are all the signatures need; code that reads an argument needs their full definitions. Draw
// colour, alpha and circle precision are lasting state in the core, so a set call affects the
// draws after it. The primitive routines form a sequence of begin, vertices and end that builds up
// one shared vertex list.
struct RValue;
class CInstance;

// Arguments are not counted: each routine reads the arguments its name takes. Results are reals.

// Screen and pixels.
void F_ScreenSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScreenSavePart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawGetpixel(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawGetpixelExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Draw colour and colour values: one routine serves each colour/color pair and all four
// make_colo(u)r(_rgb) names.
void F_DrawSetColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The core clamps alpha to 0..1 and stores it as a whole number from 0 to 255, cutting off the
// fraction: 0.5 is kept as 127, which GR_Draw_GetAlpha reports as about 0.498.
void F_DrawSetAlpha(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawGetColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawGetAlpha(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MakeColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Colour_FromHSV takes hue as a byte covering the whole circle, not as degrees, so pure green is
// hue 85 and not 120.
void F_MakeColourHsv(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ColourGetRed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ColourGetGreen(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ColourGetBlue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ColourGetHue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ColourGetSaturation(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ColourGetValue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// In Colour_Merge an amount of 0 yields the first colour and 1 the second, each channel being
// blended separately.
void F_MergeColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Render states (Direct3D blend factors).
void F_DrawSetBlendMode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetBlendModeExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetColourWriteEnable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetAlphaTest(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetAlphaTestRefValue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawGetAlphaTest(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawGetAlphaTestRefValue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Clearing, primitives and script-built primitives (draw_path is the path module's).
void F_DrawClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawClearAlpha(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawPoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawLine(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawLineWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawRectangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawRoundrect(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The core's corner sizes are full widths and heights of the corner ellipse, so a size of 20
// rounds with a radius of 10.
void F_DrawRoundrectExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTriangle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawCircle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawEllipse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawArrow(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawButton(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// GR_Draw_Healthbar reads the amount as a percentage and clamps it to 0..100.
void F_DrawHealthbar(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// In the core, the colours given to shapes carry no alpha of their own; the current draw alpha is
// applied to them.
void F_DrawPointColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawLineColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawLineWidthColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawRectangleColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawRoundrectColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawRoundrectColourExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTriangleColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawCircleColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawEllipseColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The core accepts 4 to 64 segments and rounds down to a multiple of 4, so 30 becomes 28. Rounded
// rectangles use the same setting.
void F_DrawSetCirclePrecision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawPrimitiveBegin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawPrimitiveBeginTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// GR_Prim_End submits the list but does not empty it; only the next GR_Prim_Begin does.
void F_DrawPrimitiveEnd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawVertex(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Unlike the shape routines, the core's coloured vertices take an alpha per vertex, which replaces
// the draw alpha.
void F_DrawVertexColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawVertexTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawVertexTextureColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
