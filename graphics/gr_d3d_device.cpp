// graphics/gr_d3d_device.cpp: making the graphics device, the display state and its reset, the
// first show of the window, and the release of everything at shutdown.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/runner_settings.h"
#include "core/shell_hooks.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/gr_services.h"
#include "graphics/model3d.h"
#include "graphics/render_state.h"
#include "graphics/shader.h"
#include "graphics/screen_info.h"
#include "graphics/surface.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_buffer.h"
#include "graphics/window_state.h"
#include "host/window/window.h"

// Builds the device in two steps and later keeps it in line with the window. GR_D3D_Init works out
// the drawing size, GR_D3D_CreateDevice makes a device at that size, lists its adapter and then
// sends the presentation chosen with the help of that list, and GR_D3D_Init finishes with states,
// view and white texture. Later changes go through GR_D3D_ApplyDisplayState, which merges the
// request in Window_State with GraphicsDevice.present and resets the same device. Both paths retry
// with changed settings when the device refuses. The methods share the globals GraphicsDevice,
// Window_State, GraphicsFrame and ActiveGpuDevice, so a device must have been created before a
// reset can succeed.
GraphicsDeviceData GraphicsDevice;
GraphicsDeviceFactory GR_D3D_DeviceFactory = nullptr;

namespace {
constexpr uint32_t kBehaviourHardwareVertices = 0x42;  // FPU preserve | hardware vertex processing
constexpr uint32_t kBehaviourSoftwareVertices = 0x22;  // FPU preserve | software vertex processing
// Colour 1, depth 2 and stencil 4 together.
constexpr uint32_t kClearAll = 7;
constexpr int kShowRepeats = 10;

constexpr const char* kNoInterfaceMessage = "Failed to create Direct3D 9ex device";
constexpr const char* kNoDeviceMessage =
    "Failed to create Direct3D Device. Please check that your drivers are up-to-date. Alternatively try "
    "switching your computer to a lower resolution to reduce graphics memory requirements.";
constexpr const char* kColourDepthMessage =
    "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in your display "
    "properties and run again.";

// Swap effect, buffer count and depth format are dropped here, so a change to those alone gives
// the device the same parameters as before.
GpuPresentParams ToDevice(const PresentParameters& p) {
    GpuPresentParams params;
    params.width = p.backBufferWidth;
    params.height = p.backBufferHeight;
    params.vsync = p.presentationInterval == kPresentIntervalDefault;
    params.multisample = p.multiSampleType;
    return params;
}

uint32_t SyncInterval(bool vsync) { return vsync ? kPresentIntervalDefault : kPresentIntervalImmediate; }

// A device from the factory is returned as it is, without the pass memo wrapped around the other
// devices. The text in notUsed is logged whether or not a device came back.
CGpuDevice* MakeDevice(const GpuDeviceParams& params) {
    if (GR_D3D_DeviceFactory) return GR_D3D_DeviceFactory(params);
    // Without a window or a display there is nothing to show a frame in.
    std::string notUsed;
    CGpuDevice* device = GpuDevice_Create(params, (RunnerHeadless || !params.window) ? "null" : nullptr, &notUsed);
    if (!notUsed.empty()) DebugConsole->Output("%s", notUsed.c_str());
    // A rasterising back end draws a still pass once; the null device has no pixels to spare.
    if (device && std::strcmp(device->Name(), "null") != 0) device = GpuDevice_CreatePassMemo(device);
    return device;
}

// The device was made with the window's size and sync; the presentation chosen afterwards (full
// screen, alternate sync) reaches it as a reset.
bool Realise(CGpuDevice* device, const PresentParameters& present) {
    const GpuPresentParams wanted = ToDevice(present);
    const GpuPresentParams current = device->GetPresentParams();
    if (current.width == wanted.width && current.height == wanted.height && current.vsync == wanted.vsync &&
        current.multisample == wanted.multisample)
        return true;
    return device->Reset(wanted) == kGpuOk;
}

// True when the position or the client size differs in any of the four values; used to avoid
// moving a window that is already in place.
bool WindowIsElsewhere(HostWindow* window, const HostClientRect& place) {
    int x = 0, y = 0, width = 0, height = 0;
    HostWindow_GetPosition(window, &x, &y);
    HostWindow_GetClientSize(window, &width, &height);
    return x != place.x || y != place.y || width != place.width || height != place.height;
}

// Each adapter's mode list is owned through the adapter array, so the lists are freed before the
// array. Pointer and count are cleared together, which leaves nothing to walk or free twice on a
// second call.
void ReleaseDevice() {
    delete ActiveGpuDevice;
    ActiveGpuDevice = nullptr;
    for (int i = 0; i < GraphicsDevice.adapterCount; ++i) MemoryManager_Free(GraphicsDevice.adapters[i].modes);
    MemoryManager_Free(GraphicsDevice.adapters);
    GraphicsDevice.adapters = nullptr;
    GraphicsDevice.adapterCount = 0;
}
}  // namespace

