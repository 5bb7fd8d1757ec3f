// runner/do_a_step.cpp: the phases of one game step, in order, and the pending-list passes between them.
#include "runner/do_a_step.h"

#include <cassert>

#include "core/clock.h"
#include "core/frame_hooks.h"
#include "core/pending_room.h"
#include "core/runner_settings.h"
#include "graphics/render_state.h"
#include "net/socket_table.h"
#include "platform/steam/steam.h"
#include "room/game_save.h"
#include "room/particles/particles.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_table.h"
#include "runner/input/input_passes.h"
#include "runner/instance_advance.h"
#include "runner/input/io_state.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/event_passes.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_walk.h"
#include "runner/platform_services.h"

// Drives one game step as a walk over a constant table of phases, each a function that reports
// whether it ran, had nothing to do or ends the step. The phases share a StepState that lives for
// one step: the instance walk notes running timelines and paths, motion notes whether physics
// stepped, and later phases go by those flags. Event phases are followed by a pass that empties
// the pending instance lists and then looks for a room change. Drawing and the frame count come
// last, so a step cut short reaches neither.
int64_t StepStartTime = 0;
int64_t StepDeltaTime = 0;

namespace {

// Timing-overlay colours (0xAARRGGBB).
constexpr uint32_t kColourCollector = 0xff808080, kColourInput = 0xff00ff00, kColourUpdate = 0xff0000ff,
                   kColourDraw = 0xff00ffff, kColourScroll = 0xff008080;

// What earlier phases of the step found for later ones.
struct StepState {
    bool anyTimeline = false;
    bool anyOnPath = false;
    bool physicsStepped = false;
    bool updateMarkerOpen = false;  // "Update" spans the phases from the animation to particles
};

// Ran and Skipped both let the step go on and differ only for a PassIfRan phase. EndStep leaves
// the loop at once, with no pass.
enum class PhaseResult : uint8_t { Ran, Skipped, EndStep };
// What follows a phase: nothing, or the pending lists and the room-change check ("pass"), always
// or only when the phase ran.
enum class After : uint8_t { Nothing, Pass, PassIfRan };

struct StepPhase {
    PhaseResult (*run)(StepState&);
    After after;
};

PhaseResult StampStep(StepState&) {
    const int64_t now = MicrosecondClock();
    // Taken before StepStartTime is overwritten: with a previous start of 1000000 and a clock of
    // 1016667, the delta is 16667 microseconds.
    StepDeltaTime = now - StepStartTime;
    StepStartTime = now;
    return PhaseResult::Ran;
}

PhaseResult Collect(StepState&) {
    DebugOverlay_PushMarker(kColourCollector, "Garbage Collector");
    GC_Collect();
    DebugOverlay_PopMarker();
    return PhaseResult::Ran;
}

PhaseResult FlushRenderStates(StepState&) {
    RenderStateManager::ForceFlushAll();
    return PhaseResult::Ran;
}

PhaseResult ApplyQueuedLoad(StepState&) {
    Game_ApplyQueuedLoad();
    return PhaseResult::Ran;
}

PhaseResult InputAndServices(StepState&) {
    DebugOverlay_PushMarker(kColourInput, "IO&Vexo");
    IO_StartFrame();
    Vexo_ServicesTick();
    DebugOverlay_PopMarker();
    return PhaseResult::Ran;
}

// Input is still polled above while frozen; no event runs. The frame is still begun and presented.
PhaseResult FreezeWhenInactive(StepState&) {
    // Ending here leaves FrameCounter as it was, but StampStep has already run, so the first step
    // after a freeze gets no delta covering the whole freeze.
    return RunnerSettings.freezeWhenInactive && !Platform_IsMainWindowActive() ? PhaseResult::EndStep
                                                                               : PhaseResult::Ran;
}

PhaseResult AdvanceInstances(StepState& state) {
    DebugOverlay_PushMarker(kColourUpdate, "Update");
    // Set before the room check, since Particles pops this marker even when there is no room to
    // walk.
    state.updateMarkerOpen = true;
    if (!CurrentRoom) return PhaseResult::Skipped;
    // Only a handler could change who has one: with none at the start, none runs in the pass.
    const bool animationEnd = Room_AnyoneHasEvent(kEventOther, kOtherAnimationEnd);
    for (InstanceWalk walk(CurrentRoom->active); CInstance* instance = walk.Next();) {
        if (instance->markedDestroyed || instance->deactivated) continue;
        instance->xprevious = instance->x;
        instance->yprevious = instance->y;
        if (InstanceSchedule* s = instance->schedule.get()) {
            s->path_positionprevious = s->path_position;
            // Gathered once for the whole step: if this walk finds no running timeline, one
            // started by a later event waits for the next step's walk.
            state.anyTimeline |= s->timeline_running;
            state.anyOnPath |= s->path_index >= 0;
        }
        Instance_AdvanceAnimation(instance, animationEnd);
    }
    return PhaseResult::Ran;
}

PhaseResult UpdateLayers(StepState&) {
    if (CurrentRoom) Room_UpdateLayers(CurrentRoom);
    return PhaseResult::Ran;
}

PhaseResult BeginStep(StepState&) {
    Step_Perform(kStepBegin);
    return PhaseResult::Ran;
}

PhaseResult NetworkAndSteam(StepState&) {
    Network_Tick();
    Steam_Update();
    return PhaseResult::Ran;
}

PhaseResult Timelines(StepState& state) {
    if (!state.anyTimeline) return PhaseResult::Skipped;
    Timelines_Perform();
    return PhaseResult::Ran;
}

PhaseResult Alarms(StepState&) {
    Alarms_Perform();
    return PhaseResult::Ran;
}

PhaseResult Keyboard(StepState&) {
    HandleKeyboard();
    return PhaseResult::Ran;
}

PhaseResult Joystick(StepState&) {
    HandleJoystick();
    return PhaseResult::Ran;
}

PhaseResult Mouse(StepState&) {
    HandleMouse();
    return PhaseResult::Ran;
}

PhaseResult NormalStep(StepState&) {
    Step_Perform(kStepNormal);
    return PhaseResult::Ran;
}

PhaseResult Motion(StepState& state) {
    state.physicsStepped = HandleInstanceMovement(state.anyOnPath);
    return PhaseResult::Ran;
}

PhaseResult Boundaries(StepState&) {
    Boundary_Perform();
    return PhaseResult::Ran;
}

PhaseResult AsyncResults(StepState&) {
    Async_Perform();
    return PhaseResult::Ran;
}

// A stepped physics world has already reported its contacts.
PhaseResult Collisions(StepState& state) {
    if (state.physicsStepped) return PhaseResult::Skipped;
    HandleCollision();
    return PhaseResult::Ran;
}

PhaseResult EndStep(StepState&) {
    Step_Perform(kStepEnd);
    return PhaseResult::Ran;
}

PhaseResult Particles(StepState& state) {
    {
        ProfileMark mark(kMarkParticles);
        ParticleSystem_UpdateAll();
    }
    DebugOverlay_PopMarker();
    // Tells DoAStep that the marker is closed; left true, it would be popped a second time.
    state.updateMarkerOpen = false;
    return PhaseResult::Ran;
}

PhaseResult SweepAndDraw(StepState&) {
    DebugOverlay_PushMarker(kColourDraw, "Draw");
    // Until this sweep, instances marked destroyed can still be on the room's lists, which is why
    // the walk in AdvanceInstances tests for the mark.
    if (CurrentRoom) CurrentRoom->RemoveDestroyedInstances();
    if (DrawEventsEnabled) {
        DrawRoom();
        // Drawing can queue list changes too. No room-change check follows, so a change requested
        // while drawing still lets the last phase run.
        UpdateActiveLists();
    }
    DebugOverlay_PopMarker();
    return PhaseResult::Ran;
}

PhaseResult ScrollAndCount(StepState&) {
    DebugOverlay_PushMarker(kColourScroll, "Scroll");
    if (CurrentRoom) CurrentRoom->ScrollBackgrounds();
    UpdateActiveLists();
    ++FrameCounter;
    DebugOverlay_PopMarker();
    return PhaseResult::Ran;
}

// The step, in order. A room change requested in an event phase ends the step at that phase's pass.
constexpr StepPhase kStepPhases[] = {
    {StampStep, After::Nothing},
    {Collect, After::Nothing},
    {FlushRenderStates, After::Nothing},
    {ApplyQueuedLoad, After::Nothing},
    {InputAndServices, After::Nothing},
    {FreezeWhenInactive, After::Nothing},
    {AdvanceInstances, After::Nothing},
    {UpdateLayers, After::Nothing},
    {BeginStep, After::Pass},
    {NetworkAndSteam, After::Pass},
    {Timelines, After::Pass},
    {Alarms, After::Pass},
    {Keyboard, After::Pass},
    {Joystick, After::Pass},
    {Mouse, After::Pass},
    {NormalStep, After::Pass},
    {Motion, After::Pass},
    {Boundaries, After::Pass},
    {AsyncResults, After::Pass},
    {Collisions, After::PassIfRan},
    {EndStep, After::Pass},
    {Particles, After::Nothing},
    {SweepAndDraw, After::Nothing},
    {ScrollAndCount, After::Nothing},
};

}  // namespace

