// host/window/window_sdl.h: the SDL window behind a HostWindow, for the other host layers only.
#pragma once

#include <SDL2/SDL.h>

struct HostWindow;

SDL_Window* HostWindow_GetSdlWindow(HostWindow* window);
