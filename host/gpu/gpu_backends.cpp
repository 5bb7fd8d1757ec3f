// host/gpu/gpu_backends.cpp: the ordered table of graphics back ends and the choice among them.
#include "host/gpu/gpu_device.h"

#include <cstring>

#include "core/console.h"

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

CGpuDevice* GpuDevice_Create(const GpuDeviceParams& params, const char* only) {
    for (const GpuBackEnd& backEnd : kGpuBackEnds) {
        if (only && std::strcmp(only, backEnd.name) != 0) continue;
        std::string whyNot;
        if (CGpuDevice* device = backEnd.create(params, &whyNot)) return device;
        DebugConsole->Output("Graphics back end \"%s\" not used: %s\n", backEnd.name, whyNot.c_str());
    }
    return only ? nullptr : GpuDevice_CreateNull(params, nullptr);
}
