// host/steam/steam_local.h: what the local service offers besides the contract: the events a user would cause, and its name confinement.
#pragma once

#include <cstdint>
#include <string>

// Each acts on the running local service; nothing when none runs.
// The overlay opened or closed (queues the overlay callback).
void SteamLocal_SetOverlayShown(bool shown);
// The user pressed the screenshot key (queues the screenshot request).
void SteamLocal_RequestScreenshot();
// The next n call results report an I/O failure, as when the service cannot be reached.
void SteamLocal_FailNextCallResults(int32_t n);
// The dialog, page or store that the overlay was last asked to show; "" when none.
std::string SteamLocal_LastOverlayRequest();

// The path of a relative name inside the folder (which ends in "/"): "\" reads as "/", "." and
// empty components are dropped. "" when the name is empty, absolute, or holds a ".." component.
std::string SteamLocal_ConfinedPath(const std::string& folder, const char* name);
