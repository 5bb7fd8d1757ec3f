// world/motion_planning.cpp: linear and potential-field steps, and paths recorded from simulated steps.
#include "world/motion_planning.h"

#include <cmath>

#include "resources/path.h"
#include "world/collision_queries.h"
#include "world/instance.h"
#include "world/motion_commands.h"

// Moves an instance towards a goal one step at a time, either straight or by trying headings
// around the goal direction, and builds paths by running those same steps in a loop. The path
// builders move the instance itself, record the positions it reaches, and put back its position,
// direction and speed parts before they return. The four settings here are shared, so a change
// affects single potential steps and simulated paths alike.
float MP_MaxRotation = 30.0f;
float MP_RotationStep = 10.0f;
float MP_AheadSteps = 3.0f;
bool MP_RotateOnSpot = true;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kPointSpeed = 100.0f;
// A potential step that only turns on the spot adds no length to the path; more than this many in
// a row end the search.
constexpr int32_t kUnchangedStepLimit = 100;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

float DistanceTo(const CInstance* self, float x, float y) {
    const float dx = x - self->x, dy = y - self->y;
    return std::sqrt(dx * dx + dy * dy);
}

// Position and heading kept aside while a path is simulated.
struct Saved {
    float x, y, direction, hspeed, vspeed;
};
Saved Save(const CInstance* self) { return {self->x, self->y, self->direction, self->hspeed, self->vspeed}; }
void Restore(CInstance* self, const Saved& s) {
    self->SetPosition(s.x, s.y);
    self->direction = s.direction;
    self->hspeed = s.hspeed;
    self->vspeed = s.vspeed;
}

// A goal or step that is not finite would leave the simulation stepping forever.
bool Finite(const CInstance* self, float x, float y, float step) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(step) && std::isfinite(self->x) &&
           std::isfinite(self->y);
}

void StartPath(CPath* path) {
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
}

float Wrap360(float d) {
    // fmod keeps the sign of its first argument, hence the added turn below: -30 becomes 330,
    // while 390 becomes 30.
    d = std::fmod(d, 360.0f);
    return d < 0 ? d + 360.0f : d;
}

bool TryDirection(float dir, CInstance* self, float step, int32_t target, bool checkAll) {
    float turn = std::fabs(Wrap360(self->direction) - Wrap360(dir));
    // Takes the shorter way round: headings 350 and 10 differ by 340, which is a turn of 20.
    if (turn > 180.0f) turn = 360.0f - turn;
    if (turn > MP_MaxRotation) return false;
    const float r = Radians(dir);
    const float c = std::cos(r), s = std::sin(r);
    const float ahead = MP_AheadSteps * step;
    if (!MP_PlaceFree(self, self->x + c * ahead, self->y - s * ahead, target, checkAll)) return false;
    const float nx = self->x + c * step, ny = self->y - s * step;
    if (!MP_PlaceFree(self, nx, ny, target, checkAll)) return false;
    self->SetDirection(dir);
    self->SetPosition(nx, ny);
    return true;
}

}  // namespace

void MP_SetPotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
    MP_MaxRotation = maxRotation < 1 ? 1 : maxRotation;
    // The floor keeps the loop in MP_PotentialStep finite: its angle grows by this amount and
    // would stay at 0 with a step of 0.
    MP_RotationStep = rotationStep < 1 ? 1 : rotationStep;
    MP_AheadSteps = ahead < 1 ? 1 : ahead;
    MP_RotateOnSpot = onSpot;
}

bool MP_PlaceFree(CInstance* self, float x, float y, int32_t target, bool checkAll) {
    if (target == -3) return checkAll ? Place_Empty(self, x, y) : Place_Free(self, x, y);
    return !Place_Meeting(self, target, x, y);
}

float MP_PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    if (dx == 0) return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
    // With y down, atan2 gives the negated angle: towards (10, -10) it yields -45, returned as 45;
    // towards (10, 10) it yields 45, returned as 315.
    const float a = std::atan2(dy, dx) * 180.0f / kPi;
    return a <= 0 ? -a : 360.0f - a;
}

