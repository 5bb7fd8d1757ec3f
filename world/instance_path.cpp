// world/instance_path.cpp: starting, following and leaving a path: the end actions and the placement relative to the path's origin.
#include "world/instance_path.h"

#include <cmath>

#include "core/argument_fetch.h"
#include "resources/path.h"
#include "resources/path_table.h"
#include "world/instance.h"

namespace {

constexpr int32_t kEndStop = 0, kEndRestart = 1, kEndContinue = 2, kEndReverse = 3;
constexpr double kPi = double(3.1415927f);

// Null for a path that does not exist or has no length: such a path cannot be followed.
const CPath* FollowablePath(int32_t index) {
    const CPath* path = index < 0 ? nullptr : Path_Get(index);
    return path && path->GetLength() > 0.0f ? path : nullptr;
}

// A path offset turned by the orientation and scaled, as the instance's placement uses it.
void Turn(const CInstance& i, double dx, double dy, double* outX, double* outY) {
    const double o = i.path_orientation * kPi / 180.0;
    const double c = std::cos(o), s = std::sin(o);
    *outX = (s * dy + c * dx) * i.path_scale;
    *outY = (c * dy - s * dx) * i.path_scale;
}

}  // namespace

void CInstance::StartPath(int32_t path, float speed, float scale, float orientation, bool relative,
                          int32_t endAction) {
    path_index = path;
    if (path < 0) return;
    const CPath* p = FollowablePath(path);
    if (!p) {
        path_index = -1;
        return;
    }
    path_speed = speed;
    const float start = speed >= 0.0f ? 0.0f : 1.0f;
    path_position = path_positionprevious = start;
    path_scale = scale;
    if (scale < 0.0f) {
        path_index = -1;
        return;
    }
    path_orientation = orientation;
    path_endaction = endAction;
    if (relative) {
        pathOriginX = x;
        pathOriginY = y;
    } else {
        const PathPoint at = p->GetPosition(start);
        SetPosition(at.x, at.y);
        const PathPoint origin = p->GetPosition(0.0f);
        pathOriginX = origin.x;
        pathOriginY = origin.y;
    }
}

bool CInstance::AdvancePath() {
    const CPath* p = FollowablePath(path_index);
    if (!p) return false;
    const float factor = p->GetSpeed(path_position);
    path_position = float(path_position + path_speed * (factor / (path_scale * 100.0)) / p->GetLength());

    bool ended = false;
    if (path_position >= 1.0f || path_position <= 0.0f) {
        ended = path_speed != 0.0f;
        switch (path_endaction) {
            case kEndStop:
                if (path_speed < 0.0f) {
                    path_position = 0.0f;
                    path_index = -1;
                } else if (path_speed > 0.0f) {
                    path_position = 1.0f;
                    path_index = -1;
                }
                break;
            case kEndRestart: path_position += path_position < 0.0f ? 1.0f : -1.0f; break;
            case kEndContinue: {
                double dx, dy;
                Turn(*this, double(p->GetX(1.0f)) - p->GetX(0.0f), double(p->GetY(1.0f)) - p->GetY(0.0f), &dx, &dy);
                const double sign = path_position < 0.0f ? -1.0 : 1.0;
                path_position -= float(sign);
                pathOriginX = float(pathOriginX + sign * dx);
                pathOriginY = float(pathOriginY + sign * dy);
                break;
            }
            case kEndReverse:
                if (path_position < 0.0f) {
                    path_position = -path_position;
                    path_speed = std::fabs(path_speed);
                } else {
                    path_position = 2.0f - path_position;
                    path_speed = -std::fabs(path_speed);
                }
                break;
            default:
                path_position = 1.0f;
                path_index = -1;
                break;
        }
    }

    const PathPoint at = p->GetPosition(path_position);
    const PathPoint first = p->GetPosition(0.0f);
    double dx, dy;
    Turn(*this, double(at.x) - first.x, double(at.y) - first.y, &dx, &dy);
    const float nx = float(pathOriginX + dx), ny = float(pathOriginY + dy);
    // The step's motion becomes hspeed and vspeed for a moment, so that direction follows the path.
    if (nx - x != hspeed) {
        hspeed = nx - x;
        UpdateSpeedDirection();
    }
    if (ny - y != vspeed) {
        vspeed = ny - y;
        UpdateSpeedDirection();
    }
    if (speed != 0.0f) {
        speed = 0.0f;
        UpdateHVSpeed();
    }
    SetPosition(nx, ny);
    return ended;
}

bool Instance_AdvancePath(CInstance* instance) { return instance && instance->AdvancePath(); }

void F_PathStart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    (void)result, (void)other;
    if (!self || argc < 4) return;
    self->StartPath(Argument_GetInt32(args, 0), Argument_GetFloat(args, 1), 1.0f, 0.0f, !Argument_GetBool(args, 3),
                    Argument_GetInt32(args, 2));
}

void F_PathEnd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    (void)result, (void)other, (void)argc, (void)args;
    if (self) self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}
