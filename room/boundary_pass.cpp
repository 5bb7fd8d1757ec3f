// room/boundary_pass.cpp: the boundary pass: Outside Room, Intersect Boundary, and Outside View and Boundary View of each visible view.
#include <cmath>
#include <utility>

#include "core/frame_hooks.h"
#include "graphics/gr_d3d_pending.h"
#include "resources/sprites/sprite_table.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/event_pass_visit.h"
#include "world/event_passes.h"

namespace {

// A legacy view turned by less than this counts as unrotated.
constexpr double kUnrotatedAngle = 0.0001;
// Degrees to radians with pi as a float, as every angle of the world is converted.
constexpr double kRadiansPerDegree = double(3.1415927f) / 180.0;

// What a view covers in the room: integer bounds and, for a rotated view, its four corners in
// clockwise order on the screen (y down), starting at the top left.
struct ViewArea {
    bool visible;
    bool rotated;
    int32_t left, top, right, bottom;
    double corner[4][2];
};

void SetCornersFromBounds(ViewArea& a) {
    const double xs[4] = {double(a.left), double(a.right), double(a.right), double(a.left)};
    const double ys[4] = {double(a.top), double(a.top), double(a.bottom), double(a.bottom)};
    for (int c = 0; c < 4; ++c) {
        a.corner[c][0] = xs[c];
        a.corner[c][1] = ys[c];
    }
}

// A turned area: its bounds are the truncated extremes of its corners.
void SetBoundsFromCorners(ViewArea& a) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const double* p : a.corner) {
        minX = std::fmin(minX, p[0]);
        minY = std::fmin(minY, p[1]);
        maxX = std::fmax(maxX, p[0]);
        maxY = std::fmax(maxY, p[1]);
    }
    a.rotated = true;
    a.left = int32_t(minX);
    a.top = int32_t(minY);
    a.right = int32_t(maxX);
    a.bottom = int32_t(maxY);
}

ViewArea LegacyViewArea(const RoomView& view) {
    ViewArea a{};
    a.visible = true;
    const double x = view.x, y = view.y, w = view.width, h = view.height;
    if (view.angle <= kUnrotatedAngle) {
        a.left = int32_t(std::lrint(x));
        a.top = int32_t(std::lrint(y));
        a.right = int32_t(std::lrint(x + w));
        a.bottom = int32_t(std::lrint(y + h));
        SetCornersFromBounds(a);
        return a;
    }
    // The view shows the room turned by its angle (counter-clockwise on the screen), so the area
    // it covers is its rectangle turned the other way: clockwise on the screen, y down.
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    const double r = double(view.angle) * kRadiansPerDegree;
    const double c = std::cos(r), s = std::sin(r);
    const double local[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int k = 0; k < 4; ++k) {
        const double dx = local[k][0] - cx, dy = local[k][1] - cy;
        a.corner[k][0] = cx + dx * c - dy * s;
        a.corner[k][1] = cy + dx * s + dy * c;
    }
    SetBoundsFromCorners(a);
    return a;
}

// The room points under the clip corners of the view's camera; a view without a camera covers
// 0, 0, 0, 0. The area counts as turned whatever the camera's angle.
ViewArea CameraViewArea(const RoomView& view) {
    ViewArea a{};
    a.visible = true;
    CCamera* camera = CameraManager.GetCamera(view.cameraId);
    if (!camera) {
        SetCornersFromBounds(a);
        return a;
    }
    if (camera->NeedsRebuild())
        camera->Rebuild(camera->viewX + camera->viewWidth * 0.5f, camera->viewY + camera->viewHeight * 0.5f);
    float m[16];
    camera->GetInvViewProjMat(m);
    constexpr double kClipCorners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int k = 0; k < 4; ++k) {
        const double cx = kClipCorners[k][0], cy = kClipCorners[k][1];
        double px = cx * m[0] + cy * m[4] + m[12], py = cx * m[1] + cy * m[5] + m[13];
        const double w = cx * m[3] + cy * m[7] + m[15];
        if (w != 0.0 && w != 1.0) {
            px /= w;
            py /= w;
        }
        a.corner[k][0] = px;
        a.corner[k][1] = py;
    }
    SetBoundsFromCorners(a);
    // A camera's clip y points up the room, so these corners run the other way round from the
    // legacy ones; the inside tests take them clockwise on the screen.
    double area = 0.0;
    for (int k = 0; k < 4; ++k)
        area += a.corner[k][0] * a.corner[(k + 1) % 4][1] - a.corner[(k + 1) % 4][0] * a.corner[k][1];
    if (area < 0.0) std::swap(a.corner[1], a.corner[3]);
    return a;
}

ViewArea ViewAreaOf(const RoomView& view) {
    if (!view.visible) return ViewArea{};
    return LayerMode ? CameraViewArea(view) : LegacyViewArea(view);
}

// Above 0 on the inside of edge e (corner e to corner e + 1), 0 on it, below 0 outside.
double EdgeSide(const ViewArea& a, int e, double px, double py) {
    const double* p0 = a.corner[e];
    const double* p1 = a.corner[(e + 1) % 4];
    return (p1[0] - p0[0]) * (py - p0[1]) - (p1[1] - p0[1]) * (px - p0[0]);
}

