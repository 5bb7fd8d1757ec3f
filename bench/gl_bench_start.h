// bench/gl_bench_start.h: the OpenGL back end on SDL's offscreen driver, started once per benchmark program.
#pragma once

#include <cstdlib>
#include <string>

#include "core/runner_settings.h"
#include "graphics/gr_d3d.h"

// False when no OpenGL context can be had; the benchmarks then skip.
inline bool Bench_StartOpenGl() {
    static const bool started = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        RunnerHeadless = true;
        GR_D3D_DeviceFactory = [](const GpuDeviceParams& params) {
            std::string whyNot;
            return GpuDevice_CreateOpenGL(params, &whyNot);
        };
        return GR_D3D_Init(nullptr, 640, 480, 0);
    }();
    return started;
}
