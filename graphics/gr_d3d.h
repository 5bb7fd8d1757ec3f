// graphics/gr_d3d.h: the graphics device and the frame around every draw: start-up, display state and
// reset, begin and end of frame with vertical-blank pacing, viewport, view projection and culling
// rectangle, the five device matrices, and the clear of the bound render targets. Main thread only.
#pragma once

#include <cstdint>

#include "graphics/matrix.h"
#include "host/gpu/gpu_device.h"

struct TexturePage;

// ---- Device and display state -------------------------------------------------------------------

// Presentation as Direct3D describes it, kept for every reset; the device gets the part it honours
// (size, sync, samples) and the rest decides the fallbacks and the pacing.
constexpr uint32_t kSwapEffectDiscard = 1, kSwapEffectCopy = 3, kSwapEffectFlipEx = 5;
constexpr uint32_t kPresentIntervalDefault = 0, kPresentIntervalImmediate = 0x80000000u;
struct PresentParameters {
    int backBufferWidth = 0, backBufferHeight = 0;
    GpuFormat backBufferFormat = GpuFormat::A8R8G8B8;
    int backBufferCount = 1;
    int multiSampleType = 0;
    uint32_t swapEffect = kSwapEffectCopy;
    bool windowed = true;
    bool enableAutoDepthStencil = true;
    GpuFormat autoDepthStencilFormat = GpuFormat::D24S8;
    uint32_t presentationInterval = kPresentIntervalImmediate;  // default: wait for the vertical blank
};

struct DisplayModeInfo {
    uint16_t width, height;
    uint8_t bitsPerPixel, refreshRate;
    uint16_t modeNumber;
    int32_t adapter;
};

struct AdapterDesktopMode {
    int x, y, width, height, bitsPerPixel, refreshRate;
    bool interlaced;
};

struct AdapterInfo {
    uint32_t flags;  // bit 0: the desktop is taller than wide; bit 1: a group member, not its master
    int groupCount;
    int modeCount;
    GpuCaps caps;
    char description[512];
    char deviceName[512];
    DisplayModeInfo* modes;  // owned, memory manager; 16- and 32-bit modes only
    AdapterDesktopMode desktop;
    int ordinal;
};

// Game info-flag bits the device reads.
constexpr uint32_t kInfoFullScreen = 0x1, kInfoVsync = 0x2, kInfoSoftwareVertices = 0x4,
                   kInfoInterpolation = 0x8, kInfoFlag10 = 0x10, kInfoShowWindowOnce = 0x4000;

struct GraphicsDeviceData {
    // Switches and keys the shell sets before the device is made.
    bool softwareSwitch = false;  // "-software"
    bool alternateSync = false;   // "AlternateSyncMethod", "-manualvsync": flip-ex and vertical-blank pacing
    bool manualClears = false;    // "-intel" or the adapter check: clears draw quads
    // From the info flags at creation; vsync also from display_reset.
    bool vsync = false;
    bool interpolation = false;
    uint32_t optionFlag10 = 0;  // kept for the room draw pass and the window code
    uint32_t infoFlags = 0;
    bool legacyDirect3D = true;  // no compositor: managed texture pool, lost device waits for "not reset"
    uint32_t behaviourFlags = 0x42;
    PresentParameters present;
    uint32_t savedSwapEffect = kSwapEffectCopy;
    int requestedAntialias = 0;     // set by display_reset
    uint32_t antialiasLevels = 0;   // bit n: n samples (2, 4, 8, 16) supported
    int maxRenderTargets = 1;
    GpuCaps caps;
    AdapterInfo* adapters = nullptr;  // owned, memory manager
    int adapterCount = 0;
    int backBufferWidth = 640, backBufferHeight = 480;
    int clientWidth = 640, clientHeight = 480;
    int drawWidth = 640, drawHeight = 480;  // the game's size within the client area and the screen
    // Above 1: the main loop resizes the window and counts down; 1: it resets the device.
    int resetPending = 0;
};
extern GraphicsDeviceData GraphicsDevice;

// Makes the device for GR_D3D_CreateDevice; null uses the back-end table (only the null back end for
// a headless run or one without a window). Tests install a recording device here.
using GraphicsDeviceFactory = CGpuDevice* (*)(const GpuDeviceParams& params);
extern GraphicsDeviceFactory GR_D3D_DeviceFactory;

