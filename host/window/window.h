// host/window/window.h: the application window, as far as the graphics device needs one so far:
// create it able to hold an OpenGL 3.3 core context, ask its size, show, place and size it, destroy it.
#pragma once

#include <string>

struct HostWindow;

// A hidden window serves headless and offscreen runs. Null on failure, with the reason in whyNot.
HostWindow* HostWindow_Create(const char* title, int width, int height, bool visible, std::string* whyNot);
void HostWindow_Destroy(HostWindow* window);
// The drawable size in pixels.
void HostWindow_GetDrawableSize(HostWindow* window, int* width, int* height);
void HostWindow_Show(HostWindow* window);
// Full screen at the desktop's size, or back to a window.
void HostWindow_SetFullscreen(HostWindow* window, bool on);
// Places the client area at (x, y) on the screen with the given size; the frame goes around it.
void HostWindow_SetClientRect(HostWindow* window, int x, int y, int width, int height);
void HostWindow_GetPosition(HostWindow* window, int* x, int* y);
