// runner/main_window.h: the main window: its state (shared with the display code, the draw pass and
// the window built-ins), creation, the window procedure, the message pump, message boxes, the quit
// request, full screen and sizes, and two display services of the graphics
// start-up. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/window_state.h"

struct DisplayModeInfo;


// The entry function calls it first: the message pump serves only this thread. Until then the
// thread that started the program counts as the main thread.
void Window_RecordMainThread();
// Surface flags on, every view port unused.
void Window_InitState();
// The main window for a game of this header size (clamped to the screen), hidden until the first
// present. False when it cannot be made: the window stays none and the reason is printed, and the
// start-up fails.
bool CreateMainWindow(int32_t width, int32_t height);
// Once the main window is first mapped and its frame known: the size made at creation (or the one
// the game asked for meanwhile), fitted again with the real frame into the screen's work area, the
// whole frame centred on it. Later sizes are fitted the same way by the display code as it
// applies them.
void Window_FitToScreen();
// The procedure every message of the main window goes through.
intptr_t MainWindowProc(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Dispatches the waiting messages; returns at once on any thread but the main thread. The quit
// message clears MainLoop.running, sets MainLoop.quitMessage and leaves later messages queued.
void Platform_ProcessMessages();

constexpr int kMessageBoxOk = 1;
// The caption of the boxes: the window's caption text, or the default caption while none is set
// (a box shown before the window and the built-ins exist), never an empty title.
const char* Window_BoxCaption();
// A modal box with the box caption (host/system's message box). Returns the button pressed.
int Platform_ShowMessageBox(const char* text);
void Platform_ShowInfoBox(const char* text);
// Queues the quit message on the main window, or without a window sets QuitPosted, which the next
// pump takes as the quit message.
void Platform_PostQuit();
extern bool QuitPosted;

void Window_BringToFront();
// Destroys the main window (shutdown).
void Window_Destroy();
// The display code makes the change at the next frame.
void Window_SetFullscreen(bool on);
bool Window_GetFullscreen();
// The client area's size; 0 without a window.
int32_t Window_GetClientWidth();
int32_t Window_GetClientHeight();
// The window size field.
int32_t Window_GetWidth();
int32_t Window_GetHeight();

// The display mode of the first adapter for a full-screen size; null when it lists none.
const DisplayModeInfo* Display_FindMode(int width, int height);
// Unless "-vanillaGFX": an adapter whose description names Intel gets the adapter work-arounds.
void Display_CheckAdapter();
