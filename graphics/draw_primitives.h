// graphics/draw_primitives.h: the draw colour and alpha, colour arithmetic and the 2D primitives, each
// written straight into the vertex batcher. Colours are engine colours 0x00BBGGRR. Main thread only.
#pragma once

#include <cstdint>

#include "graphics/draw_colour.h"

struct TexturePageEntry;

void GR_Draw_SetColour(uint32_t colour);
void GR_Draw_SetAlpha(float alpha);
uint32_t GR_Draw_GetColour();
float GR_Draw_GetAlpha();
// colour 0xAABBGGRR.
void GR_Draw_Clear(uint32_t colour);
void GR_Draw_ClearAlpha(uint32_t colour, float alpha);
void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                             bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t c1, uint32_t c2,
                             bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_CircleColour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int direction, bool showBack, bool showBorder);
// Clamped to 4..64, then down to a multiple of 4.
void GR_Draw_SetCirclePrecision(int n);
int GR_Draw_GetCirclePrecision();
void GR_Draw_Init();

// A script-built primitive. texture: a slot id, -1 for none, or an entry handle from
// GR_Prim_EntryHandle; any other value is refused ("Illegal texture supplied.", fatal).
void GR_Prim_Begin(int kind, int64_t texture);
void GR_Prim_Vertex(float x, float y);
void GR_Prim_VertexColour(float x, float y, uint32_t colour, float alpha);
void GR_Prim_VertexTexture(float x, float y, float u, float v);
void GR_Prim_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void GR_Prim_End();
int GR_Prim_Count();
// Texture-page entries reach scripts as ids into a table of registered entries, never as addresses:
// the handle is kPrimEntryHandleBase + index. -1 for none.
constexpr int64_t kPrimEntryHandleBase = 16385;
int64_t GR_Prim_EntryHandle(const TexturePageEntry* entry);
// The entry a handle names, null for any other value.
const TexturePageEntry* GR_Prim_EntryFromHandle(int64_t handle);
// A script's texture argument: -1 (slot -1, no entry), a slot in use, or an entry handle (its slot
// and the entry). False for anything else; slot -1 and entry null then.
bool GR_ResolveScriptTexture(int64_t texture, int32_t* slot, const TexturePageEntry** entry);

uint32_t Colour_MakeRGB(int red, int green, int blue);
uint32_t Colour_Merge(uint32_t c1, uint32_t c2, float amount);
void Colour_GetHSV(uint32_t colour, uint8_t* hue, uint8_t* saturation, uint8_t* value);
uint32_t Colour_FromHSV(uint8_t hue, uint8_t saturation, uint8_t value);
struct ColourBytes { uint8_t b[3]; };
void ColourBytes_Set(ColourBytes* c, uint8_t a, uint8_t b, uint8_t d);
void ColourBytes_SetReversed(ColourBytes* c, uint8_t a, uint8_t b, uint8_t d);
uint32_t ColourBytes_ToInt(const ColourBytes* c);
