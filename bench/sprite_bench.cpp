// bench/sprite_bench.cpp: the whole frame of a sprite program on the OpenGL back end (SDL offscreen):
// a 1280 x 720 window, N sprites of one 64 x 64 image at random positions over the whole window,
// alpha blending, linear filtering, the frame presented and finished (glFinish) every frame.
//
// Counters per frame: main_cpu_us (this thread), process_cpu_us (every thread: the rasteriser's and
// the driver's workers too) and wall_us. BM_IdleFrame is an idle game instead: an empty frame
// (clear and present, not finished) and the wait to 60 frames per second; cpu_percent is the share
// of one core the process keeps busy. Mesa reads its threaded-dispatch switch once per process, so
// each setting runs in a child process of its own; set mesa_glthread to run only that setting.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/frame_cost.h"
#include "bench/gl_bench_start.h"
#include "core/clock.h"
#include "core/frame_timer.h"
#include "graphics/gr_d3d.h"
#include "graphics/render_state.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "graphics/textured_quads.h"
#include "graphics/vertex_batch.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kImage = 64;

struct Sprite {
    float x, y;
};

TexturePageEntry Entry;
std::vector<Sprite> Sprites;

// A disc with a soft edge, so that blending has partly covered pixels to do.
std::vector<uint32_t> DiscPixels() {
    std::vector<uint32_t> pixels(kImage * kImage);
    for (int y = 0; y < kImage; ++y) {
        for (int x = 0; x < kImage; ++x) {
            const float d = std::hypot(x + 0.5f - kImage / 2.0f, y + 0.5f - kImage / 2.0f);
            const float a = std::fmin(std::fmax((kImage / 2.0f - d) / 4.0f, 0.0f), 1.0f);
            pixels[size_t(y * kImage + x)] = uint32_t(a * 255.0f + 0.5f) << 24 | 0x40A0F0u;
        }
    }
    return pixels;
}

bool StartGraphics() {
    static const bool started = [] {
        if (!Bench_StartOpenGl(kWidth, kHeight)) return false;
        const std::vector<uint32_t> pixels = DiscPixels();
        const int32_t slot = GR_Texture_CreateFromPixels(kImage, kImage, pixels.data(), pixels.size() * 4);
        Entry = {0, 0, kImage, kImage, 0, 0, kImage, kImage, kImage, kImage, int16_t(slot)};
        std::mt19937 random(29);
        std::uniform_real_distribution<float> x(-kImage / 2.0f, kWidth - kImage / 2.0f);
        std::uniform_real_distribution<float> y(-kImage / 2.0f, kHeight - kImage / 2.0f);
        Sprites.resize(100000);
        for (Sprite& s : Sprites) s = {x(random), y(random)};
        return true;
    }();
    return started;
}

void Frame(int64_t n) {
    Start_Frame();
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
    GR_SetBlendMode(0);
    GR_SetInterpolation(true);
    for (int64_t i = 0; i < n; ++i) GR_TPE_DrawExt(&Entry, 0, 0, Sprites[size_t(i)].x, Sprites[size_t(i)].y, 1, 1, 0, 0xFFFFFF, 1);
    End_Frame(true);
    glFinish();
}

void BM_SpriteFrame(benchmark::State& state) {
    if (!StartGraphics()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const int64_t n = state.range(0);
    Frame(n);  // first use makes programs and buffers
    Bench_MeasureFrames(state, [&] { Frame(n); });
}

void BM_IdleFrame(benchmark::State& state) {
    if (!StartGraphics()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    MicrosecondClock_Init();
    const int64_t p0 = Bench_ClockMicroseconds(CLOCK_PROCESS_CPUTIME_ID), w0 = MicrosecondClock();
    for (auto _ : state) {
        const int64_t start = MicrosecondClock();
        Start_Frame();
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
        End_Frame(true);
        FrameWait(FrameTimer_FrameWait(60, MicrosecondClock() - start));
    }
    const int64_t cpu = Bench_ClockMicroseconds(CLOCK_PROCESS_CPUTIME_ID) - p0, wall = MicrosecondClock() - w0;
    state.counters["cpu_percent"] = 100.0 * double(cpu) / double(wall);
}

void Register(const char* threaded) {
    const std::string prefix = std::string("/glthread:") + threaded;
    benchmark::RegisterBenchmark(("BM_SpriteFrame" + prefix).c_str(), BM_SpriteFrame)
        ->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark(("BM_IdleFrame" + prefix).c_str(), BM_IdleFrame)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(120);
}

int RunWith(int argc, char** argv, const char* threaded) {
    Register(threaded);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* set = std::getenv("mesa_glthread")) return RunWith(argc, argv, std::strcmp(set, "true") == 0 ? "on" : "off");
    int result = 0;
    for (const char* setting : {"false", "true"}) {
        const pid_t child = fork();
        if (child == 0) {
            setenv("mesa_glthread", setting, 1);
            std::exit(RunWith(argc, argv, std::strcmp(setting, "true") == 0 ? "on" : "off"));
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) result = 1;
    }
    return result;
}
