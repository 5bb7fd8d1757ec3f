// host/window/window_sdl.h: the SDL window behind a HostWindow, and the translation of SDL events
// into window messages, for the other host layers and the host tests only.
#pragma once

#include <SDL2/SDL.h>

struct HostWindow;

// Null for a window of the null back end.
SDL_Window* HostWindow_GetSdlWindow(HostWindow* window);

// Queues the messages a system window would get for this event: key messages (system key messages
// while Alt is held, and for F10) with virtual keys and key data, characters (one per UTF-16 unit,
// and those of Backspace, Tab, Enter and Escape, which SDL's text input leaves out), mouse buttons,
// moves, the wheel, size, focus, close and device changes. The window need not be the event's own.
void HostWindow_TranslateSdlEvent(HostWindow* window, const SDL_Event& event);
