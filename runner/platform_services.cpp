// runner/platform_services.cpp: the platform back ends over host/system, the URL opener, and the
// pause flags the window sets and the frame turns over.
#include "runner/platform_services.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "core/console.h"
#include "core/error_report.h"
#include "core/frame_hooks.h"
#include "graphics/gr_d3d.h"
#include "graphics/window_state.h"
#include "host/system/system_info.h"
#include "host/window/window.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"
#include "core/mutex.h"
#include "room/views.h"
#include "runner/achievement_cache.h"
#include "runner/dialogs.h"
#include "runner/input/io_state.h"

namespace {

// The codes the language table maps locales to, in its order (its duplicates left out).
constexpr std::string_view kLanguageCodes[] = {
    "af", "sq", "gsw", "am", "ar", "hy", "as", "az", "ba", "eu", "be", "bn", "br", "bg", "ku", "chr", "ca",
    "zh", "co", "hr", "cs", "da", "prs", "dv", "nl", "en", "et", "fo", "fil", "fi", "fr", "fy", "gl", "ka",
    "de", "el", "kl", "gu", "ha", "haw", "he", "hi", "hu", "is", "ig", "id", "iu", "ga", "xh", "zu", "it",
    "ja", "kn", "kk", "kh", "qut", "rw", "kok", "ko", "ky", "lo", "lv", "lt", "dsb", "lb", "mk", "ms", "ml",
    "mt", "mi", "arn", "mr", "moh", "mn", "ne", "no", "oc", "or", "ps", "pl", "pt", "ff", "pa", "quz", "ro",
    "rm", "ru", "sah", "smn", "sa", "nso", "tn", "si", "sk", "sl", "es", "sw", "sv", "syr", "tg", "tzm", "ta",
    "tt", "te", "th", "bo", "ti", "tr", "tk", "uk", "hsb", "ur", "ug", "uz", "vi", "cy", "wo", "ii", "yo",
};

// Two flags, so a pause lasts from one tick to the next no matter when in the frame it was
// registered. Platform_RegisterPauseEvent sets the first, Platform_UpdatePauseEvent turns it into
// the second, and Platform_IsPaused reads just the second.
struct PauseState {
    bool registered = false;
    bool active = false;
};
PauseState Pause;

float ScreenDpi(bool vertical) {
    HostScreenInfo info;
    // Before a window exists the driver name handed on is "null", so the query can still be made.
    const char* driver = Window_State.window ? HostWindow_DriverName(Window_State.window) : "null";
    if (!HostScreen_GetInfo(driver, &info)) return 96.0f;
    return vertical ? info.dpiY : info.dpiX;
}

}  // namespace

double Platform_GetOSType() { return 0.0; }
int32_t Platform_GetOrientation() { return 0; }
void Platform_LockOrientation(bool, bool, bool, bool) {}
float Platform_GetDpiX() { return ScreenDpi(false); }
float Platform_GetDpiY() { return ScreenDpi(true); }

double Platform_GetOSVersion() {
    int major = 0, minor = 0;
    if (!SystemInfo_KernelVersion(&major, &minor)) return -1.0;
    // Kernel 5.15 gives 5 × 65536 + 15 = 327695. A minor number below 65536 stays clear of the
    // major one, so a caller can split the two again.
    return double(major) * 65536.0 + double(minor);
}

std::string Platform_GetMachineGUID() {
    std::string id;
    return SystemInfo_MachineId(&id) ? id : std::string("NOT SUPPORTED");
}

std::string Platform_GetLanguage() {
    std::string language, territory;
    SystemInfo_Locale(&language, &territory);
    // The match is exact and case-sensitive: "en" is found, while "EN" or an empty language falls
    // through to "--".
    for (std::string_view code : kLanguageCodes) {
        if (code == language) return language;
    }
    return "--";
}

std::string Platform_GetRegion() {
    std::string language, territory;
    SystemInfo_Locale(&language, &territory);
    return territory.empty() ? std::string("--") : territory;
}

bool Platform_IsNetworkConnected() { return SystemInfo_NetworkConnected(); }

