// world/instance_path.cpp: starting, following and leaving a path: the end actions and the placement relative to the path's origin.
#include "world/instance_path.h"

#include <cmath>

#include "core/argument_fetch.h"
#include "resources/path.h"
#include "resources/path_table.h"
#include "world/instance.h"

namespace {

// These values are stored as given in path_endaction. A value outside 0 to 3 is accepted there and
// ends the path through the default case of AdvancePath.
constexpr int32_t kEndStop = 0, kEndRestart = 1, kEndContinue = 2, kEndReverse = 3;
constexpr double kPi = double(3.1415927f);

// Null for a path that does not exist or has no length: such a path cannot be followed.
const CPath* FollowablePath(int32_t index) {
    // Negative indices stop here, so the -1 that stands for no path is not looked up.
    const CPath* path = index < 0 ? nullptr : Path_Get(index);
    // AdvancePath divides by this length, so zero must not get through.
    return path && path->GetLength() > 0.0f ? path : nullptr;
}

// A path offset turned by the orientation and scaled, as the instance's placement uses it.
void Turn(const InstanceSchedule& i, double dx, double dy, double* outX, double* outY) {
    const double o = i.path_orientation * kPi / 180.0;
    // At orientation 90 and scale 1, c is about 0 and s is 1, so the offset (10, 0) becomes (0,
    // -10).
    const double c = std::cos(o), s = std::sin(o);
    *outX = (s * dy + c * dx) * i.path_scale;
    *outY = (c * dy - s * dx) * i.path_scale;
}

}  // namespace

void CInstance::StartPath(int32_t path, float speed, float scale, float orientation, bool relative,
                          int32_t endAction) {
    // Ending no path leaves an instance without a schedule as it is.
    if (path == -1 && !schedule) return;
    InstanceSchedule& s = EditSchedule();
    s.path_index = path;
    if (path < 0) return;
    const CPath* p = FollowablePath(path);
    if (!p) {
        // The other schedule fields keep their earlier values; only the index says that no path is
        // followed.
        s.path_index = -1;
        return;
    }
    s.path_speed = speed;
    // A negative speed runs the path backwards, so it starts from the far end.
    const float start = speed >= 0.0f ? 0.0f : 1.0f;
    s.path_position = s.path_positionprevious = start;
    s.path_scale = scale;
    if (scale < 0.0f) {
        s.path_index = -1;
        return;
    }
    s.path_orientation = orientation;
    s.path_endaction = endAction;
    if (relative) {
        s.pathOriginX = x;
        s.pathOriginY = y;
    } else {
        // The instance jumps to the starting point, but the origin is point 0 even for a backward
        // run, because AdvancePath measures its offsets from point 0.
        const PathPoint at = p->GetPosition(start);
        SetPosition(at.x, at.y);
        const PathPoint origin = p->GetPosition(0.0f);
        s.pathOriginX = origin.x;
        s.pathOriginY = origin.y;
    }
}

bool CInstance::AdvancePath() {
    if (!schedule) return false;
    InstanceSchedule& s = *schedule;
    const CPath* p = FollowablePath(s.path_index);
    if (!p) return false;
    const float factor = p->GetSpeed(s.path_position);
    // A factor of 100 is normal speed: path_speed 4 on a path of length 200 at scale 1 adds 0.02 a
    // step. Scale 2 adds 0.01, which covers the same distance because Turn doubles the offset.
    s.path_position = float(s.path_position + s.path_speed * (factor / (s.path_scale * 100.0)) / p->GetLength());

    bool ended = false;
    if (s.path_position >= 1.0f || s.path_position <= 0.0f) {
        // An instance standing at an end with speed 0 does not report an end.
        ended = s.path_speed != 0.0f;
        switch (s.path_endaction) {
            case kEndStop:
                if (s.path_speed < 0.0f) {
                    s.path_position = 0.0f;
                    s.path_index = -1;
                } else if (s.path_speed > 0.0f) {
                    s.path_position = 1.0f;
                    s.path_index = -1;
                }
                break;
            // The overshoot is kept: 1.03 becomes 0.03, and -0.02 becomes 0.98.
            case kEndRestart: s.path_position += s.path_position < 0.0f ? 1.0f : -1.0f; break;
            case kEndContinue: {
                double dx, dy;
                // The origin moves by the turned and scaled span from first to last point, so the
                // next lap begins where this one finished. A span of (100, 0) at position 1.02
                // gives position 0.02 and an origin 100 further right.
                Turn(s, double(p->GetX(1.0f)) - p->GetX(0.0f), double(p->GetY(1.0f)) - p->GetY(0.0f), &dx, &dy);
                const double sign = s.path_position < 0.0f ? -1.0 : 1.0;
                s.path_position -= float(sign);
                s.pathOriginX = float(s.pathOriginX + sign * dx);
                s.pathOriginY = float(s.pathOriginY + sign * dy);
                break;
            }
            case kEndReverse:
                // The overshoot is reflected: 1.03 becomes 0.97 with a negative speed, -0.02
                // becomes 0.02 with a positive one.
                if (s.path_position < 0.0f) {
                    s.path_position = -s.path_position;
                    s.path_speed = std::fabs(s.path_speed);
                } else {
                    s.path_position = 2.0f - s.path_position;
                    s.path_speed = -std::fabs(s.path_speed);
                }
                break;
            default:
                s.path_position = 1.0f;
                s.path_index = -1;
                break;
        }
    }

    // The end action may have set path_index to -1, but p still points to the path, so the
    // instance is placed on its final point.
    const PathPoint at = p->GetPosition(s.path_position);
    const PathPoint first = p->GetPosition(0.0f);
    double dx, dy;
    Turn(s, double(at.x) - first.x, double(at.y) - first.y, &dx, &dy);
    const float nx = float(s.pathOriginX + dx), ny = float(s.pathOriginY + dy);
    // The step's motion becomes hspeed and vspeed for a moment, so that direction follows the path.
    if (nx - x != hspeed) {
        hspeed = nx - x;
        UpdateSpeedDirection();
    }
    if (ny - y != vspeed) {
        vspeed = ny - y;
        UpdateSpeedDirection();
    }
    // Clearing speed brings hspeed and vspeed back to 0 and leaves direction alone, so the path's
    // step does not stay behind as velocity.
    if (speed != 0.0f) {
        speed = 0.0f;
        UpdateHVSpeed();
    }
    // This comes last because the differences above need the old x and y.
    SetPosition(nx, ny);
    return ended;
}

bool Instance_AdvancePath(CInstance* instance) { return instance && instance->AdvancePath(); }

void F_PathStart(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    (void)result, (void)other;
    if (!self || argc < 4) return;
    // The script's order is path, speed, end action, absolute; the last is negated because
    // StartPath asks for relative. Scale and orientation restart at 1 and 0.
    self->StartPath(Argument_GetInt32(args, 0), Argument_GetFloat(args, 1), 1.0f, 0.0f, !Argument_GetBool(args, 3),
                    Argument_GetInt32(args, 2));
}

void F_PathEnd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    (void)result, (void)other, (void)argc, (void)args;
    // With path -1, StartPath returns right after writing the index, so the remaining arguments
    // have no effect and the position stays readable.
    if (self) self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}