bool PointInQuad(const ViewArea& a, double px, double py) {
    for (int e = 0; e < 4; ++e) {
        if (EdgeSide(a, e, px, py) < 0.0) return false;
    }
    return true;
}

struct Box {
    double x[4], y[4];  // corners of the instance's box
};

Box BoxOf(const CInstance* i) {
    return Box{{double(i->bbox_left), double(i->bbox_right), double(i->bbox_right), double(i->bbox_left)},
               {double(i->bbox_top), double(i->bbox_top), double(i->bbox_bottom), double(i->bbox_bottom)}};
}

// Every corner of the box lies outside one edge of the view's quadrilateral.
bool BoxOutsideOneEdge(const ViewArea& a, const Box& b) {
    for (int e = 0; e < 4; ++e) {
        bool allOutside = true;
        for (int k = 0; k < 4 && allOutside; ++k) allOutside = EdgeSide(a, e, b.x[k], b.y[k]) < 0.0;
        if (allOutside) return true;
    }
    return false;
}

bool BoxInsideQuad(const ViewArea& a, const Box& b) {
    for (int k = 0; k < 4; ++k) {
        if (!PointInQuad(a, b.x[k], b.y[k])) return false;
    }
    return true;
}

bool BoxBeyondBounds(const ViewArea& a, const CInstance* i) {
    return i->bbox_right < a.left || i->bbox_left > a.right || i->bbox_bottom < a.top || i->bbox_top > a.bottom;
}

// An instance has a shape when its sprite or mask names a sprite; its box is brought up to date.
bool HasShape(CInstance* instance) {
    if (!Sprite_Exists(instance->sprite_index) && !Sprite_Exists(instance->mask_index)) return false;
    if (instance->bboxDirty) instance->Compute_BoundingBox(true);
    return true;
}

bool OutsideRoom(CInstance* i, int32_t w, int32_t h) {
    if (!HasShape(i)) return i->x < 0.0f || i->x > float(w) || i->y < 0.0f || i->y > float(h);
    return i->bbox_right < 0 || i->bbox_left > w || i->bbox_bottom < 0 || i->bbox_top > h;
}

bool IntersectsBoundary(CInstance* i, int32_t w, int32_t h) {
    if (!HasShape(i)) return i->x < 0.0f || i->x > float(w) || i->y < 0.0f || i->y > float(h);
    return i->bbox_left < 0 || i->bbox_right > w || i->bbox_top < 0 || i->bbox_bottom > h;
}

bool OutsideView(const ViewArea& a, CInstance* i) {
    if (!HasShape(i)) {
        const double x = i->x, y = i->y;
        if (a.left > x || x > a.right || a.top > y || y > a.bottom) return true;
        return a.rotated && !PointInQuad(a, x, y);
    }
    if (BoxBeyondBounds(a, i)) return true;
    return a.rotated && BoxOutsideOneEdge(a, BoxOf(i));
}

bool OnViewBoundary(const ViewArea& a, CInstance* i) {
    if (!HasShape(i) || BoxBeyondBounds(a, i)) return false;
    if (!a.rotated) {
        return i->bbox_right >= a.right || i->bbox_left <= a.left || i->bbox_bottom >= a.bottom || i->bbox_top <= a.top;
    }
    const Box b = BoxOf(i);
    return !BoxOutsideOneEdge(a, b) && !BoxInsideQuad(a, b);
}

}  // namespace

void Boundary_Perform() {
    ProfileMark mark(kMarkHandleOther);
    const CRoom* room = CurrentRoom;
    if (!room) return;
    const int32_t w = room->width, h = room->height;

    EventPass_ForEach(kEventOther, kOtherOutsideRoom, EventPass_TakeStamp(), [w, h](CInstance* i) {
        const bool outside = OutsideRoom(i, w, h);
        if (outside && !i->wasOutsideRoom) Event_Perform(i, i, kEventOther, kOtherOutsideRoom);
        i->wasOutsideRoom = outside;
    });
    EventPass_ForEach(kEventOther, kOtherIntersectBoundary, EventPass_TakeStamp(), [w, h](CInstance* i) {
        if (IntersectsBoundary(i, w, h)) Event_Perform(i, i, kEventOther, kOtherIntersectBoundary);
    });

    if (!room->viewsEnabled) return;
    ViewArea areas[kRoomViewCount];
    for (int v = 0; v < kRoomViewCount; ++v) areas[v] = ViewAreaOf(room->views[v]);

    const uint64_t outsideStamp = EventPass_TakeStamp();
    for (int v = 0; v < kRoomViewCount; ++v) {
        if (!areas[v].visible) continue;
        const ViewArea& a = areas[v];
        EventPass_ForEach(kEventOther, kOtherOutsideView + v, outsideStamp, [&a, v](CInstance* i) {
            if (OutsideView(a, i)) Event_Perform(i, i, kEventOther, kOtherOutsideView + v);
        });
    }
    const uint64_t boundaryStamp = EventPass_TakeStamp();
    for (int v = 0; v < kRoomViewCount; ++v) {
        if (!areas[v].visible) continue;
        const ViewArea& a = areas[v];
        EventPass_ForEach(kEventOther, kOtherBoundaryView + v, boundaryStamp, [&a, v](CInstance* i) {
            if (OnViewBoundary(a, i)) Event_Perform(i, i, kEventOther, kOtherBoundaryView + v);
        });
    }
}