void DoAStep() {
    StepState state;
    for (const StepPhase& phase : kStepPhases) {
        const PhaseResult result = phase.run(state);
        if (result == PhaseResult::EndStep) break;
        // Collisions is the one PassIfRan row: after a physics step it returns Skipped, and the
        // loop goes straight on to the next phase.
        const bool pass = phase.after == After::Pass || (phase.after == After::PassIfRan && result == PhaseResult::Ran);
        if (!pass) continue;
        UpdateActiveLists();
        // A change requested by an animation-end handler is first seen here after the begin-step
        // phase, as the walk itself has no pass.
        if (PendingRoom != kPendingNone) break;
    }
    // Closes the marker when a room change broke out between AdvanceInstances and Particles.
    if (state.updateMarkerOpen) DebugOverlay_PopMarker();
}

void UpdateActiveLists() {
    ProfileMark mark(kMarkUpdateActiveLists);
    if (Instance_ActivationList.count > 0) {
        if (CurrentRoom) CurrentRoom->ApplyActivation();
        // Cleared without a room too: the requests are dropped, not kept for the next room.
        Instance_ActivationList.count = 0;
    }
    if (Instance_ObjectChangeList.count > 0) InstanceChange_ApplyPending();
    // Comes after activation has been applied, because the depth pass goes by each instance's
    // deactivated flag.
    if (Instance_ResortList.count > 0) DepthChange_ApplyPending();
}

void InstanceChange_ApplyPending() {
    InstanceArray& list = Instance_ObjectChangeList;
    // The count is cleared only after the loop, so that entries appended by a relink are reached
    // in the same call.
    for (int32_t i = 0; i < list.count; ++i) list.items[i]->RelinkLists();
    list.count = 0;
}

void DepthChange_ApplyPending() {
    InstanceArray& list = Instance_ResortList;
    if (CurrentRoom) {
        InstanceList& active = CurrentRoom->active;
        // All are unlinked before any goes back, so each insertion meets a list that is in depth
        // order. When depths 10, 20, 30 become 40, 20, 5, only the 20 stays, and 40 and 5 then
        // find their places around it. An instance must be listed once, since a second turn would
        // find it already unlinked.
        for (int32_t i = 0; i < list.count; ++i) {
            CInstance* instance = list.items[i];
            if (instance->deactivated) continue;
            assert(active.Contains(instance) && "a re-sorted instance lives on the current room's active list");
            active.Unlink(instance);
        }
        for (int32_t i = 0; i < list.count; ++i) {
            if (!list.items[i]->deactivated) active.InsertByDepth(list.items[i]);
        }
    }
    list.count = 0;
}
