// runner/splash.cpp: the start-up splash: the built-in image or "splash.png", letterboxed into the window.
#include "runner/splash.h"

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/game_header.h"
#include "core/platform_paths.h"
#include "core/runner_settings.h"
#include "graphics/gr_d3d.h"
#include "graphics/matrix.h"
#include "graphics/render_state.h"
#include "graphics/texture_page.h"
#include "graphics/vertex_batch.h"
#include "host/system/system_file.h"
#include "runner/main_window.h"
#include "runner/startup.h"

namespace {

constexpr int kBuiltinSplashImage = 17;
// Splash_Draw waits before every frame but the first, so five frames mean four waits of 500 ms:
// start-up is held for at least about two seconds.
constexpr int kSplashFrames = 5;
constexpr int kSplashFrameMilliseconds = 500;
constexpr int kPrimitiveTriangleFan = 6;

TexturePage* SplashPage = nullptr;
std::vector<uint8_t> SplashFile;  // "splash.png", kept while its page may read it

std::string SplashFileName() { return std::string(Platform_GetGameDirectory()) + "splash.png"; }

// The page is kept across frames, so image loading happens once. A failed load leaves it null, and
// the next frame tries again.
TexturePage* LoadSplash() {
    if (SplashPage) return SplashPage;
    if (GameHeader.infoFlags & kInfoBuiltinSplash) {
        SplashPage = Textures_CreateBuiltin(kBuiltinSplashImage);
    } else if (System_ReadFile(SplashFileName().c_str(), &SplashFile) && !SplashFile.empty()) {
        TextureImageInfo info;
        SplashPage = Textures_CreateFromImage(SplashFile.data(), SplashFile.size(), &info, 0);
    }
    return SplashPage;
}

}  // namespace

// Only the file's existence is checked. If it yields no page, the frames still run and show just
// the cleared background.
bool Splash_IsAvailable() {
    return (GameHeader.infoFlags & kInfoBuiltinSplash) || PlatformPaths_FileExists(SplashFileName());
}

void Splash_Draw(int frame) {
    if (frame < 0) {
        // The page goes before the bytes it may read.
        if (SplashPage) Textures_FreePage(SplashPage);
        SplashPage = nullptr;
        SplashFile.clear();
        SplashFile.shrink_to_fit();
        return;
    }
    if (frame > 0) Platform_Sleep(kSplashFrameMilliseconds);
    TexturePage* page = LoadSplash();
    // A zero height would break the aspect division below.
    if (!page || page->width <= 0 || page->height <= 0) return;

    const float W = float(Window_GetWidth()), H = float(Window_GetHeight());
    if (W <= 0 || H <= 0) return;
    const float windowAspect = W / H, imageAspect = float(page->width) / float(page->height);
    float left = 0, top = 0, right = W, bottom = H;
    if (windowAspect > imageAspect) {
        // An 800x600 image in a 1600x900 window gives r = (1 - 1.333 / 1.778) / 2 = 0.125, so it
        // spans x 200 to 1400 at full height.
        const float r = (1 - imageAspect / windowAspect) / 2;
        left = W * r;
        right = W * (1 - r);
    } else if (windowAspect < imageAspect) {
        const float r = (1 - windowAspect / imageAspect) / 2;
        top = H * r;
        bottom = H * (1 - r);
    }
    Matrix4x4 projection;
    // The negative height makes y grow downwards, as the corner values expect.
    Matrix_BuildOrtho(&projection, W, -H, 1.0f, 32000.0f);
    GR_D3D_SetMatrix(kMatrixProjection, &projection);
    GR_D3D_SetMatrix(kMatrixView, &kMatrixIdentity);
    GR_D3D_SetMatrix(kMatrixWorld, &kMatrixIdentity);
    auto* v = static_cast<Vertex24*>(GR_Batch_AllocVertices(kPrimitiveTriangleFan, page, kVertexTypeColourUv, 4));
    if (!v) return;
    // The orthographic projection is centred on the origin: shift the window's corner to it.
    const float ox = -W / 2, oy = -H / 2;
    // The corners run round the rectangle because a fan builds both triangles from the first
    // vertex. Opaque white leaves the image's colours unchanged.
    v[0] = {left + ox, top + oy, 1, 0xFFFFFFFFu, 0, 0};
    v[1] = {right + ox, top + oy, 1, 0xFFFFFFFFu, 1, 0};
    v[2] = {right + ox, bottom + oy, 1, 0xFFFFFFFFu, 1, 1};
    v[3] = {left + ox, bottom + oy, 1, 0xFFFFFFFFu, 0, 1};
}

void Runner_ShowSplash() {
    if (RunnerHeadless || !Splash_IsAvailable()) return;
    // The previous setting is put back after the loop, so the splash does not alter how the game
    // draws.
    const bool interpolation = GR_GetInterpolation();
    GR_SetInterpolation(true);
    for (int i = 0; i < kSplashFrames; ++i) {
        Start_Frame();
        // Black shows wherever the letterboxed image does not reach.
        GR_D3D_Clear(0xff000000u, 1.0f, 0, 1);
        Splash_Draw(i);
        End_Frame(true);
        Platform_ProcessMessages();
    }
    GR_SetInterpolation(interpolation);
    // Without this a relaunched game would find the old page still cached and show the previous
    // game's splash.
    Splash_Draw(-1);
}
