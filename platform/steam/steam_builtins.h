// platform/steam/steam_builtins.h: the Steam family of built-ins.
#pragma once

// Starts the Steam layer (Steam_Init), then registers the family from its one table.
void RegisterSteamFunctions();
