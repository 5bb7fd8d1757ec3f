// runner/window_mapping.cpp: window to room and back through the view ports, and the room position of the pointer devices.
#include "runner/window_mapping.h"

#include <cmath>

#include "core/frame_hooks.h"
#include "core/value_convert.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/surface.h"
#include "room/camera.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "room/views.h"
#include "runner/input/io_state.h"
#include "runner/main_window.h"

namespace {

constexpr double kPi = 3.1415927;
constexpr double kViewAngleEpsilon = 0.0001;   // below it a view maps without turning
constexpr double kWindowAngleEpsilon = 0.01;

int32_t Trunc(double v) { return Real_TruncToInt32(v); }
int32_t Round(double v) { return Real_TruncToInt32(std::nearbyint(v)); }

// Where the application surface lies in the window, and the sizes the port arithmetic needs.
struct Frame {
    int32_t ax, ay;   // the application rectangle's top-left corner
    double W, H;      // the window's drawing area
    double sw, sh;    // the application surface
    float kx, ky;     // port scale factors
};

Frame CurrentFrame() {
    Frame f;
    int32_t right = 0, bottom = 0;
    Window_GetApplicationRect(&f.ax, &f.ay, &right, &bottom);
    f.W = GraphicsDevice.backBufferWidth;
    f.H = GraphicsDevice.backBufferHeight;
    // Without the application surface the room is drawn straight to the back buffer.
    const bool surface = Window_State.surfaceInUse && ApplicationSurface.width > 0 && ApplicationSurface.height > 0;
    f.sw = surface ? ApplicationSurface.width : f.W;
    f.sh = surface ? ApplicationSurface.height : f.H;
    Views_GetPortScale(&f.kx, &f.ky);
    return f;
}

const WindowViewPort* UsablePort(int32_t index) {
    if (index < 0 || index >= kWindowViewPortCount) return nullptr;
    const WindowViewPort& p = Window_State.viewPorts[index];
    if (!p.used || p.portWidth == 0 || p.portHeight == 0) return nullptr;
    return &p;
}

// The window point in view-port units, before the port's own offset.
void ToPortUnits(const Frame& f, int32_t x, int32_t y, int32_t* u, int32_t* v) {
    *u = Trunc(f.sw / (f.W - 2.0 * f.ax) / f.kx * (double(x) - f.ax));
    *v = Trunc(f.sh / (f.H - 2.0 * f.ay) / f.ky * (double(y) - f.ay));
}

bool MapThrough(const Frame& f, const WindowViewPort& p, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY) {
    int32_t u = 0, v = 0;
    ToPortUnits(f, x, y, &u, &v);
    const double px = double(u) - Trunc(p.portX), py = double(v) - Trunc(p.portY);
    if (LayerMode) {
        CCamera* camera = CameraManager.GetCamera(p.cameraId);
        if (!camera) {
            *roomX = Trunc(px);
            *roomY = Trunc(py);
            return true;
        }
        const double nx = px / p.portWidth * 2.0 - 1.0, ny = py / p.portHeight * 2.0 - 1.0;
        float m[16];
        camera->GetInvViewProjMat(m);
        *roomX = Trunc(m[0] * nx + m[4] * ny + m[12]);
        *roomY = Trunc(m[1] * nx + m[5] * ny + m[13]);
        return true;
    }
    const double dx = px * p.worldWidth / p.portWidth, dy = py * p.worldHeight / p.portHeight;
    if (std::fabs(p.angle) < kViewAngleEpsilon) {
        *roomX = Round(p.worldX + dx);
        *roomY = Round(p.worldY + dy);
        return true;
    }
    const double a = -p.angle * kPi / 180.0;
    const double ex = dx - p.worldWidth / 2.0, ey = dy - p.worldHeight / 2.0;
    *roomX = Round(p.worldX + p.worldWidth / 2.0 + std::cos(a) * ex + std::sin(a) * ey);
    *roomY = Round(p.worldY + p.worldHeight / 2.0 - std::sin(a) * ex + std::cos(a) * ey);
    return true;
}

// Entry i belongs to view i of the room (only views 0..7 exist) when that view is visible and
// draws to the window rather than to a surface.
bool DrawsToWindow(const CRoom& room, int32_t index) {
    if (index >= kRoomViewCount || !Window_State.viewPorts[index].used) return false;
    const RoomView& view = room.views[index];
    return view.visible && view.surfaceId == -1;
}

// Does the mapped entry hold the point: its port in layer mode, its world rectangle otherwise.
bool Holds(const Frame& f, const WindowViewPort& p, int32_t x, int32_t y, int32_t roomX, int32_t roomY) {
    if (LayerMode) {
        int32_t u = 0, v = 0;
        ToPortUnits(f, x, y, &u, &v);
        return u >= p.portX && u < p.portX + p.portWidth && v >= p.portY && v < p.portY + p.portHeight;
    }
    return roomX >= p.worldX && roomX < p.worldX + p.worldWidth && roomY >= p.worldY &&
           roomY < p.worldY + p.worldHeight;
}

struct Search {
    int32_t found = -1;          // the entry that holds the point
    int32_t lastTried = -1;      // the last entry mapped
    int32_t roomX = 0, roomY = 0;  // the point through `found`, else through `lastTried`
};

// Entries 31 down to 0, so that the higher-numbered of two overlapping views wins.
Search FindEntry(const CRoom& room, int32_t x, int32_t y) {
    Search s;
    const Frame f = CurrentFrame();
    for (int32_t i = kWindowViewPortCount - 1; i >= 0; --i) {
        if (!DrawsToWindow(room, i)) continue;
        const WindowViewPort& p = Window_State.viewPorts[i];
        int32_t rx = 0, ry = 0;
        if (!UsablePort(i) || !MapThrough(f, p, x, y, &rx, &ry)) continue;
        s.lastTried = i;
        s.roomX = rx;
        s.roomY = ry;
        if (Holds(f, p, x, y, rx, ry)) {
            s.found = i;
            break;
        }
    }
    return s;
}

}  // namespace