// Reads the adapter list and not the device, so the size is the desktop as it was at the last
// enumeration.
void GR_D3D_GetScreenSize(int* width, int* height) {
    if (GraphicsDevice.adapterCount > 0) {
        *width = GraphicsDevice.adapters[0].desktop.width;
        *height = GraphicsDevice.adapters[0].desktop.height;
    } else {
        *width = *height = INT_MAX;
    }
}

// ---- Creation -----------------------------------------------------------------------------------

void GR_D3D_EnumerateAdapters() {
    // The old list goes before the device check, so a call without a device leaves an empty list
    // and GR_D3D_GetScreenSize then reports no limit.
    for (int i = 0; i < GraphicsDevice.adapterCount; ++i) MemoryManager_Free(GraphicsDevice.adapters[i].modes);
    MemoryManager_Free(GraphicsDevice.adapters);
    GraphicsDevice.adapters = nullptr;
    GraphicsDevice.adapterCount = 0;
    CGpuDevice* device = ActiveGpuDevice;
    if (!device) return;

    // The device stands for the one adapter it runs on; its desktop mode is the only mode listed.
    auto* record = static_cast<AdapterInfo*>(MemoryManager_Alloc(sizeof(AdapterInfo), __FILE__, __LINE__, true));
    GpuAdapterInfo info;
    if (device->GetAdapterInfo(&info)) {
        std::snprintf(record->description, sizeof record->description, "%s", info.description);
        record->desktop = {0, 0, info.desktopWidth, info.desktopHeight, info.bitsPerPixel, info.refreshRate, false};
    } else {
        record->desktop = {0, 0, 640, 480, 8, 60, false};
    }
    std::snprintf(record->deviceName, sizeof record->deviceName, "%s", device->Name());
    record->caps = device->GetCaps();
    record->groupCount = 1;
    record->ordinal = 0;
    if (record->desktop.width < record->desktop.height) record->flags |= 1;
    const AdapterDesktopMode& mode = record->desktop;
    if (mode.bitsPerPixel == 16 || mode.bitsPerPixel == 32) {
        record->modes = static_cast<DisplayModeInfo*>(MemoryManager_Alloc(sizeof(DisplayModeInfo), __FILE__, __LINE__, true));
        // The mode record is narrower than the desktop record: the refresh rate has to fit 8 bits,
        // so 300 Hz is stored as 255 instead of wrapping to 44.
        record->modes[0] = {uint16_t(mode.width), uint16_t(mode.height), uint8_t(mode.bitsPerPixel),
                            uint8_t(std::clamp(mode.refreshRate, 0, 255)), 0, 0};
        record->modeCount = 1;
    }
    GraphicsDevice.adapters = record;
    GraphicsDevice.adapterCount = 1;
}

