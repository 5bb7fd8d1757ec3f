// tests/host/x_display.cpp: the private Xvfb server and the XTest driver of mapped windows.
#include "tests/host/x_display.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tests/fixtures/tied_child.h"

namespace {

constexpr int kStartSeconds = 20;   // a loaded machine starts Xvfb slowly
constexpr int kWindowSeconds = 30;  // how long a script waits for its window

// A window may be gone by the time the driver acts on it; errors on the driver's own connection are
// not fatal. SDL wakes its event wait with a message sent on a second connection of its own, and on
// a loaded server that message can be handled after the window it names was destroyed: that
// BadWindow is not fatal either. Any other error goes to the handler that was there before.
Display* DriverDisplay = nullptr;
XErrorHandler PreviousHandler = nullptr;

int OnXError(Display* d, XErrorEvent* e) {
    if (d == DriverDisplay || !PreviousHandler) return 0;
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    return PreviousHandler(d, e);
}

void Restore(const char* name, bool had, const std::string& old) {
    if (had) setenv(name, old.c_str(), 1);
    else unsetenv(name);
}

// The window's title as UTF-8: _NET_WM_NAME, else WM_NAME, without SDL's trailing zero byte.
std::string Title(Display* d, Window w) {
    const Atom names[] = {XInternAtom(d, "_NET_WM_NAME", False), XA_WM_NAME};
    for (Atom name : names) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
                Success ||
            !data) {
            continue;
        }
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        while (!title.empty() && title.back() == '\0') title.pop_back();
        return title;
    }
    return "";
}

// Waits for the next top-level window to be mapped; None after the deadline.
Window NextMapped(Display* d, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && e.xmap.event == DefaultRootWindow(d) && !e.xmap.override_redirect)
                return e.xmap.window;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return None;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, int(left.count()));
    }
}

// Gives the window the keyboard; false when the server did not (the window is gone or unviewable).
// The query is a round trip, so the focus is in place before any key the driver sends next.
bool Focus(Display* d, Window w) {
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    return focus == w;
}

void PressKey(Display* d, KeyCode code) {
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
}

void TypeCharacter(Display* d, char c) {
    const KeySym sym = KeySym(static_cast<unsigned char>(c));  // Latin-1 keysyms are their codes
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0) return;
    const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    if (shifted) XTestFakeKeyEvent(d, shift, True, CurrentTime);
    PressKey(d, code);
    if (shifted) XTestFakeKeyEvent(d, shift, False, CurrentTime);
}

void Click(Display* d, Window w, int x, int y) {
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    if (x < 0) x += a.width;
    if (y < 0) y += a.height;
    int rootX = 0, rootY = 0;
    Window child = None;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
}

void RequestClose(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
}

}  // namespace

namespace {

// Whether a window manager announced itself on the display's root window.
bool ManagerRunning(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0,
                                          1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                       data && count == 1;
    if (data) XFree(data);
    XCloseDisplay(d);
    return found;
}

}  // namespace

