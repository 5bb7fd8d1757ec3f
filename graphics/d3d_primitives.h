// graphics/d3d_primitives.h: the immediate 3D builder: vertices of the 36-byte type collected between a
// begin and an end and sent to the vertex batcher (or to a model's recording), and the shapes built on
// it. Main thread only.
#pragma once

#include <cstdint>

#include "graphics/vertex_batch.h"

struct GraphicsRecorder;

constexpr int kD3DMaxVertices = 1000;

// texture: a slot id, an entry handle (sprite_get_texture), or -1; any other value draws untextured.
void GR_3D_PrimitiveBegin(int kind, int64_t texture);
void GR_3D_AddVertexXYZ(float x, float y, float z);
void GR_3D_AddVertexColour(float x, float y, float z, uint32_t colour, float alpha);
void GR_3D_AddVertexTexture(float x, float y, float z, float u, float v);
void GR_3D_AddVertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void GR_3D_AddVertexNormal(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_AddVertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha);
void GR_3D_AddVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_AddVertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                        uint32_t colour, float alpha);
// Sends the collected vertices; the count stays, so a second end sends them again.
void GR_3D_PrimitiveEnd();
// Sends and restarts the collection; strips and fans carry their joining vertices over.
void GR_3D_FlushVertices();
int GR_3D_VertexCount();

// Shapes: the texture is as for GR_3D_PrimitiveBegin; hrepeat and vrepeat repeat it across and up.
void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v);
void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                        bool closed, int steps);
void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                    bool closed, int steps);
void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                         int steps);
void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v);
void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v);

// While set, sends go to the recording instead of the batcher (model drawing).
void GR_3D_SetRecorder(GraphicsRecorder* recorder);