bool Window_ViewToRoom(int32_t index, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY) {
    const WindowViewPort* p = UsablePort(index);
    return p && MapThrough(CurrentFrame(), *p, x, y, roomX, roomY);
}

void Window_RoomToWindow(int32_t index, float roomX, float roomY, int32_t* x, int32_t* y) {
    *x = Round(roomX);
    *y = Round(roomY);
    if (index < 0 || index >= kWindowViewPortCount) return;
    const WindowViewPort& p = Window_State.viewPorts[index];
    if (!p.used || p.worldWidth == 0 || p.worldHeight == 0) return;
    if (LayerMode) {
        CCamera* camera = CameraManager.GetCamera(p.cameraId);
        if (!camera) return;
        float m[16];
        camera->GetViewProjMat(m);
        const double w = roomX * m[3] + roomY * m[7] + m[15];
        const double X = (roomX * m[0] + roomY * m[4] + m[12]) / w;
        const double Y = (roomX * m[1] + roomY * m[5] + m[13]) / w;
        *x = Trunc((X * 0.5 + 0.5) * p.portWidth + p.portX);
        *y = Trunc((Y * 0.5 + 0.5) * p.portHeight + p.portY);
        return;
    }
    const double cx = (roomX - p.worldX) * p.portWidth / p.worldWidth;
    const double cy = (roomY - p.worldY) * p.portHeight / p.worldHeight;
    if (std::fabs(p.angle) < kWindowAngleEpsilon) {
        *x = Round(p.portX + cx);
        *y = Round(p.portY + cy);
        return;
    }
    const double a = p.angle * kPi / 180.0;
    const double ex = cx - p.portWidth / 2.0, ey = cy - p.portHeight / 2.0;
    *x = Round(p.portX + p.portWidth / 2.0 + std::cos(a) * ex + std::sin(a) * ey);
    *y = Round(p.portY + p.portHeight / 2.0 - std::sin(a) * ex + std::cos(a) * ey);
}

int32_t Window_FindViewAt(int32_t x, int32_t y) {
    return CurrentRoom ? FindEntry(*CurrentRoom, x, y).found : -1;
}

void Window_PointToRoom(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY) {
    if (CurrentRoom) {
        const Search s = FindEntry(*CurrentRoom, x, y);
        if (s.lastTried >= 0) {
            *roomX = s.roomX;
            *roomY = s.roomY;
            return;
        }
    }
    const Frame f = CurrentFrame();
    const double scaleX = CurrentRoom ? CurrentRoom->width / (f.W - 2.0 * f.ax) : 1.0;
    const double scaleY = CurrentRoom ? CurrentRoom->height / (f.H - 2.0 * f.ay) : 1.0;
    *roomX = Trunc((double(x) - f.ax) * scaleX);
    *roomY = Trunc((double(y) - f.ay) * scaleY);
}

void Device_GetRoomPosition(int32_t* x, int32_t* y, int32_t device) {
    *x = *y = 0;
    if (device < 0 || device >= kIoDeviceCount) return;
    const int32_t wx = IO_FrameState.deviceX[device], wy = IO_FrameState.deviceY[device];
    if (!CurrentRoom) {
        *x = wx;
        *y = wy;
        return;
    }
    Window_PointToRoom(wx, wy, x, y);
}

int32_t Device_GetRoomX(int32_t device) {
    int32_t x = 0, y = 0;
    Device_GetRoomPosition(&x, &y, device);
    return x;
}

int32_t Device_GetRoomY(int32_t device) {
    int32_t x = 0, y = 0;
    Device_GetRoomPosition(&x, &y, device);
    return y;
}