XvfbServer::XvfbServer(const std::string& screen, bool windowManager) {
    int fds[2];
    if (pipe(fds) != 0) {
        failure_ = "no pipe";
        return;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // the server gets only the end it writes to
    // -noreset: a server resets when its last client leaves, and a test's next connection made
    // during that reset is refused. The server ends with this process, even one that crashed or
    // was killed; SIGTERM lets it remove its lock file.
    TiedChildIo io;
    io.deathSignal = SIGTERM;
    const pid_t pid = TiedChild_Spawn(
        "Xvfb", {"-displayfd", std::to_string(fds[1]), "-screen", "0", screen + "x24", "-nolisten", "tcp", "-noreset"}, io);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        failure_ = "Xvfb is not installed";
        return;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0 || read(fds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        failure_ = "Xvfb did not start";
        return;
    }
    pid_ = pid;
    display_ = ":" + number;
    const char* oldDisplay = std::getenv("DISPLAY");
    const char* oldDriver = std::getenv("SDL_VIDEODRIVER");
    hadDisplay_ = oldDisplay != nullptr;
    hadDriver_ = oldDriver != nullptr;
    if (oldDisplay) oldDisplay_ = oldDisplay;
    if (oldDriver) oldDriver_ = oldDriver;
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // SDL drops a click that comes within 10 ms of a focus change (of its own clock, so a loaded
    // machine can bunch the two); the driver's clicks are meant, as a player's click on a dialog is.
    setenv("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1", 1);
    if (!windowManager) return;
    TiedChildIo managerIo;
    managerIo.deathSignal = SIGTERM;
    manager_ = TiedChild_Spawn("openbox", {}, managerIo);
    if (manager_ < 0) {
        failure_ = "openbox is not installed";
        return;
    }
    // Windows mapped before the manager runs would not be managed: wait for its announcement.
    const auto managerDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    while (!ManagerRunning(display_)) {
        if (std::chrono::steady_clock::now() > managerDeadline || waitpid(manager_, nullptr, WNOHANG) == manager_) {
            failure_ = "openbox did not start";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool XvfbServer::Ready() const { return pid_ > 0 && failure_.empty(); }

XvfbServer::~XvfbServer() {
    if (pid_ <= 0) return;
    Restore("DISPLAY", hadDisplay_, oldDisplay_);
    Restore("SDL_VIDEODRIVER", hadDriver_, oldDriver_);
    unsetenv("SDL_MOUSE_FOCUS_CLICKTHROUGH");
    if (manager_ > 0) {
        kill(manager_, SIGTERM);
        waitpid(manager_, nullptr, 0);
    }
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

XDriver::XDriver(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) {
        failure_ = "cannot open " + display;
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        XCloseDisplay(d);
        failure_ = "the server has no XTest";
        return;
    }
    DriverDisplay = d;
    PreviousHandler = XSetErrorHandler(OnXError);
    // Watching starts now, so no window mapped after this returns is missed.
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    display_ = d;
}

XDriver::~XDriver() { Finish(); }

XDriver& XDriver::Type(const std::string& text) {
    scripts_.back().push_back({Action::kType, text});
    return *this;
}

XDriver& XDriver::Key(const char* keysym) {
    scripts_.back().push_back({Action::kKey, keysym});
    return *this;
}

XDriver& XDriver::Click(int x, int y) {
    scripts_.back().push_back({Action::kClick, "", x, y});
    return *this;
}

XDriver& XDriver::Close() {
    scripts_.back().push_back({Action::kClose, ""});
    return *this;
}

XDriver& XDriver::Next() {
    scripts_.emplace_back();
    return *this;
}

void XDriver::Start() {
    if (display_) thread_ = std::thread([this] { Run(); });
}

std::vector<std::string> XDriver::Finish() {
    if (thread_.joinable()) thread_.join();
    if (display_) {
        XCloseDisplay(static_cast<Display*>(display_));
        XSetErrorHandler(PreviousHandler);
        DriverDisplay = nullptr;
        display_ = nullptr;
    }
    return titles_;
}

void XDriver::Run() {
    auto* d = static_cast<Display*>(display_);
    for (const std::vector<Action>& script : scripts_) {
        const Window w = NextMapped(d, std::chrono::steady_clock::now() + std::chrono::seconds(kWindowSeconds));
        if (w == None) {
            failure_ = "window " + std::to_string(titles_.size() + 1) + " never appeared";
            return;
        }
        titles_.push_back(Title(d, w));
        // Without a window manager nobody else hands out the keyboard.
        if (!Focus(d, w)) {
            failure_ = "window " + std::to_string(titles_.size()) + " did not take the keyboard";
            RequestClose(d, w);  // so that the program waiting on it goes on to fail the test
            XSync(d, False);
            return;
        }
        for (const Action& a : script) {
            switch (a.kind) {
                case Action::kType:
                    for (char c : a.text) TypeCharacter(d, c);
                    break;
                case Action::kKey: {
                    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(a.text.c_str()));
                    if (code == 0) failure_ = "no key " + a.text;
                    else PressKey(d, code);
                    break;
                }
                case Action::kClick: ::Click(d, w, a.x, a.y); break;
                case Action::kClose: RequestClose(d, w); break;
            }
            XSync(d, False);
        }
    }
}

std::vector<std::string> XDriver_Answer(const std::string& display, const std::function<void(XDriver&)>& script,
                                        const std::function<void()>& show, std::string* failure) {
    XDriver driver(display);
    *failure = driver.Failure();
    if (!failure->empty()) return {};
    script(driver);
    driver.Start();
    show();
    std::vector<std::string> titles = driver.Finish();
    *failure = driver.Failure();
    return titles;
}

XFrame XDisplay_Frame(void* display, unsigned long window) {
    auto* d = static_cast<Display*>(display);
    XFrame f;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a)) return f;
    Window child = None;
    int x = 0, y = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 4) {
        const long* e = reinterpret_cast<const long*>(data);  // left, right, top, bottom
        f.known = true;
        f.x = x - int(e[0]);
        f.y = y - int(e[2]);
        f.width = a.width + int(e[0] + e[1]);
        f.height = a.height + int(e[2] + e[3]);
    }
    if (data) XFree(data);
    f.clientWidth = a.width;
    f.clientHeight = a.height;
    return f;
}

std::string XDisplay_Title(void* display, unsigned long window) { return Title(static_cast<Display*>(display), window); }

unsigned long XDisplay_FindViewable(void* display, const std::string& title) {
    auto* d = static_cast<Display*>(display);
    std::vector<Window> pending{DefaultRootWindow(d)};
    while (!pending.empty()) {
        const Window parent = pending.back();
        pending.pop_back();
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, parent, &root, &up, &children, &count)) continue;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (Title(d, children[i]) == title && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) {
                const Window found = children[i];
                XFree(children);
                return found;
            }
            pending.push_back(children[i]);
        }
        if (children) XFree(children);
    }
    return 0;
}
