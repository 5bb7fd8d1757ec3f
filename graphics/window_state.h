// graphics/window_state.h: the main window's state, shared by the display code, the draw pass, the
// window built-ins and the main window itself (runner/main_window.h). Main thread only.
#pragma once

#include <cstdint>
#include <string>

struct HostWindow;

constexpr int kWindowViewPortCount = 32;

// One view's place in the window, filled by the draw pass and read by the mouse mapping.
struct WindowViewPort {
    bool used;
    float worldX, worldY, worldWidth, worldHeight;  // room units
    float portX, portY, portWidth, portHeight;      // window pixels
    float angle;                                    // degrees
    int32_t surfaceId, cameraId;
};

// Window styles, as the game's info flags choose them.
constexpr uint32_t kWindowStylePopup = 0x80000000u;     // borderless games, and full screen
constexpr uint32_t kWindowStyleResizable = 0xCF0000u;   // frame, caption, maximise box
constexpr uint32_t kWindowStyleFixed = 0xCA0000u;       // caption, system menu, minimise box

// Sizes are client sizes in pixels; -1 is unset.
struct WindowStateData {
    HostWindow* window = nullptr;  // owned from CreateMainWindow to Window_Destroy; null: none
    uint32_t windowedStyle = kWindowStyleFixed;
    bool fullScreen = false;
    bool keepPosition = false;  // the window code moved the window itself: the display code does not centre it
    // The pending window size: what the display code still has to give the window.
    int requestedWidth = -1, requestedHeight = -1;
    // The pending size is one the game asked for: a size message that reports another size is the
    // late answer to an earlier resize of the program's own and does not undo it.
    bool requestedByGame = false;
    int windowWidth = 640, windowHeight = 480;  // the window size (windowed)
    int savedWidth = -1, savedHeight = -1;      // the windowed size to return to from full screen
    int headerWidth = -1, headerHeight = -1;    // the game header's size, kept at creation
    bool inSizeMove = false;                    // the player is sizing the window by its frame
    bool skipFirstSize = true;                  // the size message of the window's creation is not a change
    bool sizeChanged = false;                   // a pending size was produced; the display code clears it
    bool hasFocus = true;
    int captureCount = 0;   // mouse buttons held inside the window; capture is held while above 0
    int currentCursor = -1;  // the HostCursor shown over the client area; -1 none
    int32_t cursorConstant = 0;  // the script's cursor setting
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;  // 0 or less: no limit
    uint32_t colour = 0xFF000000u;  // 0xFF000000 + 0xBBGGRR
    std::string caption;            // also the caption of message boxes and dialogs
    bool keepAspect = false;        // the application surface keeps its aspect ratio in the window
    bool surfaceEnabled = true, surfaceInUse = true;
    WindowViewPort viewPorts[kWindowViewPortCount] = {};
    int viewPortCount = 0;  // entries in use
};
extern WindowStateData Window_State;

// Where the application surface is shown in the back buffer.
void Window_GetApplicationRect(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom);
// index 0..31; other indices are ignored.
void Window_SetViewPort(int index, float portX, float portY, float portWidth, float portHeight, float worldX,
                        float worldY, float worldWidth, float worldHeight, float angle, int32_t surfaceId,
                        int32_t cameraId);
void Window_ClearViewPort(int index);