// The width and height passed in are used to make the device, but in full screen the desktop size
// replaces them before the presentation is filled in. False is returned only when no device could
// be made; a device that refuses every presentation ends the program.
bool GR_D3D_CreateDevice(HostWindow* window, int width, int height, uint32_t infoFlags) {
    GraphicsDeviceData& d = GraphicsDevice;
    Window_State.window = window;
    // A compositor is always present here: flip-ex presentation is available.
    d.legacyDirect3D = false;
    d.vsync = (infoFlags & kInfoVsync) != 0;
    d.interpolation = (infoFlags & kInfoInterpolation) != 0;
    const bool softwareVertices = (infoFlags & kInfoSoftwareVertices) || d.softwareSwitch;
    d.behaviourFlags = softwareVertices ? kBehaviourSoftwareVertices : kBehaviourHardwareVertices;
    d.optionFlag10 = infoFlags & kInfoFlag10;

    // The old device and its adapter list go first, so if no new device can be made
    // ActiveGpuDevice stays null and the list stays empty.
    ReleaseDevice();
    OutputConsole->Output("Create D3D9Ex interface\n");
    GpuDeviceParams params;
    params.window = window;
    params.present.width = width;
    params.present.height = height;
    // Alternate sync asks for a synchronised device even when the vsync flag is off.
    params.present.vsync = d.vsync || d.alternateSync;
    CGpuDevice* device = MakeDevice(params);
    if (!device) {
        Shell_Hooks.showMessageBox(kNoInterfaceMessage);
        return false;
    }
    // Has to be set before the enumeration, which reads its adapter from ActiveGpuDevice.
    ActiveGpuDevice = device;

    OutputConsole->Output("Enumerate Adapters\n");
    GR_D3D_EnumerateAdapters();
    Shell_Hooks.checkDisplayAdapter();

    Window_State.fullScreen = (infoFlags & kInfoFullScreen) != 0;
    if (Window_State.fullScreen) GR_D3D_GetScreenSize(&width, &height);
    OutputConsole->Output("Selected Resolution: %dx%d\n", width, height);
    OutputConsole->Output("Prepare to create device\n");

    PresentParameters& p = d.present;
    // Starts from the defaults so that nothing from an earlier creation or one of its fallbacks
    // carries over, such as a D16 depth format or a sample count.
    p = PresentParameters{};
    p.backBufferWidth = width;
    p.backBufferHeight = height;
    p.backBufferCount = d.alternateSync ? 2 : 1;
    p.swapEffect = d.alternateSync ? kSwapEffectFlipEx : kSwapEffectCopy;
    p.windowed = !Window_State.fullScreen;
    p.presentationInterval = SyncInterval(d.vsync || d.alternateSync);
    // Remembered for GR_D3D_ApplyDisplayState, which falls back on it when alternate sync is off.
    d.savedSwapEffect = p.swapEffect;
    d.requestedAntialias = 0;
    // Bit 0x20 tells the two behaviour values apart: 0x22 & 0x20 is 0x20 for software, 0x42 & 0x20
    // is 0 for hardware.
    OutputConsole->Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
                          (d.behaviourFlags & 0x20) ? "Software vertex processing" : "Hardware vertex processing");
    if (Window_State.fullScreen && window) HostWindow_SetFullscreen(window, true);

    bool made = Realise(device, p);
    // First fallback: give up alternate sync for good and let the vsync flag alone decide. With
    // vsync off, the request changes from synchronised to immediate.
    if (!made && d.alternateSync) {
        d.alternateSync = false;
        p.presentationInterval = SyncInterval(d.vsync);
        p.backBufferCount = 1;
        p.swapEffect = kSwapEffectCopy;
        made = Realise(device, p);
    }
    if (!made) {
        p.autoDepthStencilFormat = GpuFormat::D16;
        p.swapEffect = kSwapEffectDiscard;
        OutputConsole->Output("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
        d.behaviourFlags = kBehaviourSoftwareVertices;
        made = Realise(device, p);
    }
    // There is nothing left to try, so the process ends here and callers never see this failure as
    // a return value.
    if (!made) {
        Shell_Hooks.showMessageBox(kNoDeviceMessage);
        std::exit(-1);
    }

    OutputConsole->Output("Creating screen render target\n");
    d.backBufferWidth = width;
    d.backBufferHeight = height;
    OutputConsole->Output("Get Device Caps\n");
    d.caps = device->GetCaps();
    d.antialiasLevels = 0;
    // The sample count is itself the bit number: support for 2 and 4 samples gives 0x4 | 0x10 =
    // 0x14, and 8 samples adds 0x100.
    for (int samples = 2; samples <= 16; samples *= 2)
        if (device->CheckMultisample(samples)) d.antialiasLevels |= 1u << samples;
    d.maxRenderTargets = std::clamp(d.caps.numSimultaneousRTs, 1, 4);
    // -1 marks no size request pending; GR_D3D_ApplyDisplayState tests the width alone, so the two
    // are set and cleared as a pair.
    Window_State.requestedWidth = Window_State.requestedHeight = -1;
    OutputConsole->Output("Graphics initialisation end...\n");
    return true;
}

