// graphics/model3d.h: 3D models: lists of recorded builder commands, saved and loaded as text, drawn by
// replaying them once per texture into a recording of triangle, line and point lists kept in device
// vertex buffers. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/vertex_batch.h"

struct TexturePage;

enum ModelCommandType : int32_t {
    kModelBegin = 0, kModelEnd = 1, kModelVertex = 2, kModelVertexColour = 3, kModelVertexTexture = 4,
    kModelVertexTextureColour = 5, kModelVertexNormal = 6, kModelVertexNormalColour = 7,
    kModelVertexNormalTexture = 8, kModelVertexNormalTextureColour = 9, kModelBlock = 10, kModelCylinder = 11,
    kModelCone = 12, kModelEllipsoid = 13, kModelWall = 14, kModelFloor = 15,
};

// Ten 4-byte values: floats, or an integer's own bits for colours, the closed flag and steps.
struct ModelCommand {
    int32_t type = 0;
    uint32_t values[10] = {};
};

struct RecorderList {
    std::vector<Vertex36> vertices;
    BatchVertexBuffer* buffer = nullptr;  // made on the first draw, dropped when the colours change
};

struct GraphicsRecorder {
    uint32_t colour = 0;     // the draw colour the vertices without their own took, bit 0 clear; 0: none
    int64_t texture = -1;    // the draw's texture value
    TexturePage* page = nullptr;
    RecorderList lists[3];   // triangle list, line list, point list
};

struct Model3D {
    std::vector<ModelCommand> commands;
    std::vector<GraphicsRecorder*> recordings;  // owned
};

// Strips and fans become lists; point lists (and unknown kinds) go to the point list.
void GraphicsRecorder_AddPrimitive(GraphicsRecorder* recorder, int kind, int count, const Vertex36* vertices);

int32_t Model3D_Create();
Model3D* Model3D_Get(int32_t index);
void Model3D_Destroy(int32_t index);
void Model3D_Clear(int32_t index);
void Model3D_Add(int32_t index, const ModelCommand& command);
void Model3D_Draw(int32_t index, float x, float y, float z, int64_t texture);
// The text form; a load clears the model first and is false when the text is not a model.
std::string Model3D_ToText(const Model3D* model, bool fileForm);
bool Model3D_FromText(int32_t index, const uint8_t* text, size_t length);
// Every model and recording (tests).
void Model3D_FreeAll();
// The recordings' device buffers (graphics shutdown); the next draw makes them again.
void Model3D_ReleaseDeviceBuffers();

void Model3D_RegisterBuiltins();
