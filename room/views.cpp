// room/views.cpp: the legacy views follow their targets, and the visible views fill the window's
// view-port table and give the port scale factors.
#include "room/views.h"

#include <algorithm>
#include <cmath>

#include "core/game_header.h"
#include "core/int_clamp.h"
#include "graphics/gr_d3d.h"
#include "graphics/surface.h"
#include "graphics/window_state.h"
#include "room/camera.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "world/instance.h"

PortScale ViewPortScale;

namespace {

// One axis: the new corner for target position t, kept inside the room, moved at most `speed`.
float FollowAxis(float corner, float size, float border, float t, int32_t roomSize, int32_t speed) {
    float n;
    if (2.0f * border >= size) n = t - size / 2;
    else if (t - border < corner) n = t - border;
    else if (t + border > corner + size) n = t + border - size;
    else n = corner;
    n = std::max(n, 0.0f);
    // A view larger than the room ends at a negative position.
    if (n + size > float(roomSize)) n = float(roomSize) - size;
    if (speed >= 0) {
        if (corner - n > float(speed)) n = corner - float(speed);
        if (n - corner > float(speed)) n = corner + float(speed);
    }
    return n;
}

void Follow(RoomView& v, const CRoom& room) {
    CInstance* target = Camera_FindTarget(v.followObject);
    if (!target) return;
    if (target->bboxDirty) target->Compute_BoundingBox(true);
    const float ix = std::floor(target->x), iy = std::floor(target->y);
    v.x = FollowAxis(v.x, v.width, float(v.borderH), ix, room.width, v.speedH);
    v.y = FollowAxis(v.y, v.height, float(v.borderV), iy, room.height, v.speedV);
}

}  // namespace

void Views_Update() {
    CRoom* room = CurrentRoom;
    if (!room) return;
    if (!room->viewsEnabled) {
        for (int i = 0; i < kRoomViewCount; ++i) Window_ClearViewPort(i);
        return;
    }
    for (int i = 0; i < kRoomViewCount; ++i) {
        RoomView& v = room->views[i];
        if (!v.visible) continue;
        if (!LayerMode) {
            Follow(v, *room);
            continue;
        }
        // Its update script may read "view_current".
        ViewCurrent = i;
        if (CCamera* camera = CameraManager.GetCamera(v.cameraId)) camera->Update();
        ViewCurrent = 0;
    }

    float left = 999999, top = 999999, right = -999999, bottom = -999999;
    bool any = false;
    for (int i = 0; i < kRoomViewCount; ++i) {
        Window_ClearViewPort(i);
        const RoomView& v = room->views[i];
        if (!v.visible) continue;
        Window_SetViewPort(i, float(v.portX), float(v.portY), float(v.portWidth), float(v.portHeight), v.x, v.y,
                           v.width, v.height, v.angle, v.surfaceId, v.cameraId);
        left = std::min(left, float(v.portX));
        top = std::min(top, float(v.portY));
        right = std::max(right, float(v.portX + v.portWidth));
        bottom = std::max(bottom, float(v.portY + v.portHeight));
        any = true;
    }
    // Without a visible port of any size the ports map one to one.
    if (!any || right <= left || bottom <= top) return;
    ViewPortScale.x = float(ApplicationSurface.width) / (right - left);
    ViewPortScale.y = float(ApplicationSurface.height) / (bottom - top);
}

void Views_GetPortScale(float* x, float* y) {
    *x = ViewPortScale.x;
    *y = ViewPortScale.y;
}

void Window_FitToRoom() {
    const CRoom* room = CurrentRoom;
    if (!room) return;
    int32_t width = room->width, height = room->height;
    if (room->viewsEnabled) {
        width = height = 0;
        for (const RoomView& v : room->views) {
            if (!v.visible) continue;
            // A saved game's ports are outside input: their sums stay in range.
            width = std::max(width, Int32_ClampedSum(v.portX, v.portWidth));
            height = std::max(height, Int32_ClampedSum(v.portY, v.portHeight));
        }
        width = std::max(width, 8);
        height = std::max(height, 8);
    }
    // The display size is limited to the screen there, and left alone when it already fits.
    GR_SetDisplaySize(width, height);
}
