// bench/gl_bench_start.h: the OpenGL back end on SDL's offscreen driver, started once per benchmark program.
#pragma once

#include <cstdlib>
#include <string>

#include "core/runner_settings.h"
#include "graphics/gr_d3d.h"

// False when no OpenGL context can be had; the benchmarks then skip. The first call's size is the
// back buffer's and the window's for the whole program.
inline bool Bench_StartOpenGl(int width = 640, int height = 480) {
    static const bool started = [width, height] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        RunnerHeadless = true;
        GR_D3D_DeviceFactory = [](const GpuDeviceParams& params) {
            std::string whyNot;
            return GpuDevice_CreateOpenGL(params, &whyNot);
        };
        return GR_D3D_Init(nullptr, width, height, 0);
    }();
    return started;
}
