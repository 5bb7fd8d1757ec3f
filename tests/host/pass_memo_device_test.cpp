// tests/host/pass_memo_device_test.cpp: the device that leaves out a render-target pass drawing what
// its target already holds: which calls reach the device behind it, and on the OpenGL device that
// every frame's pixels are the ones drawn without it.
#include <algorithm>
#include <functional>
#include <vector>

#include "host/gpu/recording_device.h"
#include "tests/host/gl_fixture.h"

namespace {

// What a frame does besides the usual: before its pass, inside it, the pass's colour, its clear.
struct FrameShape {
    uint32_t colour = 0xFF20A040;
    bool fullClear = true, updateImage = false;
    std::function<void(CGpuDevice*)> before, inside;
    bool windowCleared = false;  // the window's part starts with a clear of all of it
    std::function<void(CGpuDevice*)> inWindow;
};

// A scene drawn the way the room pass draws one: into a target through the vertex stream, then
// that target's texture copied, stretched, over the back buffer.
class PassScene {
public:
    PassScene(CGpuDevice* device, int width, int height, bool linear) : d(device), linear(linear) {
        d->SetRenderState(GpuRenderState::Lighting, 0);
        d->SetRenderState(GpuRenderState::CullMode, 1);
        texture = d->CreateTexture(width, height, 1, true, GpuFormat::A8R8G8B8);
        target = d->GetTextureSurface(texture, 0);
        image = d->CreateTexture(4, 4, 1, false, GpuFormat::A8R8G8B8);
        uint32_t texels[16];
        for (int i = 0; i < 16; ++i) texels[i] = 0xFF000000u | uint32_t(i * 0x0F1133);
        d->UpdateTexture(image, 0, 0, 0, 4, 4, texels, 16);
        stream = d->CreateVertexBuffer(1 << 16, true);
        this->width = width;
        this->height = height;
    }

    void Frame(const FrameShape& shape) {
        if (shape.before) shape.before(d);
        if (shape.updateImage) {
            const uint32_t white = 0xFFFFFFFF;
            d->UpdateTexture(image, 0, 1, 1, 1, 1, &white, 4);
        }
        d->BeginScene();
        d->SetRenderTarget(0, target);
        d->SetDepthStencilSurface({});
        if (!shape.fullClear) d->SetViewport({0, 0, width / 2, height, 0.0f, 1.0f});
        d->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0);
        d->SetViewport({0, 0, width, height, 0.0f, 1.0f});
        d->SetRenderState(GpuRenderState::AlphaBlendEnable, 1);
        d->SetTexture(0, image);
        Quad(-0.8f, -0.6f, 0.7f, 0.9f, 0xFFFFFFFF);
        d->SetTexture(0, {});
        Quad(-0.5f, -0.9f, 0.2f, 0.3f, shape.colour);
        if (shape.inside) shape.inside(d);
        d->SetRenderTarget(0, d->GetBackBuffer());
        d->SetDepthStencilSurface(d->GetAutoDepthStencil());
        if (shape.windowCleared) d->Clear(kGpuClearTarget | kGpuClearZBuffer | kGpuClearStencil, 0xFF102030, 1.0f, 0);
        d->SetRenderState(GpuRenderState::AlphaBlendEnable, 0);
        const uint32_t filter = linear ? kGpuTexFilterLinear : kGpuTexFilterPoint;
        d->SetSamplerState(0, GpuSamplerState::MagFilter, filter);
        d->SetSamplerState(0, GpuSamplerState::MinFilter, filter);
        d->SetTexture(0, texture);
        Quad(-1, -1, 1, 1, 0xFFFFFFFF);
        d->SetTexture(0, {});
        d->SetSamplerState(0, GpuSamplerState::MagFilter, kGpuTexFilterPoint);
        d->SetSamplerState(0, GpuSamplerState::MinFilter, kGpuTexFilterPoint);
        if (shape.inWindow) shape.inWindow(d);
        d->EndScene();
    }