// The colour depth is checked before any device exists, and everything after GR_D3D_CreateDevice
// relies on the device it made.
bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t infoFlags) {
    auto* mainWindow = static_cast<HostWindow*>(window);
    GraphicsDeviceData& d = GraphicsDevice;
    // Without a window the game's own size is the whole client area.
    d.clientWidth = width;
    d.clientHeight = height;
    if (mainWindow) HostWindow_GetDrawableSize(mainWindow, &d.clientWidth, &d.clientHeight);
    // A game larger than the client area is cut to it on each axis separately: 1920 x 600 in a
    // 1366 x 768 client gives 1366 x 600.
    d.drawWidth = std::min(width, d.clientWidth);
    d.drawHeight = std::min(height, d.clientHeight);
    const int bitsPerPixel = Display_GetColourDepth();
    if (bitsPerPixel != 16 && bitsPerPixel != 32) {
        Shell_Hooks.showMessageBox(kColourDepthMessage);
        return false;
    }
    // Kept because the reset and the first show of the window read their flags from here later.
    d.infoFlags = infoFlags;
    if (!GR_D3D_CreateDevice(mainWindow, d.drawWidth, d.drawHeight, infoFlags)) return false;

    GR_D3D_SetMatrix(kMatrixWorld, &kMatrixIdentity);
    GR_Texture_FreeAll();
    // All texture slots were just freed, so the old white slot number is stale. Clearing it makes
    // the existence test further down create a new one.
    GraphicsFrame.whiteTexture = -1;
    GraphicsFrame.whitePage = nullptr;
    RenderStateManager::SetDefaults();
    GR_RestoreDrawStates();
    GR_D3D_Clear(0, 1.0f, 0, kClearAll);
    // Uses the back buffer size and not the draw size, because full screen may have replaced the
    // latter with the desktop size.
    GR_D3D_SetViewport(0, 0, d.backBufferWidth, d.backBufferHeight);
    GR_SetViewProjection(0, 0, float(d.backBufferWidth), float(d.backBufferHeight), 0);
    GraphicsFrame.depth = 0;
    TimingMarkers_Init();
    if (!GR_Texture_Exists(GraphicsFrame.whiteTexture)) {
        // All four bytes are 0xFF, so this is opaque white whatever the channel order.
        const uint32_t white = 0xFFFFFFFFu;
        GraphicsFrame.whiteTexture = GR_Texture_CreateFromPixels(1, 1, &white, sizeof white);
        GraphicsFrame.whitePage = GR_Texture_GetPage(GraphicsFrame.whiteTexture);
    }
    return true;
}

// ---- Display state and reset --------------------------------------------------------------------

