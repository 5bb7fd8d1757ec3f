// world/instance_motion.cpp: speed, direction and their components kept consistent, friction and gravity, path position, alarms.
#include <cmath>

#include "world/collision_tree.h"
#include "world/instance.h"

namespace {

// The degree-to-radian factor takes pi as a float, so directions land where the data expects.
constexpr double kPi = double(3.1415927f);
constexpr double kSnap = 0.0001;

// Whole pixels stay exact: a value this close to an integer becomes it.
double Snap(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < kSnap ? r : v;
}

double Radians(double degrees) { return degrees * kPi / 180.0; }

void MarkChanged(CInstance* instance) {
    instance->bboxDirty = true;
    CollisionTree_MarkMoved(instance);
}

}  // namespace

void CInstance::SetDirection(float d) {
    // Reduced before the wrap: adding or taking 360 at a time never ends for an infinite or a huge
    // direction. The last fmod folds a sum that rounded up to 360 back to 0.
    d = std::fmod(d, 360.0f);
    if (d < 0.0f) d += 360.0f;
    direction = std::fmod(d, 360.0f);
    UpdateHVSpeed();
}

void CInstance::SetSpeed(float s) {
    if (speed == s) return;
    speed = s;
    UpdateHVSpeed();
}

void CInstance::SetHSpeed(float h) {
    if (hspeed == h) return;
    hspeed = h;
    UpdateSpeedDirection();
}

void CInstance::SetVSpeed(float v) {
    if (vspeed == v) return;
    vspeed = v;
    UpdateSpeedDirection();
}

void CInstance::UpdateHVSpeed() {
    const double a = Radians(direction);
    hspeed = float(Snap(std::cos(a) * speed));
    vspeed = float(Snap(-std::sin(a) * speed));
    MarkChanged(this);
}

void CInstance::UpdateSpeedDirection() {
    double d;
    if (hspeed != 0.0f) {
        const double t = std::atan2(double(vspeed), double(hspeed)) * 180.0 / kPi;
        d = t <= 0.0 ? -t : 360.0 - t;
    } else {
        d = vspeed > 0.0f ? 270.0 : vspeed < 0.0f ? 90.0 : 0.0;
    }
    direction = float(std::fmod(Snap(d), 360.0));
    speed = float(Snap(std::sqrt(double(vspeed) * vspeed + double(hspeed) * hspeed)));
    MarkChanged(this);
}

void CInstance::AddMotion(float d, float amount) {
    const double a = Radians(d);
    hspeed = float(hspeed + std::cos(a) * amount);
    vspeed = float(vspeed - std::sin(a) * amount);
    UpdateSpeedDirection();
}

void CInstance::ApplyFrictionAndGravity() {
    if (friction != 0.0f) {
        const float s = speed;
        const float n = s > 0.0f ? s - friction : s + friction;
        // Friction brings the instance to rest; it never turns it round.
        if ((s > 0.0f && n < 0.0f) || (s < 0.0f && n > 0.0f)) {
            speed = 0.0f;
            UpdateHVSpeed();
        } else if (s != 0.0f && n != s) {
            speed = n;
            UpdateHVSpeed();
        }
    }
    if (gravity != 0.0f) AddMotion(gravity_direction, gravity);
}

void CInstance::SetPathPosition(float p) { EditSchedule().path_position = p < 0.0f ? 0.0f : p > 1.0f ? 1.0f : p; }

void CInstance::SetPathPositionPrevious(float p) {
    EditSchedule().path_positionprevious = p < 0.0f ? 0.0f : p > 1.0f ? 1.0f : p;
}

int32_t CInstance::GetAlarm(int32_t index) const {
    return uint32_t(index) < uint32_t(kInstanceAlarmCount) ? Schedule().alarm[index] : -1;
}

void CInstance::SetAlarm(int32_t index, int32_t value) {
    // Switching off an alarm of an instance with none set leaves it without a schedule.
    if (uint32_t(index) < uint32_t(kInstanceAlarmCount) && (schedule || value != -1)) EditSchedule().alarm[index] = value;
}
