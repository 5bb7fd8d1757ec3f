// world/motion_commands.cpp: free-place tests over the tree or the room's list, and the moves built on them.
#include "world/motion_commands.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "library/random.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "world/collision_geometry.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "world/instance_lookup.h"
#include "world/room_instances.h"

namespace {

constexpr float kPi = 3.1415927f;
// Stands for "nothing there" in the distance functions and is where the search for a minimum
// starts, so a box farther off than this is reported as this.
constexpr float kFar = 1000000.0f;
constexpr int32_t kContactSteps = 1000;
// Tries of 10 degrees each: up to 350 degrees to either side, which is every heading on the 10
// degree grid except the one it starts from.
constexpr int32_t kBounceTries = 35;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

// Self is told apart by its id, and a destroyed or deactivated instance blocks nothing. The tree
// search uses this test; the list walk in PlaceClear has its own.
bool Blocks(const CInstance* i, const CInstance* self, bool solidOnly) {
    return !i->markedDestroyed && !i->deactivated && i->id != self->id && (!solidOnly || i->solid);
}

bool PlaceClear(CInstance* self, float x, float y, bool solidOnly) {
    // Kept because the test really moves self; both values go back before the return, whatever the
    // outcome.
    const float oldX = self->x, oldY = self->y;
    self->SetPosition(x, y);
    bool clear = true;
    if (CollisionTree_Enabled() && CollisionTree_Get()) {
        // Moves made since the last search are taken into the tree first, or the search would go
        // by old places.
        CollisionTree_ProcessMoved();
        // The move above can leave the box out of date, and the search rectangle is made from it.
        if (self->bboxDirty) self->Compute_BoundingBox(false);
        const InstanceTree::Rect box = CollisionTree_BoxOf(self);
        CollisionTree_Get()->Search(box.minX, box.minY, box.maxX, box.maxY, [&](CInstance* i) {
            // True asks the search for the next candidate, false ends it. The flags are tested
            // before the masks, the costlier test, and the first blocker settles the answer.
            if (!Blocks(i, self, solidOnly) || !i->CollisionInstance(self, true)) return true;
            clear = false;
            return false;
        });
    } else if (CurrentRoomInstances) {
        // A deactivation earlier in this phase has not left the list yet, and still counts.
        for (CInstance* i = CurrentRoomInstances->active.head; i && clear; i = i->next) {
            if ((!solidOnly || i->solid) && i->CollisionInstance(self, true)) clear = false;
        }
    }
    self->SetPosition(oldX, oldY);
    return clear;
}

bool FreeAt(CInstance* self, float x, float y, bool againstAll) {
    return againstAll ? Place_Empty(self, x, y) : Place_Free(self, x, y);
}

// Shared by Motion_Contact and Motion_Outside, so 0 or a negative maximum means 1000 steps in
// both.
int32_t StepCount(float maximum) { return maximum <= 0 ? kContactSteps : Collision_WholeNumber(maximum, false); }

// Rounds to the nearest grid line, up or down: with a snap of 16, 37 becomes 32 and 42 becomes 48.
float SnapValue(float v, float snap) { return snap <= 0 ? v : float(std::nearbyint(v / snap)) * snap; }

}  // namespace

bool Place_Free(CInstance* self, float x, float y) { return PlaceClear(self, x, y, true); }

bool Place_Empty(CInstance* self, float x, float y) { return PlaceClear(self, x, y, false); }

void Motion_SnapPosition(CInstance* self, float hsnap, float vsnap) {
    self->SetPosition(SnapValue(self->x, hsnap), SnapValue(self->y, vsnap));
}

bool Motion_IsSnapped(const CInstance* self, double hsnap, double vsnap) {
    auto on = [](double v, double snap) { return snap <= 0 || std::fabs(v - std::nearbyint(v / snap) * snap) < 0.001; };
    return on(self->x, hsnap) && on(self->y, vsnap);
}

void Motion_TowardsPoint(CInstance* self, float x, float y, float speed) {
    // The offset to the point goes in as the two speed parts, which gives the heading; SetSpeed
    // then replaces the length. The order matters: setting the speed first would leave the whole
    // distance as the speed.
    self->SetHSpeed(x - self->x);
    self->SetVSpeed(y - self->y);
    self->SetSpeed(speed);
}

void Motion_Contact(CInstance* self, float direction, float maximum, bool againstAll) {
    const float r = Radians(direction);
    // A step is one pixel long. The sine is negated because y grows downwards: direction 90 gives
    // (0, -1), which is up.
    const float dx = std::cos(r), dy = -std::sin(r);
    const int32_t steps = StepCount(maximum);
    // An instance that already overlaps something is not moved at all; getting out is what
    // Motion_Outside does.
    if (!FreeAt(self, self->x, self->y, againstAll)) return;
    for (int32_t n = 0; n < steps; ++n) {
        const float nx = self->x + dx, ny = self->y + dy;
        // Each place is tested before self goes there, so self ends on the last free one, or after
        // `steps` pixels if nothing was met.
        if (!FreeAt(self, nx, ny, againstAll)) break;
        self->SetPosition(nx, ny);
    }
}