bool GR_D3D_ApplyDisplayState() {
    GraphicsDeviceData& d = GraphicsDevice;
    WindowStateData& w = Window_State;
    // Back from full screen, the size saved earlier becomes the request unless a newer one is
    // waiting. Saved 800 x 600 with no request asks for 800 x 600; with 1024 x 768 already
    // requested, the saved size is dropped.
    if (!w.fullScreen && w.savedWidth != -1) {
        if (w.requestedWidth == -1) {
            w.requestedWidth = w.savedWidth;
            w.requestedHeight = w.savedHeight;
        }
        w.savedWidth = w.savedHeight = -1;
    }
    // Done before the device check, so the target stack is emptied even when this returns false.
    Textures_PopAllTargets();

    CGpuDevice* device = ActiveGpuDevice;
    GpuAdapterInfo mode;
    if (!device || !device->GetAdapterInfo(&mode)) return false;
    // An unsupported sample count turns antialiasing off instead of failing the reset.
    if (!device->CheckMultisample(d.requestedAntialias)) {
        d.requestedAntialias = 0;
        d.savedSwapEffect = kSwapEffectCopy;
    }

    PresentParameters& p = d.present;
    p.presentationInterval = SyncInterval(d.alternateSync || d.vsync);
    const bool requested = w.requestedWidth != -1;
    bool fitted = false;
    HostClientRect place;
    int width = requested ? w.requestedWidth : d.backBufferWidth;
    int height = requested ? w.requestedHeight : d.backBufferHeight;
    if (w.fullScreen) {
        if (w.window) HostWindow_SetFullscreen(w.window, true);
        p.windowed = false;
        // Full screen takes the desktop size even when another size was requested; the request is
        // only recorded further down as the windowed size.
        GR_D3D_GetScreenSize(&width, &height);
        d.backBufferWidth = width;
        d.backBufferHeight = height;
    } else {
        // Restores the windowed style after full screen; does nothing to a window that has it.
        if (w.window) HostWindow_SetFullscreen(w.window, false);
        p.windowed = true;
        // Without a request the window's own size wins over the back buffer size read above, which
        // may still be the full-screen one.
        if (!requested) {
            width = d.clientWidth = w.windowWidth;
            height = d.clientHeight = w.windowHeight;
        }
        // Whatever size the window takes (a request, the size before full screen, its own) fits on
        // the screen with its frame, in proportion for a game that keeps its aspect (info flag
        // 0x10), so the game reads back the size it really has.
        fitted = w.window && HostWindow_FitClientRect(w.window, width, height, (d.infoFlags & kInfoFlag10) != 0,
                                                      w.keepPosition, &place);
        // The fitted size is written back to wherever the size came from, because the code after
        // the reset reads it from there. If a request for 3000 x 2000 fits as 1500 x 1000, the
        // game, window and back buffer all get 1500 x 1000.
        if (fitted) {
            width = place.width;
            height = place.height;
            if (requested) {
                w.requestedWidth = width;
                w.requestedHeight = height;
            } else {
                w.windowWidth = d.clientWidth = width;
                w.windowHeight = d.clientHeight = height;
            }
        }
    }
    p.backBufferWidth = width;
    p.backBufferHeight = height;
    // Once the swap effect is flip-ex, it and its buffer count are left alone here; only the
    // fallbacks below change them.
    if (p.swapEffect != kSwapEffectFlipEx) {
        p.backBufferCount = d.alternateSync ? 2 : 1;
        p.swapEffect = d.alternateSync ? kSwapEffectFlipEx : d.savedSwapEffect;
    }
    p.multiSampleType = d.requestedAntialias;

    // Sent even when nothing changed, unlike Realise, which compares first.
    uint32_t result = device->Reset(ToDevice(p));
    if (result != kGpuOk) {
        OutputConsole->Output("Reset() Failed: %X\n", result);
        // The first retry drops alternate sync, which can turn a synchronised request into an
        // immediate one when vsync is off.
        if (d.alternateSync) {
            d.alternateSync = false;
            p.presentationInterval = SyncInterval(d.vsync);
            p.swapEffect = d.savedSwapEffect;
            p.backBufferCount = 1;
            result = device->Reset(ToDevice(p));
        }
        if (result != kGpuOk) {
            // The last retry also drops antialiasing. Both choices are stored, so later resets
            // start from them.
            d.savedSwapEffect = p.swapEffect = kSwapEffectDiscard;
            d.requestedAntialias = p.multiSampleType = 0;
            OutputConsole->Output("Change SWAP+Multisample type effect, try Reset() again\n");
            if (device->Reset(ToDevice(p)) != kGpuOk) return false;
        }
    }

    if (requested) {
        // In full screen the back buffer keeps the desktop size set above, and that is what the
        // display size call receives.
        if (!w.fullScreen) {
            d.backBufferWidth = w.requestedWidth;
            d.backBufferHeight = w.requestedHeight;
        }
        GR_SetDisplaySize(d.backBufferWidth, d.backBufferHeight);
    }
    if (!w.fullScreen) {
        if (requested) {
            w.windowWidth = w.requestedWidth;
            w.windowHeight = w.requestedHeight;
        }
        // In a window, client area and back buffer both follow the window size, which by now holds
        // the request or the fitted size.
        d.clientWidth = d.backBufferWidth = w.windowWidth;
        d.clientHeight = d.backBufferHeight = w.windowHeight;
        // The whole window centred on the work area, or where the window code put it, kept on it.
        if (fitted && (!w.keepPosition || WindowIsElsewhere(w.window, place))) {
            HostWindow_SetClientRect(w.window, place.x, place.y, place.width, place.height);
        }
        // With keepPosition set and no request, the display size is not touched at all.
        if (!w.keepPosition) GR_SetDisplaySize(w.windowWidth, w.windowHeight);
    } else if (requested) {
        w.windowWidth = w.requestedWidth;
        w.windowHeight = w.requestedHeight;
    }
    GR_D3D_Clear(0, 1.0f, 0, kClearAll);
    // These settings hold for one call, so they are cleared once the reset has worked.
    w.keepPosition = false;
    w.requestedWidth = w.requestedHeight = -1;
    w.requestedByGame = false;
    GR_RestoreDrawStates();
    return true;
}