    // A quad over clip-space x0..x1, y0..y1, written into the stream as the vertex batch writes one.
    void Quad(float x0, float y0, float x1, float y1, uint32_t colour) {
        const TexturedVertex v[4] = {{x0, y1, 0, colour, 0, 0}, {x1, y1, 0, colour, 1, 0},
                                     {x1, y0, 0, colour, 1, 1}, {x0, y0, 0, colour, 0, 1}};
        if (cursor + sizeof v > (1u << 16)) cursor = 0;
        void* p = d->LockVertexBuffer(stream, cursor, sizeof v, cursor == 0);
        ASSERT_TRUE(p);
        std::memcpy(p, v, sizeof v);
        d->UnlockVertexBuffer(stream, sizeof v);
        d->SetFVF(kGpuFvfPositionColourUv);
        d->SetStreamSource(stream, cursor, sizeof(TexturedVertex));
        d->DrawPrimitive(GpuPrimitive::QuadList, 0, 1);
        cursor += sizeof v;
    }

    CGpuDevice* d;
    bool linear;
    int width = 0, height = 0;
    uint32_t cursor = 0;
    GpuTexture texture, image;
    GpuSurface target;
    GpuVertexBuffer stream;
};

// The clears and draws that reached the device inside the pass of each frame.
std::vector<int> PixelCallsInPasses(const std::vector<std::string>& calls, const std::string& target) {
    std::vector<int> counts;
    bool inside = false;
    for (const std::string& line : calls) {
        if (line.rfind("SetRenderTarget 0 ", 0) == 0) {
            inside = line == "SetRenderTarget 0 " + target;
            if (inside) counts.push_back(0);
        } else if (inside && (line.rfind("Clear", 0) == 0 || line.rfind("DrawPrimitive", 0) == 0)) {
            ++counts.back();
        }
    }
    return counts;
}

struct MemoCase {
    const char* name;
    FrameShape changed;  // frame 3; the others are plain
    bool changedDrawn;   // its pass reaches the device
    bool nextDrawn;      // and the plain frame after it
};

TEST(PassMemoDevice, APassIsLeftOutOnlyWhenItWouldDrawWhatItsTargetHolds) {
    const MemoCase cases[] = {
        {"the same frame again", {}, false, false},
        {"another vertex colour", {0xFF0000FF, true, false, nullptr, nullptr}, true, true},
        // The next frame is the same as this one and starts from the same states and textures.
        {"a texture updated before the pass", {0xFF20A040, true, true, nullptr, nullptr}, true, false},
        {"a state changed before the pass",
         {0xFF20A040, true, false, [](CGpuDevice* d) { d->SetRenderState(GpuRenderState::SrcBlend, 5); }, nullptr},
         true, false},
        {"a pass that does not clear all of its target", {0xFF20A040, false, false, nullptr, nullptr}, true, true},
        {"a read-back inside the pass",
         {0xFF20A040, true, false, nullptr,
          [](CGpuDevice* d) {
              uint32_t pixel;
              d->ReadSurface(d->GetRenderTarget(0), 0, 0, 1, 1, &pixel, 4);
          }},
         true, true},
        {"a draw into another target before the pass",
         {0xFF20A040, true, false,
          [](CGpuDevice* d) {
              GpuSurface other = d->CreateRenderTarget(8, 8, GpuFormat::A8R8G8B8, 0);
              d->SetRenderTarget(0, other);
              d->Clear(kGpuClearTarget, 0xFFFFFFFF, 1.0f, 0);
              d->SetRenderTarget(0, d->GetBackBuffer());
          },
          nullptr},
         true, false},
    };
    for (const MemoCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGpuDevice* recording = GpuDevice_CreateRecording(nullptr);
        std::unique_ptr<CGpuDevice> device(GpuDevice_CreatePassMemo(recording));
        PassScene scene(device.get(), 32, 24, true);
        std::vector<std::string>& calls = *GpuRecording_Calls(recording);
        char target[16];
        std::snprintf(target, sizeof target, "#%u", scene.target.id & 0xFFFFF);
        for (int frame = 0; frame < 5; ++frame) scene.Frame(frame == 3 ? c.changed : FrameShape{});
        const std::vector<int> counts = PixelCallsInPasses(calls, target);
        ASSERT_EQ(counts.size(), 5u);
        // The first frame has no pass to match; by the third, one is left out.
        EXPECT_EQ(counts[0], 3);
        EXPECT_EQ(counts[2], 0);
        EXPECT_EQ(counts[3] != 0, c.changedDrawn);
        EXPECT_EQ(counts[4] != 0, c.nextDrawn);
    }
}

