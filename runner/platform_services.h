// runner/platform_services.h: the device services the platform built-ins ask for (system, locale,
// display, network, URLs), the pause event and the per-frame services tick. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// ---- Back ends -------------------------------------------------------------------------------------

double Platform_GetOSType();  // 0: this runner reports itself as the Windows build
int32_t Platform_GetOrientation();
void Platform_LockOrientation(bool allow0, bool allow1, bool allow2, bool allow3);
// The screen's dots per inch; 96 when the screen cannot be asked.
float Platform_GetDpiX();
float Platform_GetDpiY();
// Kernel major × 65536 + minor; -1 when unknown.
double Platform_GetOSVersion();
// The machine id, or "NOT SUPPORTED" when it cannot be read. Never logged.
std::string Platform_GetMachineGUID();
// The user's language code from the language table, "--" when it is not there.
std::string Platform_GetLanguage();
// The user's country code, "--" when the locale names none.
std::string Platform_GetRegion();
bool Platform_IsNetworkConnected();
// A new ds_map with the "video_adapter_%d_..." keys of every display adapter; its index.
int32_t Platform_GetVideoAdapterInfo();
// Device d's position in window client pixels; 0 for a device outside 0 .. 9.
int32_t Platform_GetDeviceX(int32_t device);
int32_t Platform_GetDeviceY(int32_t device);
// Window pixels to GUI units through the inverse GUI matrix.
void Platform_WindowToGui(float x, float y, float* gx, float* gy);

// ---- URLs --------------------------------------------------------------------------------------------

// "\" becomes "/", and a doubled "/" collapses unless a ":" stands right before it.
std::string Url_Normalise(const char* url);
// Starts the desktop's opener with the normalised URL: 0 when it started, 1 on failure (which is
// reported as the non-fatal "Could not launch openUrl").
double OpenURL(const char* url);

// ---- Pause event and tick ------------------------------------------------------------------------------

// Another application took the activation: "os_is_paused" is 1 for the next frame.
void Platform_RegisterPauseEvent();
void Platform_UpdatePauseEvent();
bool Platform_IsPaused();
// The frame step's "IO&Vexo" phase.
void Vexo_ServicesTick();
// The pause flags cleared (start of a run).
void Platform_ResetServices();
// Runner_Shutdown: the achievement cache is saved.
void Vexo_ServicesShutdown();
