// runner/instance_advance.cpp: the animation advance and the motion phase of the step.
#include "runner/instance_advance.h"

#include <cmath>

#include "core/frame_hooks.h"
#include "core/frame_timer.h"
#include "graphics/gr_d3d_pending.h"
#include "physics/physics_world.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/room.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_path.h"
#include "world/instance_walk.h"

namespace {
constexpr int32_t kSpeedFramesPerGameFrame = 1;
}  // namespace

void Instance_AdvanceAnimation(CInstance* instance, bool endEvent) {
    // Sums are formed in double precision and stored as floats.
    double index = instance->image_index;
    const CSprite* own = Sprite_Get(instance->sprite_index);
    const CSprite* sprite = LayerMode ? own : nullptr;
    if (!sprite) {
        index += instance->image_speed;
    } else if (sprite->playbackSpeedType == kSpeedFramesPerGameFrame) {
        index += double(instance->image_speed) * sprite->playbackSpeed;
    } else {
        const float fps = float(GameClock.GetFPS());
        if (fps != 0.0f) index += double(sprite->playbackSpeed) / fps * instance->image_speed;
    }
    instance->image_index = float(index);

    // GetImageNumber's count, without its second look-up but for a skeleton's.
    const int32_t frames = !own ? 0 : own->kind == kSpriteKindSkeleton ? instance->GetImageNumber() : own->frameCount;
    // Compared truncated toward zero, as a double: a huge index is no integer overflow. Within 32 bits
    // the integer cast truncates the same, without the rounding sequence a baseline build makes of trunc.
    const double at = double(instance->image_index);
    const bool past = at < 2147483648.0 && at > -2147483648.0 ? int64_t(at) >= frames : std::trunc(at) >= frames;
    if (past) {
        instance->image_index = float(double(instance->image_index) - frames);
    } else if (instance->image_index < 0.0f) {
        instance->image_index = float(double(instance->image_index) + frames);
    } else {
        return;
    }
    if (endEvent) Event_Perform(instance, instance, kEventOther, kOtherAnimationEnd);
}

namespace {

// Friction, gravity, the path and the position step change nothing for an instance at rest off paths
// (a skeleton's position counts as changed every step; a position that is not a number never
// compares equal to itself).
bool AtRest(const CInstance* i) {
    return i->hspeed == 0.0f && i->vspeed == 0.0f && i->friction == 0.0f && i->gravity == 0.0f && i->Schedule().path_index < 0 &&
           !i->hasSkeleton && i->x == i->x && i->y == i->y;
}

}  // namespace

bool HandleInstanceMovement(bool anyOnPath) {
    ProfileMark mark(kMarkHandleInstanceMovement);
    CRoom* room = CurrentRoom;
    if (!room) return false;
    const int32_t speed = LayerMode ? FrameTimer_WholeFPS(GameClock) : room->speed;
    if (PhysicsWorld_Update(room, speed, anyOnPath)) return true;

    const uint64_t stamp = Instance_StepStamp++;
    for (InstanceWalk walk(room->active); CInstance* instance = walk.Next();) {
        if (instance->markedDestroyed || instance->deactivated || AtRest(instance)) continue;
        instance->ApplyFrictionAndGravity();
        if (Instance_AdvancePath(instance) && instance->creationStamp <= stamp) {
            Event_Perform(instance, instance, kEventOther, kOtherPathEnd);
        }
        instance->SetPosition(float(double(instance->x) + instance->hspeed), float(double(instance->y) + instance->vspeed));
    }
    return false;
}