bool MP_LinearStep(CInstance* self, float x, float y, float step, int32_t target, bool checkAll) {
    if (self->x == x && self->y == y) return true;
    const float d = DistanceTo(self, x, y);
    float sx = x, sy = y;
    const bool reached = step >= d;
    if (!reached) {
        // Covers step / d of the way: from (0, 0) to (30, 40) with step 10, d is 50 and the next
        // place is (6, 8).
        sx = self->x + (x - self->x) * step / d;
        sy = self->y + (y - self->y) * step / d;
    }
    if (MP_PlaceFree(self, sx, sy, target, checkAll)) {
        self->SetDirection(MP_PointDirection(self->x, self->y, sx, sy));
        self->SetPosition(sx, sy);
    }
    return reached;
}

bool MP_PotentialStep(CInstance* self, float x, float y, float step, int32_t target, bool checkAll) {
    if (self->x == x && self->y == y) return true;
    // The closing move goes straight onto the goal, without the turn limit or the look-ahead.
    if (step >= DistanceTo(self, x, y)) {
        if (MP_PlaceFree(self, x, y, target, checkAll)) {
            self->SetDirection(MP_PointDirection(self->x, self->y, x, y));
            self->SetPosition(x, y);
        }
        return true;
    }
    const float goal = MP_PointDirection(self->x, self->y, x, y);
    // Headings fan out from the goal direction, the lower angle first: for goal 90 and a rotation
    // step of 10 they are 90, 80, 100, 70, 110 and so on. TryDirection measures the turn from the
    // current heading, so an instance facing 0 with a limit of 30 first passes at 30.
    for (float m = 0; m < 180.0f; m += MP_RotationStep) {
        if (TryDirection(goal - m, self, step, target, checkAll)) return false;
        if (TryDirection(goal + m, self, step, target, checkAll)) return false;
    }
    if (MP_RotateOnSpot) self->SetDirection(self->direction + MP_MaxRotation);
    return false;
}

bool MP_LinearPath(CInstance* self, CPath* path, float x, float y, float step, int32_t target, bool checkAll) {
    if (!path || step <= 0 || !Finite(self, x, y, step)) return false;
    const Saved saved = Save(self);
    StartPath(path);
    for (;;) {
        path->AddPoint(self->x, self->y, kPointSpeed);
        const float ox = self->x, oy = self->y;
        if (MP_LinearStep(self, x, y, step, target, checkAll)) {
            path->AddPoint(x, y, kPointSpeed);
            Restore(self, saved);
            return true;
        }
        // A step that moved nothing would repeat for ever, since the next one starts from the same
        // place with the same goal.
        if (self->x == ox && self->y == oy) break;
    }
    Restore(self, saved);
    return false;
}

bool MP_PotentialPath(CInstance* self, CPath* path, float x, float y, float step, float factor, int32_t target,
                      bool checkAll) {
    if (!path || factor < 1 || step <= 0 || !Finite(self, x, y, step)) return false;
    const Saved saved = Save(self);
    StartPath(path);
    path->AddPoint(self->x, self->y, kPointSpeed);
    // The budget for the way tried: a goal 200 away with factor 1.5 allows a length of 300, and
    // the first path beyond it fails.
    const float longest = DistanceTo(self, x, y) * factor;
    float previous = path->GetLength();
    int32_t unchanged = 0;
    for (;;) {
        if (MP_PotentialStep(self, x, y, step, target, checkAll)) {
            path->AddPoint(x, y, kPointSpeed);
            Restore(self, saved);
            return true;
        }
        path->AddPoint(self->x, self->y, kPointSpeed);
        const float length = path->GetLength();
        if (length > longest) break;
        unchanged = length == previous ? unchanged + 1 : 0;
        if (unchanged > kUnchangedStepLimit) break;
        previous = length;
    }
    Restore(self, saved);
    return false;
}
