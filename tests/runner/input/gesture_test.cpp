// tests/runner/input/gesture_test.cpp: gestures from scripted touch sequences (touch points through the
// input state, a fake clock, 60 frames a second): the events each sequence raises, in order, with
// their event maps' keys and values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "core/async_events.h"
#include "core/builtin_registry.h"
#include "graphics/projection.h"
#include "runner/input/gesture.h"
#include "runner/interaction_builtins.h"
#include "tests/core/builtin_call.h"
#include "tests/runner/fake_clock.h"
#include "tests/runner/input/input_reset.h"

namespace {

using Pairs = std::vector<std::pair<std::string, double>>;
// Plays touches frame by frame and checks which gesture events come out, in what order and with
// what map contents. Touch calls change the input state; Frame then takes them in, runs the
// gesture step, copies the queued events with their maps, and moves the fake clock on. The event
// maps are kept here through the create and destroy hooks, which lets TearDown check that none is
// left. Tests look at the events of single frames or pick kinds out of the whole run.
std::map<int32_t, Pairs> Maps;
int32_t NextMap = 0;

// Keeps the pairs in a vector, not a keyed map, because the tests compare the order of the keys
// too. Only the numeric values are kept.
int32_t StoreMap(const AsyncMapPair* pairs, int32_t count) {
    Pairs& m = Maps[NextMap];
    for (int32_t i = 0; i < count; ++i) m.emplace_back(pairs[i].key, pairs[i].value);
    return NextMap++;
}
void DropMap(int32_t map) { Maps.erase(map); }

// Holds a copy of the event's map, so it stays readable after the gesture code destroys the
// original.
struct Raised {
    int32_t kind;
    Pairs map;
    // A missing key fails the test, and the NAN returned equals nothing, so a comparison made with
    // it fails as well.
    double Get(const std::string& key) const {
        for (const auto& [k, v] : map)
            if (k == key) return v;
        ADD_FAILURE() << "no key " << key;
        return NAN;
    }
};

// One frame in microseconds: 60 * 16667 is about one second.
constexpr int64_t kFrame = 16667;

class Gestures : public ::testing::Test {
protected:
    void SetUp() override {
        InputTest_Reset();
        Gesture_Shutdown();
        LayerMode = true;
        fake_clock::ReadTick = 0;
        Maps.clear();
        NextMap = 0;
        Async_Hooks.createMap = StoreMap;
        Async_Hooks.destroyMap = DropMap;
    }
    // The shutdown must run while DropMap is still installed, or the maps of pending events would
    // stay in Maps and fail the check.
    void TearDown() override {
        Gesture_Shutdown();
        EXPECT_TRUE(Maps.empty()) << "every event map is destroyed";
        Async_Hooks = AsyncEventHooks{};
        LayerMode = false;
        InputTest_Reset();
    }

    // One frame: the input state takes in the touches, the gesture step runs; the clock moves on.
    std::vector<Raised> Frame() {
        // Input is taken in before the gesture step, so a touch call made before Frame counts in
        // that same frame.
        IO_StartFrame();
        Gesture_ProcessFrame();
        std::vector<Raised> out;
        for (const GestureEvent& e : Gesture_QueuedEvents()) out.push_back({e.kind, Maps[e.map]});
        all.insert(all.end(), out.begin(), out.end());
        // The clock moves last, so the first Frame runs at the starting time and the n-th runs n -
        // 1 frames later.
        fake_clock::Now += kFrame;
        return out;
    }
    std::vector<Raised> Frames(int n) {
        std::vector<Raised> out;
        for (int i = 0; i < n; ++i) {
            auto f = Frame();
            out.insert(out.end(), f.begin(), f.end());
        }
        return out;
    }
    static std::vector<int32_t> Kinds(const std::vector<Raised>& events) {
        std::vector<int32_t> k;
        for (const Raised& e : events) k.push_back(e.kind);
        return k;
    }
    // Only the events of these kinds.
    std::vector<Raised> OfKinds(std::initializer_list<int32_t> kinds) const {
        std::vector<Raised> out;
        for (const Raised& e : all)
            if (std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end()) out.push_back(e);
        return out;
    }