void Motion_Outside(CInstance* self, float direction, float maximum, bool againstAll) {
    const float r = Radians(direction);
    const float dx = std::cos(r), dy = -std::sin(r);
    const int32_t steps = StepCount(maximum);
    // The place is tested before each step, so an instance that is already free stays put. When
    // the steps run out first, self stays where the last one took it, blocked or not.
    for (int32_t n = 0; n < steps && !FreeAt(self, self->x, self->y, againstAll); ++n) {
        self->SetPosition(self->x + dx, self->y + dy);
    }
}

void Motion_Bounce(CInstance* self, bool advanced, bool againstAll) {
    bool stuck = false;
    if (!FreeAt(self, self->x, self->y, againstAll)) {
        // A blocked start goes back to the previous place, from which the headings or axes are
        // then tried.
        self->SetPosition(self->xprevious, self->yprevious);
        stuck = true;
    }
    if (advanced) {
        // The heading is rounded to tens, 47 to 50, and the tries go out from it on both sides.
        const float D = float(std::nearbyint(self->direction / 10.0f)) * 10.0f;
        auto freeTowards = [&](float d) {
            const float r = Radians(d);
            // Looks one whole step ahead at the present speed, without turning self.
            return FreeAt(self, self->x + self->speed * std::cos(r), self->y - self->speed * std::sin(r), againstAll);
        };
        float d = D;
        for (int32_t n = 0; n < kBounceTries; ++n) {
            d -= 10.0f;
            if (freeTowards(d)) break;
            // From here on `stuck` also means that a neighbouring heading was blocked, not only
            // that self was moved back.
            stuck = true;
        }
        float e = D;
        for (int32_t n = 0; n < kBounceTries; ++n) {
            e += 10.0f;
            if (freeTowards(e)) {
                // The nearest headings on both sides were free and the start was free too: there
                // is nothing to bounce off, so the direction stays.
                if (!stuck) return;
                break;
            }
            stuck = true;
        }
        // Mirrors the heading on the surface lying between the first free headings d and e.
        // Heading 0 with -90 and 90 free gives 180, straight back; with -50 and 130 free it gives
        // 260, the mirror image on a wall running along 130.
        self->SetDirection(e + d + 180.0f - D);
        return;
    }
    const float x = self->x, y = self->y;
    // Each axis is tried alone, which tells which of the two speeds runs into something.
    const bool h = FreeAt(self, x + self->hspeed, y, againstAll);
    const bool v = FreeAt(self, x, y + self->vspeed, againstAll);
    if (!h) {
        self->SetHSpeed(-self->hspeed);
        if (!v) self->SetVSpeed(-self->vspeed);
    } else if (v) {
        // Both axes are free alone but not together: self is heading into a corner, so both speeds
        // turn round.
        if (!FreeAt(self, x + self->hspeed, y + self->vspeed, againstAll)) {
            self->SetHSpeed(-self->hspeed);
            self->SetVSpeed(-self->vspeed);
        }
    } else {
        self->SetVSpeed(-self->vspeed);
    }
}

void Motion_WrapForSpeed(CInstance* self, bool horizontal, bool vertical, int32_t roomWidth, int32_t roomHeight) {
    const CSprite* sprite = Sprite_Get(self->sprite_index);
    // Without a sprite the size is 0 and the wrap is by the room's size alone.
    const float w = sprite ? float(sprite->width) * self->image_xscale : 0.0f;
    const float h = sprite ? float(sprite->height) * self->image_yscale : 0.0f;
    float x = self->x, y = self->y;
    if (horizontal) {
        // The speed's sign keeps an instance just wrapped from being wrapped back. In a room 640
        // wide with a sprite of 32, x = -5 going left becomes 667; that is past the right edge,
        // but only a speed to the right would act on it.
        if (self->hspeed < 0 && x < 0) {
            x = float(roomWidth) + x + w;
        } else if (self->hspeed > 0 && x >= float(roomWidth)) {
            x = x - float(roomWidth) - w;
        }
    }
    if (vertical) {
        if (self->vspeed < 0 && y < 0) {
            y = float(roomHeight) + y + h;
        } else if (self->vspeed > 0 && y >= float(roomHeight)) {
            y = y - float(roomHeight) - h;
        }
    }
    self->SetPosition(x, y);
}

