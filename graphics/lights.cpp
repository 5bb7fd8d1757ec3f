// graphics/lights.cpp: the ambient colour and the eight lights, in engine arrays and on the device.
#include "graphics/lights.h"

#include <cmath>

#include "core/error_report.h"
#include "graphics/render_state.h"
#include "host/gpu/gpu_device.h"

// Keeps the ambient colour and the light definitions in this one global and passes each change on
// to the device when there is one. The arrays are written first and do not depend on a device.
// Functions that take an index check it before touching anything. Defining a light does not switch
// it on; that is a separate call.
LightData Lights;

namespace {

constexpr const char* kIndexError = "Light index out of range - must be between 0 and 7 (inclusive)";

bool CheckIndex(int32_t index) {
    // The unsigned casts cover both ends in one comparison: -1 becomes 4294967295 and fails just
    // as 8 does.
    if (uint32_t(index) < uint32_t(kLightCount)) return true;
    Error_BuildReport(kIndexError, 0);
    return false;
}

// Red is the lowest byte: 0x000080FF gives 1.0, about 0.502 and 0. The top byte is ignored and
// alpha is set to 1.
void SetColour(int32_t i, uint32_t colour) {
    Lights.colour[i][0] = float(colour & 0xFF) / 255.0f;
    Lights.colour[i][1] = float((colour >> 8) & 0xFF) / 255.0f;
    Lights.colour[i][2] = float((colour >> 16) & 0xFF) / 255.0f;
    Lights.colour[i][3] = 1.0f;
}

GpuLight DeviceLight(int32_t i, int type) {
    GpuLight light;
    light.type = type;
    light.diffuse = {Lights.colour[i][0], Lights.colour[i][1], Lights.colour[i][2], 0.0f};
    light.direction[0] = light.direction[1] = light.direction[2] = 0.0f;
    return light;
}

}  // namespace

void Light_DefineAmbient(uint32_t colour) {
    Lights.ambient = colour;
    if (!ActiveGpuDevice) return;
    GpuMaterial material;
    material.diffuse = material.ambient = material.specular = {1, 1, 1, 1};
    material.power = 1;
    ActiveGpuDevice->SetMaterial(material);
    // Exchanges red and blue and keeps the other two bytes, so 0x00112233 becomes 0x00332211.
    // Lights.ambient keeps the unswapped value.
    const uint32_t swapped = (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
    ActiveGpuDevice->SetRenderState(GpuRenderState::Ambient, swapped);
}

bool Light_DefineDirection(int32_t i, float dx, float dy, float dz, uint32_t colour) {
    if (!CheckIndex(i)) return false;
    float nx = dx, ny = dy, nz = dz;
    // A zero direction stays zero instead of becoming NaNs.
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length > 0) {
        const float m = 1.0f / length;
        nx = m * dx, ny = m * dy, nz = m * dz;
    }
    // The array holds the reversed direction, while the device below gets the direction as given.
    // For (0, 0, 2) the array gets z = -1 and the device z = 1.
    Lights.direction[i][0] = -nx;
    Lights.direction[i][1] = -ny;
    Lights.direction[i][2] = -nz;
    Lights.direction[i][3] = 1.0f;
    SetColour(i, colour);
    // Clears what an earlier point definition of this index left behind; Light_DefinePoint clears
    // direction in the same way.
    for (float& v : Lights.posRange[i]) v = 0;
    Lights.type[i] = 0;
    if (ActiveGpuDevice) {
        // The device numbers its kinds differently: 3 here goes with type 0 in the array.
        GpuLight light = DeviceLight(i, 3);
        light.direction[0] = nx, light.direction[1] = ny, light.direction[2] = nz;
        ActiveGpuDevice->SetLight(i, light);
    }
    return true;
}

bool Light_DefinePoint(int32_t i, float x, float y, float z, float range, uint32_t colour) {
    if (!CheckIndex(i)) return false;
    Lights.posRange[i][0] = x, Lights.posRange[i][1] = y, Lights.posRange[i][2] = z, Lights.posRange[i][3] = range;
    for (float& v : Lights.direction[i]) v = 0;
    SetColour(i, colour);
    Lights.type[i] = 1;
    if (ActiveGpuDevice) {
        GpuLight light = DeviceLight(i, 1);
        light.position[0] = x, light.position[1] = y, light.position[2] = z;
        light.range = range;
        light.attenuation0 = 1;
        // A range of 200 gives 0.005; zero or a negative range gives 0 and avoids the division.
        light.attenuation1 = range > 0 ? 1.0f / range : 0.0f;
        ActiveGpuDevice->SetLight(i, light);
    }
    return true;
}

bool Light_Enable(int32_t i, bool enable) {
    if (!CheckIndex(i)) return false;
    Lights.enabled[i] = enable ? 1.0f : 0.0f;
    if (ActiveGpuDevice) ActiveGpuDevice->LightEnable(i, enable);
    return true;
}

void Light_SetLighting(bool on) {
    Lights.lighting = on;
    GR_SetLighting(on);
}

// Changes the arrays alone; what the device was last given stays set there.
void Light_Reset() { Lights = LightData{}; }