int32_t Platform_GetVideoAdapterInfo() {
    // Held until the return, so the map is created and filled under one lock.
    MutexGuard maps(DsMutex());
    const int32_t map = DsMap_CreateFromPairs(nullptr, 0);
    char key[64];
    // Each adapter adds five keys, so two adapters give ten, and with none the map stays empty.
    // The longest key takes 45 bytes with its terminator even for a ten-digit index, which fits
    // the buffer.
    for (int i = 0; i < GraphicsDevice.adapterCount; ++i) {
        const AdapterInfo& adapter = GraphicsDevice.adapters[i];
        std::snprintf(key, sizeof key, "video_adapter_%d_name", i);
        DsMap_AddString(map, key, adapter.description);
        std::snprintf(key, sizeof key, "video_adapter_%d_device_name", i);
        DsMap_AddString(map, key, adapter.deviceName);
        // The OpenGL driver reports no version words or device GUID: they read as zero.
        std::snprintf(key, sizeof key, "video_adapter_%d_driver_version_high", i);
        DsMap_AddDouble(map, key, 0.0);
        std::snprintf(key, sizeof key, "video_adapter_%d_driver_version_low", i);
        DsMap_AddDouble(map, key, 0.0);
        std::snprintf(key, sizeof key, "video_adapter_%d_device_identifier", i);
        DsMap_AddString(map, key, "{00000000-0000-0000-0000-000000000000}");
    }
    return map;
}

int32_t Platform_GetDeviceX(int32_t device) {
    return device >= 0 && device < kIoDeviceCount ? IO_FrameState.deviceX[device] : 0;
}
int32_t Platform_GetDeviceY(int32_t device) {
    return device >= 0 && device < kIoDeviceCount ? IO_FrameState.deviceY[device] : 0;
}

void Platform_WindowToGui(float x, float y, float* gx, float* gy) {
    // The point is taken as the row vector (x, y, 0, 1): elements 12 and 13 are the translation,
    // and the z terms drop out. With m[0] = 0.5, m[4] = 0 and m[12] = 10, x = 200 gives 110.
    const float* m = GuiSettings.inverse.m;
    *gx = float(double(x) * m[0] + double(y) * m[4] + m[12]);
    *gy = float(double(x) * m[1] + double(y) * m[5] + m[13]);
}

std::string Url_Normalise(const char* url) {
    std::string text(url ? url : "");
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == '/' && text[i + 1] == '/' && (i == 0 || text[i - 1] != ':')) {
            text.erase(i, 1);
        } else {
            ++i;
        }
    }
    return text;
}

double OpenURL(const char* url) {
    // The normalised text is a temporary that lives until this condition has been evaluated, so
    // its pointer must not be kept beyond the call.
    if (SystemInfo_OpenUrl(Url_Normalise(url).c_str())) return 0.0;
    DebugConsole->Output("OpenURL: ShellExecute failed.\n");
    Error_BuildReport("Could not launch openUrl", false);
    return 1.0;
}

void Platform_RegisterPauseEvent() { Pause.registered = true; }

void Platform_UpdatePauseEvent() {
    // A registration is used up here and holds the pause until the next call. If another arrived
    // meanwhile, this branch wins again and the pause carries on without a gap; otherwise the
    // branch below ends it.
    if (Pause.registered) {
        DebugConsole->Output("Pause event has been registered for this frame\n");
        Pause.active = true;
        Pause.registered = false;
    } else if (Pause.active) {
        DebugConsole->Output("Pause event has been unregistered\n");
        Pause.active = false;
    }
}

bool Platform_IsPaused() { return Pause.active; }

// No notification service exists on this platform: nothing arrives to hand on.
void Platform_AsyncHook() {}

void Vexo_ServicesTick() {
    Achievements_Tick();
    // Must run once per frame: a second call in the same frame would end a pause that had just
    // begun.
    Platform_UpdatePauseEvent();
    // A dialog request that waited for the one before it is shown here, outside the request lock.
    DialogQueue_ShowPending();
}

// Drops a registration still waiting as well as a running pause, without a console line.
void Platform_ResetServices() { Pause = PauseState{}; }

void Vexo_ServicesShutdown() { AchievementCache_Save(); }