void Motion_Wrap(CInstance* self, bool horizontal, bool vertical, float margin, int32_t roomWidth, int32_t roomHeight) {
    float x = self->x, y = self->y;
    if (horizontal) {
        // In a room of 640 with a margin of 16, -20 becomes 652. That is still within 656, so the
        // next test does not send it back; -16 itself is not moved.
        if (x < -margin) x = float(roomWidth) + x + 2 * margin;
        if (x > float(roomWidth) + margin) x = x - float(roomWidth) - 2 * margin;
    }
    if (vertical) {
        if (y < -margin) y = float(roomHeight) + y + 2 * margin;
        if (y > float(roomHeight) + margin) y = y - float(roomHeight) - 2 * margin;
    }
    self->SetPosition(x, y);
}

void Motion_Random(CInstance* self, int32_t hsnap, int32_t vsnap, int32_t tries, int32_t roomWidth,
                   int32_t roomHeight) {
    int32_t lowX = 0, highX = roomWidth, lowY = 0, highY = roomHeight;
    if (Sprite_Get(self->sprite_index) || Sprite_Get(self->mask_index)) {
        if (self->bboxDirty) self->Compute_BoundingBox(true);
        // The range is for the origin, so the box's reach on each side is taken off. With x at
        // 100, a box from 84 to 115 and a room of 640, low is 16 and high 625. Without a sprite or
        // mask the whole room stays the range.
        lowX = Collision_WholeNumber(self->x - float(self->bbox_left), false);
        highX = Collision_WholeNumber(float(roomWidth) + self->x - float(self->bbox_right), false);
        lowY = Collision_WholeNumber(self->y - float(self->bbox_top), false);
        highY = Collision_WholeNumber(float(roomHeight) + self->y - float(self->bbox_bottom), false);
    }
    // An empty range (a box as large as the room) keeps its low bound: Random_Int(0) draws nothing.
    auto pick = [](int32_t low, int32_t high, int32_t snap) {
        // Subtracted in 64 bits and capped, so that far-apart bounds cannot overflow the int given
        // to Random_Int.
        const int64_t range = high > low ? std::min<int64_t>(int64_t(high) - low, INT32_MAX) : 0;
        double v = double(low) + Random_Int(int32_t(range));
        // Floor and not a cast, so values below zero go down as well: with a snap of 32, 77
        // becomes 64 and -5 becomes -32.
        if (snap > 0) v = snap * std::floor(v / snap);
        return float(v);
    };
    for (int32_t n = 0; n < tries; ++n) {
        const float x = pick(lowX, highX, hsnap);
        const float y = pick(lowY, highY, vsnap);
        // Only solid instances count here, and the test puts self back, so a good place has to be
        // set again. When every try fails, self stays where it was.
        if (Place_Free(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

float Instance_BoxDistance(CInstance* a, CInstance* b) {
    // Only a may be null; b is read below without a test.
    if (!a || a == b || a->markedDestroyed || a->deactivated) return kFar;
    if (a->bboxDirty) a->Compute_BoundingBox(true);
    if (b->bboxDirty) b->Compute_BoundingBox(true);
    // Stays 0 on an axis where the boxes overlap or touch; 64 bits because the difference of two
    // int edges may not fit in 32.
    int64_t dx = 0, dy = 0;
    if (a->bbox_right < b->bbox_left) {
        // The gap's sign does not matter, as it is squared: gaps of -3 and -4 give a distance of
        // 5.
        dx = int64_t(a->bbox_right) - b->bbox_left;
    } else if (b->bbox_right < a->bbox_left) {
        dx = int64_t(a->bbox_left) - b->bbox_right;
    }
    if (a->bbox_bottom < b->bbox_top) {
        dy = int64_t(a->bbox_bottom) - b->bbox_top;
    } else if (b->bbox_bottom < a->bbox_top) {
        dy = int64_t(a->bbox_top) - b->bbox_bottom;
    }
    return float(std::sqrt(double(dx * dx + dy * dy)));
}

double Motion_DistanceToPoint(CInstance* self, double x, double y) {
    if (self->bboxDirty) self->Compute_BoundingBox(true);
    // A point inside the box or on its edge leaves both at 0, so the distance is 0.
    double dx = 0, dy = 0;
    if (x < self->bbox_left) {
        dx = x - self->bbox_left;
    } else if (x > self->bbox_right) {
        dx = x - self->bbox_right;
    }
    if (y < self->bbox_top) {
        dy = y - self->bbox_top;
    } else if (y > self->bbox_bottom) {
        dy = y - self->bbox_bottom;
    }
    return std::sqrt(dx * dx + dy * dy);
}

float Motion_DistanceToObject(CInstance* self, CInstance* other, int32_t target) {
    float best = kFar;
    InstanceIterator it;
    it.Begin(target, self, other);
    for (CInstance* i = it.Current(); i; it.Next(), i = it.Current()) {
        if (i->markedDestroyed || i->deactivated) continue;
        // When self is one of the target's instances it gives kFar here and cannot win, so an
        // instance can ask for the distance to its own kind.
        const float d = Instance_BoxDistance(i, self);
        if (d < best) best = d;
    }
    return best;
}
