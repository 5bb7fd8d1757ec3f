// platform/steam/steam_friends.h: the user's identity and languages, the overlay, player names and screenshots.
#pragma once

#include <cstdint>
#include <string>

void Steam_Friends_Init();
void Steam_Friends_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();

double Steam_IsUserLoggedOn();
int64_t Steam_GetUserSteamId();
double Steam_GetUserAccountId();
double Steam_GetAppIdValue();
std::string Steam_CurrentGameLanguage();
std::string Steam_AvailableLanguages();

// Dialog index 0 .. 5; 1, or 0 for another index.
double Steam_ActivateOverlay(int32_t dialog);
double Steam_ActivateOverlayBrowser(const char* url);
double Steam_ActivateOverlayStore(uint32_t appId);
double Steam_ActivateOverlayUser(const char* dialog, uint64_t user);
double Steam_IsOverlayEnabled();
double Steam_IsOverlayActivated();

// "Unknown" without a friends interface.
std::string Steam_GetPersonaName();
// A new request id; a name already known is posted at once as "user_persona_name".
int32_t Steam_GetUserPersonaName(uint64_t user);

// 1 once per request of the user, else 0.
double Steam_IsScreenshotRequested();
// The screenshot's handle, -1 when the file is found in neither the save area nor the program folder.
double Steam_SendScreenshot(const char* file, int32_t width, int32_t height);
