// host/gpu/gpu_backends.cpp: the ordered table of graphics back ends and the choice among them.
#include "host/gpu/gpu_device.h"

#include <cstring>
#include <string>

CGpuDevice* ActiveGpuDevice = nullptr;

namespace {
struct GpuBackEnd {
    const char* name;
    CGpuDevice* (*create)(const GpuDeviceParams& params, std::string* whyNot);
};

constexpr GpuBackEnd kGpuBackEnds[] = {
    {"opengl", GpuDevice_CreateOpenGL},
    {"null", GpuDevice_CreateNull},  // last: headless runs and tests; cannot fail
};
}  // namespace

CGpuDevice* GpuDevice_Create(const GpuDeviceParams& params, const char* only, std::string* notUsed) {
    for (const GpuBackEnd& backEnd : kGpuBackEnds) {
        if (only && std::strcmp(only, backEnd.name) != 0) continue;
        std::string whyNot;
        if (CGpuDevice* device = backEnd.create(params, &whyNot)) return device;
        if (notUsed) *notUsed += std::string("Graphics back end \"") + backEnd.name + "\" not used: " + whyNot + "\n";
    }
    return only ? nullptr : GpuDevice_CreateNull(params, nullptr);
}