// The clear and the resending of states happen even when the display state could not be applied;
// only the return value tells the caller.
bool GR_D3D_ResetDevice() {
    // Scripts see their surfaces gone after a reset; the surface code makes them again on next use.
    Surface_ReleaseAll();
    const bool applied = GR_D3D_ApplyDisplayState();
    GR_D3D_Clear(0, 1.0f, 0, kClearAll);
    // In layer mode the state manager sends its states again; otherwise the draw states are
    // restored.
    if (LayerMode) RenderStateManager::ForceFlushAll();
    else GR_RestoreDrawStates();
    return applied;
}

void GR_D3D_ShowWindowFirstTime() {
    if (!GraphicsFrame.firstShow) return;
    // Cleared before the loop because processing messages may lead back here, and such a nested
    // call must return at once.
    GraphicsFrame.firstShow = false;
    const int repeats = (GraphicsDevice.infoFlags & kInfoShowWindowOnce) ? 1 : kShowRepeats;
    for (int i = 0; i < repeats; ++i) {
        if (Window_State.window) HostWindow_Show(Window_State.window);
        Shell_Hooks.processMessages();
    }
}

// Clearing fullScreen before GR_D3D_ApplyDisplayState makes it take up the saved windowed size.
// The game stays windowed afterwards, as nothing here sets the flag again.
void GR_D3D_ShowWindowAndReset() {
    GR_D3D_ShowWindowFirstTime();
    if (!Window_State.fullScreen || !ActiveGpuDevice) return;
    // A modal window cannot sit over a full-screen game: leave full screen, keeping the frame open.
    const bool inFrame = GraphicsFrame.depth == 1;
    // The open frame is closed without presenting, because the device is about to be reset, and a
    // new one is started afterwards so that the caller can go on drawing.
    if (inFrame) End_Frame(false);
    Window_State.fullScreen = false;
    GR_D3D_ApplyDisplayState();
    if (inFrame) Start_Frame();
}

// Table fog is tested first and wins when both are present: 0x180 gives 1, 0x80 alone gives 2.
int GR_D3D_GetFogMode() {
    if (GraphicsDevice.caps.rasterCaps & 0x100) return 1;
    if (GraphicsDevice.caps.rasterCaps & 0x80) return 2;
    return 0;
}

bool GR_D3D_ShadersSupported() {
    // Direct3D puts a shader type marker in the high word, so only the low word is compared. Pixel
    // shader 1.4 is 0xFFFF0104, which would pass without the mask; masked, 0x0104 is below 0x200.
    // Both shader kinds must reach 2.0.
    return (GraphicsDevice.caps.vertexShaderVersion & 0xFFFF) >= 0x200 &&
           (GraphicsDevice.caps.pixelShaderVersion & 0xFFFF) >= 0x200;
}

// Textures, surfaces, buffers and shaders are let go while the device still exists, and
// ReleaseDevice comes after them because it deletes that device.
void GR_Shutdown() {
    if (GraphicsFrame.whiteTexture >= 0) GR_Texture_Free(GraphicsFrame.whiteTexture);
    GraphicsFrame.whiteTexture = -1;
    GraphicsFrame.whitePage = nullptr;
    Surface_ReleaseAll();
    VertexBuffer_ReleaseAllFrozen();
    Model3D_ReleaseDeviceBuffers();
    Shader_ResetTable();
    GR_Batch_FreeAll();
    Textures_PopAllTargets();
    ReleaseDevice();
    GraphicsFrame.depth = 0;
    // Forgets the size saved for leaving full screen, so that a later GR_D3D_ApplyDisplayState
    // does not take it for a request.
    Window_State.savedWidth = Window_State.savedHeight = -1;
}
