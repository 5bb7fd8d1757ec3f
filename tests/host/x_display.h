// tests/host/x_display.h: a private X server for tests of real windows, and a driver that answers
// the windows the program maps with real key presses, clicks and close requests.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

// Xvfb on the first free display (the server picks it: parallel tests never collide), with a screen
// of `screen` ("WxH") and, when asked, openbox managing its windows as a player's desktop does
// (Failure says so when it cannot run). While it runs, DISPLAY names it, SDL_VIDEODRIVER is "x11"
// and SDL takes a click that comes with a focus change; all are restored when it stops.
class XvfbServer {
public:
    explicit XvfbServer(const std::string& screen = "1024x768", bool windowManager = false);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Running() const { return pid_ > 0; }
    // Running, with the window manager when one was asked for.
    bool Ready() const;
    const std::string& Display() const { return display_; }
    const std::string& Failure() const { return failure_; }

private:
    pid_t pid_ = -1, manager_ = -1;
    std::string display_;
    std::string failure_;
    std::string oldDisplay_, oldDriver_;
    bool hadDisplay_ = false, hadDriver_ = false;
};

// Acts on the top-level windows mapped after it was made, one script of actions per window, in
// the order they appear. No window manager runs, so the driver gives each window the keyboard
// focus itself. Windows are told apart by their map events, never by id or name: a dialog made
// again in a loop may get its old id back, and SDL's message box names itself with a
// UTF8_STRING WM_NAME and no WM_CLASS, which generic search tools do not match.
class XDriver {
public:
    explicit XDriver(const std::string& display);
    ~XDriver();  // waits for the scripts to end
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;

    // Script building, before Start: actions for the current window.
    XDriver& Type(const std::string& text);  // printable ASCII
    XDriver& Key(const char* keysym);        // an X keysym name: "Return", "Escape", "Tab", ...
    XDriver& Click(int x, int y);            // window coordinates; negative ones count from the far edge
    XDriver& Close();                        // the window manager's close request (WM_DELETE_WINDOW)
    XDriver& Next();                         // later actions go to the next window mapped

    void Start();
    // Blocks until every script ran or failed; the titles of the windows acted on, in order.
    std::vector<std::string> Finish();
    // Empty when every window came and every action was sent.
    const std::string& Failure() const { return failure_; }

private:
    struct Action {
        enum Kind { kType, kKey, kClick, kClose } kind;
        std::string text;
        int x = 0, y = 0;
    };
    void Run();

    void* display_ = nullptr;  // Display*
    std::vector<std::vector<Action>> scripts_{1};
    std::vector<std::string> titles_;
    std::string failure_;
    std::thread thread_;
};

// Runs `show`, which opens dialogs, while a driver scripted by `script` answers them; the titles of
// the windows answered. *failure says what went wrong, or is empty; when the driver cannot start,
// nothing is shown (nobody would answer).
std::vector<std::string> XDriver_Answer(const std::string& display, const std::function<void(XDriver&)>& script,
                                        const std::function<void()>& show, std::string* failure);

// A top-level window's place as the window manager shows it: the client rectangle on the root
// grown by the frame the manager published (_NET_FRAME_EXTENTS; known is false while it has
// published none), and the client's own size.
struct XFrame {
    bool known = false;
    int x = 0, y = 0, width = 0, height = 0;  // the whole decorated window
    int clientWidth = 0, clientHeight = 0;
    bool Inside(int screenWidth, int screenHeight) const {
        return known && x >= 0 && y >= 0 && x + width <= screenWidth && y + height <= screenHeight;
    }
    std::string Text() const {
        return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
    }
};
// display: a Display*; window: the client window (the one that carries the title).
XFrame XDisplay_Frame(void* display, unsigned long window);
// The window's title as UTF-8 (_NET_WM_NAME, else WM_NAME).
std::string XDisplay_Title(void* display, unsigned long window);
// The viewable window with this title anywhere under the root (a window manager reparents), or 0.
unsigned long XDisplay_FindViewable(void* display, const std::string& title);