// A pass too large to keep (here, too many writes into its stream) is drawn every frame, however
// still it stays.
TEST(PassMemoDevice, ALargePassIsDrawnEveryFrame) {
    CGpuDevice* recording = GpuDevice_CreateRecording(nullptr);
    std::unique_ptr<CGpuDevice> device(GpuDevice_CreatePassMemo(recording));
    PassScene scene(device.get(), 32, 24, true);
    FrameShape large;
    large.inside = [&scene](CGpuDevice*) {
        for (int i = 0; i < 300; ++i) scene.Quad(-0.1f, -0.1f, 0.1f, 0.1f, 0xFF808080);
    };
    for (int frame = 0; frame < 4; ++frame) scene.Frame(large);
    char target[16];
    std::snprintf(target, sizeof target, "#%u", scene.target.id & 0xFFFFF);
    const std::vector<int> counts = PixelCallsInPasses(*GpuRecording_Calls(recording), target);
    ASSERT_EQ(counts.size(), 4u);
    for (int c : counts) EXPECT_EQ(c, 303);
}

// A held pass that turns out different runs from the states it started with, not the ones it left.
TEST(PassMemoDevice, AHeldPassThatDiffersRunsFromItsStartingStates) {
    CGpuDevice* recording = GpuDevice_CreateRecording(nullptr);
    std::unique_ptr<CGpuDevice> device(GpuDevice_CreatePassMemo(recording));
    PassScene scene(device.get(), 32, 24, true);
    for (int frame = 0; frame < 3; ++frame) scene.Frame({});
    std::vector<std::string>& calls = *GpuRecording_Calls(recording);
    calls.clear();
    scene.Frame({0xFF0000FF, true, false, nullptr, nullptr});
    // The pass left blending on and stage 0 without a texture; its first draw needs them as they were.
    const auto clear = std::find(calls.begin(), calls.end(), "Clear 1 ff000000 1 0");
    ASSERT_NE(clear, calls.end());
    const auto blendOff = std::find(calls.begin(), clear, "SetRenderState 27 0");
    EXPECT_NE(blendOff, clear);
    EXPECT_EQ(std::count_if(clear, calls.end(), [](const std::string& l) { return l.rfind("DrawPrimitive 7", 0) == 0; }), 3);
}

// Every frame's back buffer, with and without the device that leaves passes out, for a filtered and
// a point-sampled copy at the target's own size and stretched.
struct PixelCase {
    const char* name;
    int width, height;
    bool linear;
};

std::vector<std::vector<uint32_t>> DrawFrames(bool memo, const PixelCase& c, bool* made) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GpuDeviceParams params;
    params.present.width = 64;
    params.present.height = 48;
    std::string whyNot;
    CGpuDevice* gl = GpuDevice_CreateOpenGL(params, &whyNot);
    *made = gl != nullptr;
    if (!gl) return {};
    std::unique_ptr<CGpuDevice> device(memo ? GpuDevice_CreatePassMemo(gl) : gl);
    PassScene scene(device.get(), c.width, c.height, c.linear);
    const uint32_t colours[] = {0xFF20A040, 0xFF20A040, 0xFF20A040, 0xFF20A040, 0x80FF0000, 0x80FF0000, 0x80FF0000};
    std::vector<std::vector<uint32_t>> frames;
    for (uint32_t colour : colours) {
        scene.Frame({colour, true, false, nullptr, nullptr});
        std::vector<uint32_t> pixels(64 * 48);
        device->ReadSurface(device->GetBackBuffer(), 0, 0, 64, 48, pixels.data(), 64 * 4);
        frames.push_back(std::move(pixels));
        device->Present();
    }
    return frames;
}