    // As a member it exists before SetUp and until after TearDown, so both run on the fake clock.
    fake_clock::Scope clock;
    // Every event of the test in order, gathered by Frame, for gestures whose exact frame does not
    // matter.
    std::vector<Raised> all;
};

std::vector<std::string> Keys(const Pairs& p) {
    std::vector<std::string> k;
    for (const auto& [key, v] : p) k.push_back(key);
    return k;
}

// The exact key order of a one-finger event. Taps add "tapcount" at the end and drag ends add
// "isflick".
const std::vector<std::string> kOneFingerKeys = {
    "gesture", "touch", "posX", "posY", "rawposX", "rawposY", "guiposX", "guiposY", "diffX", "diffY",
    "rawdiffX", "rawdiffY", "guidiffX", "guidiffY", "rawstartposX", "rawstartposY", "guistartposX",
    "guistartposY", "viewstartposX", "viewstartposY"};

TEST_F(Gestures, TapThenDoubleTap) {
    IO_OnTouchDown(0, 100, 100);
    EXPECT_TRUE(Frame().empty());
    IO_OnTouchUp(0, 100, 100);
    // With tap counting on, the tap is reported in the frame of the release, without waiting for a
    // possible second one.
    const auto first = Frame();
    ASSERT_EQ(Kinds(first), std::vector<int32_t>{kGestureTap});
    std::vector<std::string> tapKeys = kOneFingerKeys;
    tapKeys.push_back("tapcount");
    EXPECT_EQ(Keys(first[0].map), tapKeys);
    EXPECT_EQ(first[0].Get("tapcount"), 1);
    EXPECT_EQ(first[0].Get("touch"), 0);
    EXPECT_EQ(first[0].Get("rawposX"), 100);
    EXPECT_EQ(first[0].Get("rawstartposY"), 100);

    // Pressed again within the double-tap time, two pixels away.
    IO_OnTouchDown(0, 102, 100);
    EXPECT_TRUE(Frame().empty());
    IO_OnTouchUp(0, 102, 100);
    const auto second = Frame();
    // The second release raises both events in one frame: first a tap with count 2, then the
    // double tap, which carries no count of its own.
    ASSERT_EQ(Kinds(second), (std::vector<int32_t>{kGestureTap, kGestureDoubleTap}));
    EXPECT_EQ(second[0].Get("tapcount"), 2);
    EXPECT_EQ(Keys(second[1].map), kOneFingerKeys);
    EXPECT_EQ(second[1].Get("rawposX"), 102);
    // No late single tap follows once the double tap is out.
    EXPECT_TRUE(Frames(10).empty());
}

TEST_F(Gestures, TapWithoutTapCountWaitsForTheDoubleTapTime) {
    Gesture_Tuning.tapCount = false;
    IO_OnTouchDown(0, 50, 60);
    Frame();
    IO_OnTouchUp(0, 50, 60);
    // With counting off, a tap is held back while a second press could still make it a double tap.
    // After six frames it is still pending, and it comes within the next two.
    EXPECT_TRUE(Frames(6).empty());  // 0.1 s
    const auto later = Frames(2);
    ASSERT_EQ(Kinds(later), std::vector<int32_t>{kGestureTap});
    EXPECT_EQ(later[0].Get("tapcount"), 1);
}

TEST_F(Gestures, HoldingStillStartsADrag) {
    IO_OnTouchDown(0, 100, 100);
    EXPECT_TRUE(Frames(10).empty());  // 0.167 s: past the drag time at the next frame
    // The drag time is 0.16 s. Frame 10 runs 9 * 16667 = 150003 microseconds after the first, too
    // early; frame 11 runs at 166670 and starts the drag without any movement.
    auto start = Frame();
    ASSERT_EQ(Kinds(start), std::vector<int32_t>{kGestureDragStart});
    EXPECT_EQ(start[0].Get("rawposX"), 100);
    IO_OnTouchMove(0, 104, 103);
    auto moved = Frame();
    ASSERT_EQ(Kinds(moved), std::vector<int32_t>{kGestureDragging});
    // The difference is the movement since the previous position, 104 - 100 and 103 - 100, while
    // the start position stays where the finger went down.
    EXPECT_EQ(moved[0].Get("rawdiffX"), 4);
    EXPECT_EQ(moved[0].Get("rawdiffY"), 3);
    EXPECT_EQ(moved[0].Get("rawstartposX"), 100);
    EXPECT_TRUE(Frame().empty());  // no movement, no dragging event
    IO_OnTouchUp(0, 104, 103);
    auto end = Frame();
    ASSERT_EQ(Kinds(end), std::vector<int32_t>{kGestureDragEnd});
    std::vector<std::string> endKeys = kOneFingerKeys;
    endKeys.push_back("isflick");
    EXPECT_EQ(Keys(end[0].map), endKeys);
    EXPECT_EQ(end[0].Get("isflick"), 0);
}

TEST_F(Gestures, FastReleaseIsAFlick) {
    IO_OnTouchDown(0, 100, 100);
    Frame();
    IO_OnTouchMove(0, 130, 100);  // 0.31 inch in one frame: a drag at once
    ASSERT_EQ(Kinds(Frame()), std::vector<int32_t>{kGestureDragStart});
    IO_OnTouchMove(0, 160, 100);
    ASSERT_EQ(Kinds(Frame()), std::vector<int32_t>{kGestureDragging});
    // The release is at the last position and adds no movement, so the speed must come from the
    // moves before it: about 0.31 inch a frame, or some 19 inches a second.
    IO_OnTouchUp(0, 160, 100);
    const auto end = Frame();
    // The drag end comes first and already says it is a flick; the flick event follows in the same
    // frame.
    ASSERT_EQ(Kinds(end), (std::vector<int32_t>{kGestureDragEnd, kGestureFlick}));
    EXPECT_EQ(end[0].Get("isflick"), 1);
    EXPECT_EQ(end[1].Get("rawposX"), 160);
}

TEST_F(Gestures, TwoFingersApartArePinchedOut) {
    IO_OnTouchDown(1, 100, 100);
    IO_OnTouchDown(2, 200, 100);
    Frame();
    for (int step = 1; step <= 3; ++step) {
        // The fingers are 140, 180 and 220 pixels apart after the three steps, always around x =
        // 150.
        IO_OnTouchMove(1, 100 - 20 * step, 100);
        IO_OnTouchMove(2, 200 + 20 * step, 100);
        Frame();
    }
    // Lifted exactly where the last step left them, so the release itself changes no distance.
    IO_OnTouchUp(1, 40, 100);
    IO_OnTouchUp(2, 260, 100);
    Frames(2);
    const auto pinch = OfKinds({kGesturePinchStart, kGesturePinchIn, kGesturePinchOut, kGesturePinchEnd});
    // Found once both have moved (frame 1); started with the next positions, 180 pixels apart.
    ASSERT_EQ(Kinds(pinch), (std::vector<int32_t>{kGesturePinchStart, kGesturePinchOut, kGesturePinchEnd}));
    const std::vector<std::string> keys = {
        "gesture", "touch1", "touch2", "posX1", "posY1", "rawposX1", "rawposY1", "guiposX1", "guiposY1",
        "posX2", "posY2", "rawposX2", "rawposY2", "guiposX2", "guiposY2", "midpointX", "midpointY",
        "rawmidpointX", "rawmidpointY", "guimidpointX", "guimidpointY", "relativescale", "absolutescale"};
    EXPECT_EQ(Keys(pinch[0].map), keys);
    EXPECT_EQ(pinch[0].Get("touch1"), 1);
    EXPECT_EQ(pinch[0].Get("touch2"), 2);
    EXPECT_EQ(pinch[0].Get("rawmidpointX"), 150);
    EXPECT_EQ(pinch[0].Get("relativescale"), 1);
    // 60 is finger 1's place in the second step, 100 - 40, which shows which positions the pinch
    // started from.
    EXPECT_EQ(pinch[0].Get("rawposX1"), 60);
    // The scale is the new distance over the old. With a single pinch-out event, the relative and
    // the absolute scale are the same.
    EXPECT_NEAR(pinch[1].Get("relativescale"), 220.0 / 180.0, 1e-4);
    EXPECT_NEAR(pinch[1].Get("absolutescale"), 220.0 / 180.0, 1e-4);
    EXPECT_TRUE(OfKinds({kGestureRotateStart}).empty());
}

TEST_F(Gestures, TwoFingersTurningRotate) {
    // Fingers 100 pixels apart around (150, 150), turning 2 degrees a frame.
    const auto place = [](int frame) {
        const double a = frame * 2.0 * std::numbers::pi / 180.0;
        // Rounding to whole pixels makes the real turn per frame uneven, so the test adds up the
        // reported angles and does not expect 2 degrees each time. Both fingers use the same dx
        // and dy, which keeps the midpoint at exactly (150, 150).
        const int dx = int(std::lround(50 * std::cos(a))), dy = int(std::lround(50 * std::sin(a)));
        return std::pair{std::pair{150 - dx, 150 - dy}, std::pair{150 + dx, 150 + dy}};
    };
    // Frame 0 puts the fingers down, and the 14 moves after it turn them by 28 degrees in all.
    for (int frame = 0; frame <= 14; ++frame) {
        const auto [a, b] = place(frame);
        if (frame == 0) {
            IO_OnTouchDown(1, a.first, a.second);
            IO_OnTouchDown(2, b.first, b.second);
        } else {
            IO_OnTouchMove(1, a.first, a.second);
            IO_OnTouchMove(2, b.first, b.second);
        }
        Frame();
    }
    // The lift positions are far from the fingers' last places; the checks below still expect no
    // pinch and an unchanged final angle.
    IO_OnTouchUp(1, 0, 0);
    IO_OnTouchUp(2, 0, 0);
    Frames(2);
    const auto rotate = OfKinds({kGestureRotateStart, kGestureRotating, kGestureRotateEnd});
    ASSERT_GE(rotate.size(), 3u);
    EXPECT_EQ(rotate.front().kind, kGestureRotateStart);
    EXPECT_EQ(rotate.back().kind, kGestureRotateEnd);
    EXPECT_EQ(rotate.front().Get("rawpivotX"), 150);
    EXPECT_EQ(Keys(rotate.front().map).back(), "absoluteangle");
    double sum = 0;
    // Skips the start and the end event. At least one event lies between, since three or more were
    // required above.
    for (size_t i = 1; i + 1 < rotate.size(); ++i) {
        EXPECT_EQ(rotate[i].kind, kGestureRotating);
        sum += rotate[i].Get("relativeangle");
        EXPECT_NEAR(rotate[i].Get("absoluteangle"), sum, 1e-3);
    }
    EXPECT_NEAR(rotate.back().Get("absoluteangle"), sum, 1e-3);
    // Only the size is checked, not the direction of turning. It is well under 28 because the
    // first part of the turn is spent before the gesture starts.
    EXPECT_GT(std::fabs(sum), 2.0);
    EXPECT_TRUE(OfKinds({kGesturePinchStart}).empty());
}

TEST_F(Gestures, NothingWithoutLayers) {
    // SetUp switched layers on. The touches that follow are an ordinary tap, which would otherwise
    // raise an event.
    LayerMode = false;
    IO_OnTouchDown(0, 100, 100);
    Frame();
    IO_OnTouchUp(0, 100, 100);
    // Ten frames leave room for a tap that is reported late.
    Frames(10);
    EXPECT_TRUE(all.empty());
}

TEST_F(Gestures, TuningBuiltins) {
    // Clears functions left by other tests, so that registration starts from an empty table.
    Builtin_FreeAll();
    RegisterInteractionFunctions();  // with layers the gesture family follows
    using builtin_test::CallReal;
    using builtin_test::Real;
    builtin_test::Call("gesture_double_tap_time", {Real(0.5)});
    EXPECT_EQ(CallReal("gesture_get_double_tap_time"), 0.5);
    // Scripts give seconds while the tuning keeps microseconds: 0.5 becomes 500000.
    EXPECT_EQ(Gesture_Tuning.doubleTapTime, 500000);
    builtin_test::Call("gesture_tap_count", {Real(0)});
    EXPECT_EQ(CallReal("gesture_get_tap_count"), 0);
    builtin_test::Call("gesture_flick_speed", {Real(3.5)});
    EXPECT_EQ(CallReal("gesture_get_flick_speed"), 3.5);
    // Not set in this test, so this is the default, compared with a tolerance because it is a
    // converted fraction.
    EXPECT_NEAR(CallReal("gesture_get_drag_time"), 0.16, 1e-9);
    Builtin_FreeAll();
}

}  // namespace
