// host/window/window.h: the application window, as far as the graphics device needs one so far:
// create it able to hold an OpenGL 3.3 core context, ask its size, destroy it.
#pragma once

#include <string>

struct HostWindow;

// A hidden window serves headless and offscreen runs. Null on failure, with the reason in whyNot.
HostWindow* HostWindow_Create(const char* title, int width, int height, bool visible, std::string* whyNot);
void HostWindow_Destroy(HostWindow* window);
// The drawable size in pixels.
void HostWindow_GetDrawableSize(HostWindow* window, int* width, int* height);