TEST(PassMemoDevice, EveryFrameHasThePixelsDrawnWithoutIt) {
    const PixelCase cases[] = {
        {"filtered, its own size", 64, 48, true},
        {"filtered, stretched", 64, 36, true},
        {"point-sampled, its own size", 64, 48, false},
        {"point-sampled, stretched", 40, 36, false},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool made = false;
        const auto plain = DrawFrames(false, c, &made);
        if (!made) GTEST_SKIP() << "no OpenGL context can be made here";
        const auto memo = DrawFrames(true, c, &made);
        ASSERT_EQ(memo.size(), plain.size());
        for (size_t f = 0; f < plain.size(); ++f) EXPECT_TRUE(memo[f] == plain[f]) << "frame " << f;
        EXPECT_FALSE(plain[0] == plain.back());  // the colour change shows
    }
}

// The clears and draws that reached the window in each presented frame.
std::vector<int> PixelCallsInWindowFrames(const std::vector<std::string>& calls, const std::string& back) {
    std::vector<int> counts(1, 0);
    bool inWindow = true;
    for (const std::string& line : calls) {
        if (line.rfind("SetRenderTarget 0 ", 0) == 0) inWindow = line == "SetRenderTarget 0 " + back;
        else if (line == "Present") counts.push_back(0);
        else if (inWindow && (line.rfind("Clear", 0) == 0 || line.rfind("DrawPrimitive", 0) == 0)) ++counts.back();
    }
    counts.pop_back();  // after the last present
    return counts;
}

// The OpenGL device on the offscreen driver, whose window is a pbuffer: a present keeps its pixels.
CGpuDevice* OffscreenDevice() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GpuDeviceParams params;
    params.present.width = 64;
    params.present.height = 48;
    std::string whyNot;
    return GpuDevice_CreateOpenGL(params, &whyNot);
}

std::string HandleText(GpuSurface s) {
    char text[16];
    std::snprintf(text, sizeof text, "#%u", s.id & 0xFFFFF);
    return text;
}

struct WindowCase {
    const char* name;
    FrameShape plain, changed;  // frame 3 is the changed one
    std::vector<int> expected;  // the window's clears and draws in each of 7 frames
};

