// graphics/lights.h: the ambient colour and the eight lights of 3D drawing, kept for the shaders'
// lighting uniforms and the read-back built-ins, and handed to the device. Main thread only.
#pragma once

#include <cstdint>

constexpr int kLightCount = 8;

struct LightData {
    uint32_t ambient = 0xFFFFFFFFu;  // engine colour as given; every bit set before the first definition
    int32_t type[kLightCount] = {};  // 0 directional, 1 point
    float posRange[kLightCount][4] = {};
    float colour[kLightCount][4] = {};
    float direction[kLightCount][4] = {};
    float enabled[kLightCount] = {};
    bool lighting = false;  // d3d_set_lighting
};
extern LightData Lights;

void Light_DefineAmbient(uint32_t colour);
// False (after the run-time error) for an index outside 0..7.
bool Light_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour);
bool Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
bool Light_Enable(int32_t index, bool enable);
// The lighting switch: kept for shaders and set as the lighting render state.
void Light_SetLighting(bool on);
// Start-up and tests: no light defined, ambient all bits, lighting off.
void Light_Reset();
