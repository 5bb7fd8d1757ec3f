// tests/runner/input/gesture_dispatch_test.cpp: where gesture events go: global gesture events reach
// every instance of the objects that have them, with "event_data" set to the event's map during the
// event only; an instance made by a handler waits for the next event; instance events need the
// point inside the instance.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/async_events.h"
#include "core/event_context.h"
#include "core/runner_globals.h"
#include "graphics/projection.h"
#include "runner/input/gesture.h"
#include "tests/runner/fake_clock.h"
#include "tests/runner/input/input_reset.h"
#include "tests/world/world_fixture.h"
#include "world/event.h"

namespace {

using world_test::Behaviour;
using world_test::Def;

int32_t NextMap = 0;

class GestureDispatch : public world_test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        InputTest_Reset();
        Gesture_Shutdown();
        LayerMode = true;
        fake_clock::ReadTick = 0;
        NextMap = 10;
        Async_Hooks.createMap = [](const AsyncMapPair*, int32_t) { return NextMap++; };
    }
    void TearDown() override {
        Gesture_Shutdown();
        Async_Hooks = AsyncEventHooks{};
        LayerMode = false;
        InputTest_Reset();
        WorldFixture::TearDown();
    }
    void Frame() {
        IO_StartFrame();
        Gesture_ProcessFrame();
        fake_clock::Now += 16667;
    }

    fake_clock::Scope clock;
};

TEST_F(GestureDispatch, GlobalTapReachesEveryInstanceWithItsMap) {
    // Object 0 has the global tap, object 1 the instance tap (and no shape, so the point misses it).
    LoadObjects({Def("global", -1, {{kEventGesture, kGestureGlobalBase + kGestureTap, 0}}),
                 Def("local", -1, {{kEventGesture, kGestureTap, 1}})});
    std::vector<std::string> seen;
    int made = 0;
    Behaviour[0] = [&](CInstance* self, CInstance*) {
        seen.push_back("global " + std::to_string(self->id) + " map " + std::to_string(RunnerGlobals.eventDataMap));
        // The first handler makes another instance of its object: it waits for the next event.
        if (made++ == 0) Make(0);
    };
    Behaviour[1] = [&](CInstance*, CInstance*) { seen.push_back("local"); };
    const int32_t a = Make(0)->id, b = Make(0)->id;
    Make(1);
    IO_OnTouchDown(0, 5, 5);
    Frame();
    IO_OnTouchUp(0, 5, 5);
    Frame();
    ASSERT_EQ(Gesture_QueuedEvents().size(), 1u);
    const int32_t map = Gesture_QueuedEvents()[0].map;
    EXPECT_EQ(seen, (std::vector<std::string>{"global " + std::to_string(a) + " map " + std::to_string(map),
                                              "global " + std::to_string(b) + " map " + std::to_string(map)}));
    EXPECT_EQ(RunnerGlobals.eventDataMap, -1);
    EXPECT_TRUE(Gesture_QueuedEvents()[0].ids.empty());
}

}  // namespace
