// graphics/textured_quads.h: the quad emitters every sprite, background, glyph, tile and surface draw
// ends in: six type-24 vertices per quad from a texture slot or a texture-page entry. Each returns
// false and draws nothing for a missing entry or a slot that is not in use. Angles are radians.
#pragma once

#include <cstdint>

struct TexturePageEntry;

bool GR_Texture_Draw(int32_t id, float x, float y);
bool GR_TPE_DrawSimple(TexturePageEntry* entry, float x, float y);
bool GR_TPE_DrawPos(const TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                    float y4, uint32_t colour, float alpha);
bool GR_TPE_DrawExt(TexturePageEntry* entry, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawExt(int32_t id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour, float alpha);
bool GR_TPE_DrawPart(const TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha);
bool GR_TPE_DrawGeneral(const TexturePageEntry* entry, float left, float top, float width, float height, float x,
                        float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                        uint32_t c4, float alpha);
bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha);
bool GR_TPE_DrawTiled(TexturePageEntry* entry, float xorigin, float yorigin, float x, float y, float xscale,
                      float yscale, bool htiled, bool vtiled, uint32_t colour, float alpha);
bool GR_Texture_DrawTiled(int32_t id, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                          bool htiled, bool vtiled, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                          uint32_t colour, float alpha);