// window: the main window (a HostWindow, not owned), null for none.
bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t infoFlags);
bool GR_D3D_CreateDevice(HostWindow* window, int width, int height, uint32_t infoFlags);
void GR_D3D_EnumerateAdapters();
bool GR_D3D_ApplyDisplayState();
// Releases the surfaces, applies the display state, clears, and re-sends every state.
bool GR_D3D_ResetDevice();
// Shows the window on the first present or modal window (ten times over unless the game asks once).
void GR_D3D_ShowWindowFirstTime();
// The primary display's size (the first adapter's desktop); no limit before a device exists.
void GR_D3D_GetScreenSize(int* width, int* height);
// 1 table fog, 2 vertex fog, 0 none.
int GR_D3D_GetFogMode();
bool GR_D3D_ShadersSupported();
void GR_Shutdown();

// ---- Frame --------------------------------------------------------------------------------------

// Microsecond stamps of the vertical-blank pacing; -1 is unset.
struct VBlankPacing {
    int64_t lastStamp = -1, previousStamp = -1, error = 0;
};
// Microseconds per refresh: 1,000,000 / rate, halved when interlaced; 16666.666 without a rate.
double VBlankPacing_Period(int refreshRate, bool interlaced);
// First half of a paced frame at the clock `now`: the wait before presenting (0 for none).
int64_t VBlankPacing_Begin(VBlankPacing* pacing, int64_t now, int64_t frameTime, double period);
// Second half, after the wait: stamps the frame and keeps the error within one refresh period.
void VBlankPacing_End(VBlankPacing* pacing, int64_t now, int64_t frameTime, double period);

struct GraphicsFrameData {
    int depth = 0;  // 1 between Start_Frame and End_Frame
    bool firstShow = true;
    int targetFrameRate = 60;  // the room speed, stored by the main loop each frame
    VBlankPacing pacing;
    int64_t presentMicroseconds = 0;  // pacing and present of the last frame, for the overlay
    int whiteTexture = -1;            // 1 x 1 white slot of untextured primitives
    TexturePage* whitePage = nullptr;
};
extern GraphicsFrameData GraphicsFrame;

// False without a device.
bool Start_Frame();
// False without a device, or when the present failed.
bool End_Frame(bool present);
bool GR_D3D_Present();
// Whether the back buffer still holds the last presented frame when the next one starts.
bool GR_D3D_PresentKeepsPixels();
// Frames presented so far; glyph-cache cells are stamped with it.
extern int64_t PresentedFrameCount;
// colour 0xAABBGGRR; flags 1 colour, 2 depth, 4 stencil. Only inside a frame.
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);

// ---- View and matrices --------------------------------------------------------------------------

struct GrRect {
    int left, top, right, bottom;
};

enum DeviceMatrix : int {
    kMatrixView = 0, kMatrixProjection = 1, kMatrixWorld = 2, kMatrixWorldView = 3, kMatrixWorldViewProjection = 4,
};

struct GraphicsViewData {
    int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    float viewX = -1, viewY = -1, viewWidth = -1, viewHeight = -1, viewAngle = -1;  // last view projection
    GrRect region = {0, 0, 0, 0};  // the world area in view; bounds tiling and screen grabs
    GrRect cull = {0, 0, 0, 0};    // the region in the world's frame
    bool cullStale = true;
    int projectionKind = 1;  // 1 orthographic, 0 perspective
    float zNear = 1.0f, zFar = 32000.0f;
    // The projection as scripts see it carries a half-pixel offset; the device samples pixel centres
    // where OpenGL does and gets the projection without it.
    bool halfPixel = true;
    float primitiveOffsetX = 1.0f, primitiveOffsetY = 1.0f;
    Matrix4x4 matrices[5] = {kMatrixIdentity, kMatrixIdentity, kMatrixIdentity, kMatrixIdentity, kMatrixIdentity};
    Matrix4x4 deviceProjection = kMatrixIdentity;
};
extern GraphicsViewData GraphicsView;

void GR_D3D_SetViewport(int x, int y, int width, int height);
void Graphics_SetViewport(int x, int y, int width, int height);
void GR_SetDisplaySize(int width, int height);
void GR_GetDisplaySize(int* width, int* height);
void GR_ApplyPendingWindowSize();
void GR_SetViewProjection(float x, float y, float width, float height, float angle);
void GR_SetViewRegion(float x, float y, float width, float height, float angle);
void GR_InvalidateCullRect();
void GR_UpdateCullRect();
// index 0 view, 1 projection, 2 world.
void GR_D3D_SetMatrix(int index, const Matrix4x4* matrix);
// index 0..4; the projection includes the half-pixel offset.
void GR_D3D_GetMatrix(int index, Matrix4x4* out);
// Stores a matrix and sends its device form (the projection without the half-pixel offset); the
// half-pixel rule has been applied by the caller.
void GR_D3D_StoreMatrix(int index, const Matrix4x4* stored, const Matrix4x4* device);
