// runner/splash.h: the start-up splash image, shown for a few frames before the game prepares.
#pragma once

#include <cstdint>

// Header info flag: the built-in splash image is shown.
constexpr uint32_t kInfoBuiltinSplash = 0x10000;

// Five frames of the splash; nothing in headless runs or without a splash image.
void Runner_ShowSplash();
// The header asks for the built-in splash, or "splash.png" lies in the game's folder.
bool Splash_IsAvailable();
// Draws frame i (from the second on, after half a second); -1 frees the image.
void Splash_Draw(int frame);
