// runner/interaction_builtins.h: the interaction family of built-ins: player-facing requests, the
// legacy splash, menu and message-styling names, keyboard, mouse and joystick.
#pragma once

// Sets the window caption text to the default, then registers the family from its one table; the
// order is binding (a row's position is its id).
void RegisterInteractionFunctions();

// Nothing is shown on this platform: each answers true.
bool Splash_ShowVideo();
bool Splash_ShowImage();
bool Splash_ShowText();
