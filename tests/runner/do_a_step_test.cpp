// tests/runner/do_a_step_test.cpp: the order of a step's phases, alarms over several frames, the pending lists between phases, and the animation advance.
#include "runner/do_a_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "resources/sprites/skeleton_sprite.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "runner/instance_advance.h"
#include "runner/main_loop.h"
#include "tests/runner/frame_fixture.h"
#include "world/event.h"
#include "world/instance_array.h"

namespace {

using world_test::Def;

// The tests drive the runner's step code over small sets of objects made in memory and compare
// what the handlers logged and what the fields hold afterwards. The last number of each event row
// is a slot, and Log or Behaviour ties a callback to that slot, so a row and its callback must use
// the same number. LoadObjects comes before Make, which names an object by its index in that load.
// Depending on the test, a whole frame, one step, the motion pass or a single animation advance
// runs.
class StepTest : public FrameFixture {};

std::string At(const char* what, const CInstance* i) { return std::string(what) + " " + std::to_string(int(i->x)); }

TEST_F(StepTest, PhasesRunInOrderAcrossOneFrame) {
    LoadObjects({Def("recorder", -1,
                     {{kEventStep, 1, 0}, {kEventAlarm, 0, 1}, {kEventStep, 0, 2}, {kEventOther, 0, 3},
                      {kEventOther, 1, 4}, {kEventStep, 2, 5}, {kEventOther, 7, 6}})});
    CInstance* i = Make(0);
    // The expected log starts at x 638, so the room is 640 wide here, and one step of 5 takes the
    // instance to 643, past the edge.
    i->SetPosition(float(room.width - 2), 100.0f);  // one motion step from leaving the room
    i->SetHSpeed(5.0f);
    // An alarm of 1 reaches zero in the first countdown, so it fires within this single frame.
    i->EditSchedule().alarm[0] = 1;
    Log(6, [](CInstance* s) { return At("animation end", s); });  // no sprite: every step
    Log(0, [](CInstance* s) { return At("begin step", s); });
    Log(1, [](CInstance* s) { return At("alarm 0", s); });
    Log(2, [](CInstance* s) { return At("step", s); });
    Log(3, [](CInstance* s) { return At("outside room", s); });
    Log(4, [](CInstance* s) { return At("intersect boundary", s); });
    // Here xprevious still holds 638, the place before the motion. The instance is only marked
    // destroyed, so it stays in the room until the sweep.
    Log(5, [](CInstance* s) { return At("end step from", s) + " " + std::to_string(int(s->xprevious)); },
        [](CInstance* s) { s->MarkDestroyed(); });

    Runner_DoFrame();

    const std::vector<std::string> expected = {
        "animation end 638", "begin step 638", "alarm 0 638", "step 638", "outside room 643",
        "intersect boundary 643", "end step from 643 638",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(room.active.count, 0);  // the sweep after End Step
    EXPECT_EQ(FrameCounter, 1);
}

// A countdown of 3 fires in the third pass, which is frame 2 because FrameCounter is still 0 while
// the first frame runs.
TEST_F(StepTest, AlarmsCountDownAcrossFrames) {
    LoadObjects({Def("timed", -1, {{kEventAlarm, 0, 0}, {kEventAlarm, 1, 1}}), Def("plain", -1, {{kEventStep, 0, 2}})});
    CInstance* a = Make(0);
    CInstance* zero = Make(0);
    CInstance* unhandled = Make(1);
    CInstance* asleep = Make(0);
    a->EditSchedule().alarm[0] = 3;
    a->EditSchedule().alarm[1] = 1;
    zero->EditSchedule().alarm[0] = 0;
    unhandled->EditSchedule().alarm[0] = 2;
    asleep->EditSchedule().alarm[0] = 1;
    asleep->deactivated = true;
    auto fired = [](const char* alarm) {
        return [alarm](CInstance*) { return std::string(alarm) + "@" + std::to_string(FrameCounter); };
    };
    // Any instance but a would log as "other", so the expected list also proves that zero and
    // asleep never fire.
    Log(0, [&](CInstance* s) { return (s == a ? "a" : "other") + fired(" 0")(s); });
    Log(1, [&](CInstance* s) { return (s == a ? "a" : "other") + fired(" 1")(s); }, [](CInstance* s) { s->EditSchedule().alarm[1] = 2; });

    for (int frame = 0; frame < 6; ++frame) Runner_DoFrame();

    // Alarm 1 is set to 2 again each time it fires: it fires every second pass.
    const std::vector<std::string> expected = {"a 1@0", "a 0@2", "a 1@2", "a 1@4"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(a->Schedule().alarm[0], -1);
    EXPECT_EQ(zero->Schedule().alarm[0], -1);      // set to 0: only goes to -1
    EXPECT_EQ(unhandled->Schedule().alarm[0], 2);  // no handler: not counted down
    EXPECT_EQ(asleep->Schedule().alarm[0], 1);     // deactivated: neither counted down nor fired
}

// Step queues the changes and End Step shows whether they were applied in between: hidden must
// already be out of the pass, while moved still runs.
TEST_F(StepTest, PendingListsApplyAfterEachPhase) {
    LoadObjects({Def("actor", -1, {{kEventStep, 0, 0}}), Def("target", -1, {{kEventStep, 2, 1}})});
    CInstance* actor = Make(0, 0.0f);
    CInstance* hidden = Make(1, 1.0f);
    CInstance* moved = Make(1, 5.0f);
    world_test::Behaviour[0] = [&](CInstance*, CInstance*) {
        // The flag and the list entry are set separately; the list is what the step works through
        // to move hidden to the deactivated instances.
        hidden->SetDeactivated(true);
        Instance_ActivationList.Push(hidden);
        moved->depth = -10.0f;
        Instance_ResortList.AddUnique(moved);
    };
    Log(1, [&](CInstance* s) { return std::string(s == moved ? "moved" : "hidden") + " end step"; });

    DoAStep();

    EXPECT_EQ(log, std::vector<std::string>{"moved end step"});
    // Depth -10 puts moved ahead of actor, and with hidden gone these two are all that is left
    // active.
    EXPECT_EQ(room.active.head, moved);
    EXPECT_EQ(room.active.tail, actor);
    EXPECT_EQ(room.deactivated.head, hidden);
    EXPECT_EQ(Instance_ActivationList.count, 0);
    EXPECT_EQ(Instance_ResortList.count, 0);
}

// The motion pass skips an instance at rest, but a skeleton's position counts as changed every step.
TEST_F(StepTest, MotionMarksMovedWhatIsNotAtRest) {
    LoadObjects({Def("body")});
    struct Case {
        float hspeed;
        bool skeleton, moved;
    };
    // Negative zero compares equal to zero, so it counts as rest.
    const Case kCases[] = {{0.0f, false, false}, {-0.0f, false, false}, {1.0f, false, true}, {0.0f, true, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.hspeed << " " << c.skeleton);
        CInstance* i = Make(0);
        i->hspeed = c.hspeed;
        if (c.skeleton) i->ReplaceSkeleton(new CSkeletonSprite(nullptr));
        // Cleared first, so that only the motion pass can set it.
        i->bboxDirty = false;
        HandleInstanceMovement(false);
        EXPECT_EQ(i->bboxDirty, c.moved);
        // Without the skeleton the same instance must follow its speed alone.
        i->ReplaceSkeleton(nullptr);
        i->bboxDirty = false;
        HandleInstanceMovement(false);
        EXPECT_EQ(i->bboxDirty, c.hspeed != 0.0f);
        // Instances of earlier cases stay in the room, so each is left at rest for the passes that
        // follow.
        i->hspeed = 0.0f;
    }
}

TEST_F(StepTest, AnimationWrapsByTheFrameCountAndEndsAnimation) {
    // Sprite 0 has four frames.
    Sprite_ResetTable();
    // Both arrays have one slot to match the count of 1, and are zeroed, so the sprite's name
    // stays null.
    SpriteTable.objects = static_cast<CSprite**>(MEM_ALLOC_CLEAR(sizeof(CSprite*)));
    SpriteTable.names = static_cast<char**>(MEM_ALLOC_CLEAR(sizeof(char*)));
    SpriteTable.count = 1;
    SpriteTable.objects[0] = new CSprite();
    SpriteTable.objects[0]->frameCount = 4;
    LoadObjects({Def("animated", -1, {{kEventOther, kOtherAnimationEnd, 0}})});
    int ends = 0;
    world_test::Behaviour[0] = [&](CInstance*, CInstance*) { ++ends; };

    struct Case {
        int32_t sprite;
        float index, speed, after;
        bool ended;
    };
    // With four frames, 3.5 + 1 = 4.5 wraps to 0.5, and 0 - 1 wraps to 3. At 3e9 neighbouring
    // floats are 256 apart, so adding or taking 4 changes nothing and the index stays as it was.
    const Case kCases[] = {
        {-1, 0.0f, 1.0f, 1.0f, true},   // no frames: the event every step, the index grows
        {-1, 5.0f, 0.5f, 5.5f, true},
        {0, 0.0f, -1.0f, 3.0f, true},   // backwards past the first frame
        {0, 3.5f, 1.0f, 0.5f, true},
        {0, 1.0f, 1.0f, 2.0f, false},
        {0, 3.0f, 0.5f, 3.5f, false},   // 3.5 truncates to the last frame
        {0, -0.5f, 0.0f, 3.5f, true},   // truncates to the first frame, yet below it
        {0, 3e9f, 0.0f, 3e9f, true},    // past 32 bits: no integer overflow
        {0, -3e9f, 0.0f, -3e9f, true},
        {0, INFINITY, 0.0f, INFINITY, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.sprite << " " << c.index << " " << c.speed);
        CInstance* i = Make(0);
        i->sprite_index = c.sprite;
        i->image_index = c.index;
        i->image_speed = c.speed;
        // Zeroed for each case, since the handler counts into one shared variable.
        ends = 0;
        Instance_AdvanceAnimation(i);
        EXPECT_FLOAT_EQ(i->image_index, c.after);
        EXPECT_EQ(ends, c.ended ? 1 : 0);
    }
    Sprite_ResetTable();
}

}  // namespace
