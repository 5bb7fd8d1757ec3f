// room/action_commands.cpp: the drag-and-drop action workers behind the compiled game's direct calls.
#include "room/action_commands.h"

#include <cstring>

#include "core/error_report.h"
#include "core/pending_room.h"
#include "core/runner_globals.h"
#include "library/random.h"
#include "room/instance_commands.h"
#include "room/room.h"
#include "room/room_commands.h"
#include "room/sound_hooks.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/instance.h"
#include "world/object_table.h"

namespace {

// Carries out the actions that compiled game code calls directly, by changing an instance, the
// pending room or the global lives and health. Both creation actions go through one helper that
// places the new instance, and they run its creation events last, once its position and any motion
// are set. ActionRelativeFlag is read during each call that can be relative, so it has to be set
// beforehand.
constexpr int32_t kOtherNoMoreLives = 6;
constexpr int32_t kOtherNoMoreHealth = 9;

// Compass position of each character; the centre (4) stops the instance.
constexpr float kMoveDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};

// Shifts x and y in place, then creates the instance there without running its creation events.
// Returns null when the object does not exist, which is reported, or when there is no current
// room, so callers must test the result.
CInstance* CreateRelative(CInstance* self, int32_t object, float* x, float* y) {
    if (ActionRelativeFlag && self) {
        *x += self->x;
        *y += self->y;
    }
    if (!Object_Exists(object)) {
        Error_BuildReport(Command_MessageWithNumber("Creating instance for non-existing object: ", object).c_str(), 0);
        return nullptr;
    }
    if (!CurrentRoom) return nullptr;
    return CurrentRoom->CreateInstance(*x, *y, object);
}

// Pre-Create comes before Create, and the flag is set here only once both have returned.
void RunCreation(CInstance* instance) {
    Event_Perform(instance, instance, kEventPreCreate, 0);
    Event_Perform(instance, instance, kEventCreate, 0);
    instance->created = true;
}

}  // namespace

void Action_Move(CInstance* self, const char* directions, float speed) {
    if (!directions || std::strlen(directions) != 9) {
        Error_BuildReport("Wrong argument to action_move().", 0);
        return;
    }
    // Without a '1' anywhere the loop below would never end.
    if (!std::strchr(directions, '1') || !self) return;
    self->SetSpeed(ActionRelativeFlag ? self->speed + speed : speed);
    int32_t position;
    do {
        // Draws again until a marked position comes up, so "000101000" ends on 3 (180 degrees) or
        // 5 (0 degrees).
        position = Random_Int(9);
    } while (directions[position] != '1');
    self->SetDirection(kMoveDirections[position]);
    if (position == 4) self->SetSpeed(0);
}

void Action_CreateObject(CInstance* self, int32_t object, float x, float y) {
    if (CInstance* instance = CreateRelative(self, object, &x, &y)) RunCreation(instance);
}

void Action_CreateObjectMotion(CInstance* self, int32_t object, float x, float y, float speed, float direction) {
    CInstance* instance = CreateRelative(self, object, &x, &y);
    if (!instance) return;
    instance->SetSpeed(speed);
    instance->SetDirection(direction);
    RunCreation(instance);
}

void Action_KillObject(CInstance* self) {
    if (self) Instance_Destroy(self);
}

void Action_SetAlarm(CInstance* self, int32_t steps, int32_t alarm) {
    if (!self) return;
    const int32_t current = self->GetAlarm(alarm);
    // While relative, adding 30 to an alarm at 12 gives 42, but one at -1 is simply set to 30.
    self->SetAlarm(alarm, ActionRelativeFlag && current >= 0 ? current + steps : steps);
}

void Action_Sound(int32_t sound, bool loop) { Room_SoundHooks.playSound(sound, loop); }

void Action_NextRoom() { Room_GotoNext(); }

void Action_EndGame() { PendingRoom = kPendingEndGame; }

void Action_SetLives(double value) {
    const double before = RunnerGlobals.lives;
    RunnerGlobals.lives = ActionRelativeFlag ? before + value : value;
    // The new value is stored first, so the event sees it. Going from 1 to 0 fires it; going on
    // from 0 to -1 does not.
    if (before > 0 && RunnerGlobals.lives <= 0) Event_PerformAll(kEventOther, kOtherNoMoreLives);
}

void Action_SetHealth(double value) {
    const double before = RunnerGlobals.health;
    RunnerGlobals.health = ActionRelativeFlag ? before + value : value;
    if (before > 0 && RunnerGlobals.health <= 0) Event_PerformAll(kEventOther, kOtherNoMoreHealth);
}