TEST(PassMemoDevice, AWindowFrameIsLeftOutWhenItWouldDrawWhatThePresentKept) {
    FrameShape cleared;
    cleared.windowCleared = true;
    FrameShape recoloured = cleared;
    recoloured.colour = 0xFF0000FF;
    FrameShape updated = cleared;
    updated.updateImage = true;
    FrameShape readBack = cleared;
    readBack.inWindow = [](CGpuDevice* d) {
        uint32_t pixel;
        d->ReadSurface(d->GetBackBuffer(), 0, 0, 1, 1, &pixel, 4);
    };
    FrameShape anotherState = cleared;
    anotherState.inWindow = [](CGpuDevice* d) { d->SetRenderState(GpuRenderState::SrcBlend, 5); };
    // The first frame follows the scene's texture uploads; after two frames alike in a row each one
    // like them is left out. A change at frame 3 is drawn, and so is frame 4, which changes back
    // (the target's pass, the states it starts from) or follows a frame not compared.
    const WindowCase cases[] = {
        {"the same frame again", cleared, cleared, {2, 2, 2, 0, 0, 0, 0}},
        {"the target's pass drew other pixels", cleared, recoloured, {2, 2, 2, 2, 2, 2, 0}},
        {"a texture updated before the frame", cleared, updated, {2, 2, 2, 2, 2, 2, 0}},
        {"a read-back of the window", cleared, readBack, {2, 2, 2, 2, 2, 2, 0}},
        {"a state changed at the end", cleared, anotherState, {2, 2, 2, 2, 2, 2, 0}},
        {"a window not cleared first", FrameShape{}, FrameShape{}, {1, 1, 1, 1, 1, 1, 1}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGpuDevice* gl = OffscreenDevice();
        if (!gl) GTEST_SKIP() << "no OpenGL context can be made here";
        CGpuDevice* recording = GpuDevice_CreateRecording(gl);
        std::unique_ptr<CGpuDevice> device(GpuDevice_CreatePassMemo(recording));
        ASSERT_TRUE(device->PresentKeepsPixels());
        PassScene scene(device.get(), 64, 48, true);
        for (int frame = 0; frame < 7; ++frame) {
            scene.Frame(frame == 3 ? c.changed : c.plain);
            device->Present();
        }
        EXPECT_EQ(PixelCallsInWindowFrames(*GpuRecording_Calls(recording), HandleText(device->GetBackBuffer())),
                  c.expected);
    }
}

// Where a present may leave anything in the back buffer, every window frame is drawn.
TEST(PassMemoDevice, AWindowFrameIsDrawnWhereAPresentKeepsNothing) {
    CGpuDevice* recording = GpuDevice_CreateRecording(nullptr);
    std::unique_ptr<CGpuDevice> device(GpuDevice_CreatePassMemo(recording));
    ASSERT_FALSE(device->PresentKeepsPixels());
    PassScene scene(device.get(), 32, 24, true);
    FrameShape cleared;
    cleared.windowCleared = true;
    for (int frame = 0; frame < 5; ++frame) {
        scene.Frame(cleared);
        device->Present();
    }
    EXPECT_EQ(PixelCallsInWindowFrames(*GpuRecording_Calls(recording), HandleText(device->GetBackBuffer())),
              std::vector<int>(5, 2));
}

// What the window shows after frames left out is what drawing every frame shows, through changes
// of the target's pixels that blend into the window.
TEST(PassMemoDevice, AWindowLeftOutShowsThePixelsDrawnWithoutIt) {
    const uint32_t colours[] = {0xFF20A040, 0x80FF0000, 0x80FF0000};
    std::vector<std::vector<uint32_t>> shown[2];
    std::vector<int> windowCalls;
    for (int memo = 0; memo < 2; ++memo) {
        CGpuDevice* gl = OffscreenDevice();
        if (!gl) GTEST_SKIP() << "no OpenGL context can be made here";
        CGpuDevice* recording = GpuDevice_CreateRecording(gl);
        std::unique_ptr<CGpuDevice> device(memo ? GpuDevice_CreatePassMemo(recording) : recording);
        PassScene scene(device.get(), 64, 36, true);
        for (uint32_t colour : colours) {
            FrameShape shape;
            shape.colour = colour;
            shape.windowCleared = true;
            for (int frame = 0; frame < 5; ++frame) {
                scene.Frame(shape);
                device->Present();
            }
            std::vector<uint32_t> pixels(64 * 48);
            device->ReadSurface(device->GetBackBuffer(), 0, 0, 64, 48, pixels.data(), 64 * 4);
            shown[memo].push_back(std::move(pixels));
        }
        if (memo) windowCalls = PixelCallsInWindowFrames(*GpuRecording_Calls(recording), HandleText(device->GetBackBuffer()));
    }
    ASSERT_EQ(shown[0].size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(shown[1][i] == shown[0][i]) << "after colour " << i;
    EXPECT_FALSE(shown[0][0] == shown[0][1]);
    // The last two frames before each read-back were left out (a read-back takes the next frame
    // out of the comparison).
    EXPECT_EQ(windowCalls, (std::vector<int>{2, 2, 2, 0, 0, 2, 2, 2, 0, 0, 2, 2, 2, 0, 0}));
}

}  // namespace
