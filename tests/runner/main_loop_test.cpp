// tests/runner/main_loop_test.cpp: frame pacing and the fps count on a fake clock, a room change requested mid-frame, and the debugger pause.
#include "runner/main_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "net/debugger/debug_link.h"
#include <vector>

#include "core/object_base.h"
#include "core/pending_room.h"
#include "core/platform_paths.h"
#include "core/shell_hooks.h"
#include "core/variable_names.h"
#include "host/gpu/gpu_device.h"
#include "host/gpu/recording_device.h"
#include "room/game_save.h"
#include "room/room_switch.h"
#include "room/room_table.h"
#include "tests/core/env_scope.h"
#include "tests/runner/console_log.h"
#include "tests/runner/frame_fixture.h"
#include "world/event.h"

namespace {

using world_test::Def;

constexpr int64_t k2To32 = int64_t(1) << 32;

class FrameTest : public FrameFixture {};

TEST_F(FrameTest, WaitFollowsTheRoomSpeed) {
    MainLoop.frameWaitOn = false;  // only the computed wait is looked at
    fake_clock::ReadTick = 0;
    struct Case {
        int32_t speed;
        int64_t clockAt;      // where the clock stands when the frame begins
        int64_t frameStart;   // relative to clockAt: minus the work done since, or ahead of the clock
        int64_t wait;
        int32_t speedAfter;
    };
    const Case kCases[] = {
        {30, 0, -10000, 23333, 30},
        {60, 0, -20000, 0, 60},
        {0, 0, 0, 1000000, 1},              // a speed of 0 becomes 1 in the room
        {-4, 0, 0, 1000000, 1},
        {30, 3 * k2To32, -10000, 23333, 30},  // hours into the run: no 32-bit wrap
        {30, 0, 50000, 33333, 30},            // the clock went backwards: the frame starts now
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " at " << c.clockAt << " start " << c.frameStart);
        room.speed = c.speed;
        fake_clock::Now = c.clockAt;
        MainLoop.frameStart = c.clockAt + c.frameStart;
        Runner_DoFrame();
        EXPECT_EQ(MainLoop.frameWait, c.wait);
        EXPECT_EQ(room.speed, c.speedAfter);
        EXPECT_EQ(GraphicsFrame.targetFrameRate, c.speedAfter);
    }

    Runner_SetCurrentRoom(nullptr);  // between rooms: 60 frames a second
    MainLoop.frameStart = fake_clock::Now;
    Runner_DoFrame();
    EXPECT_EQ(MainLoop.frameWait, 16666);
    Runner_SetCurrentRoom(&room);
}

TEST_F(FrameTest, AlternateSyncAndAnUnfixedLayerClockDoNotWait) {
    GraphicsDevice.alternateSync = true;
    MainLoop.frameStart = fake_clock::Now;
    Runner_DoFrame();
    EXPECT_EQ(MainLoop.frameWait, 0);
    EXPECT_TRUE(fake_clock::Sleeps.empty());
    GraphicsDevice.alternateSync = false;

    LayerMode = true;
    GameClock.SetRate(0.0);
    for (int frame = 0; frame < 3; ++frame) {
        MainLoop.frameStart = fake_clock::Now;
        Runner_DoFrame();
        EXPECT_EQ(MainLoop.frameWait, 0);
    }
    GameClock.SetRate(50.0);  // a fixed game speed paces the frames instead of the room speed
    MainLoop.frameStart = fake_clock::Now;
    Runner_DoFrame();
    EXPECT_NEAR(double(MainLoop.frameWait), 20000.0, 2.0);
    EXPECT_EQ(GraphicsFrame.targetFrameRate, 50);
}

TEST_F(FrameTest, FramesArePacedAndCountedEachSecond) {
    std::vector<int64_t> starts;
    for (int frame = 0; frame < 65; ++frame) {
        Runner_DoFrame();
        starts.push_back(MainLoop.frameStart);
        if (frame == 20) {
            EXPECT_EQ(MainLoop.fps, 0);  // the first second is not over
        }
    }
    for (size_t k = 1; k < starts.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_GE(starts[k] - starts[k - 1], 33333);
        EXPECT_LE(starts[k] - starts[k - 1], 33340);
    }
    EXPECT_EQ(MainLoop.fps, 30);
    EXPECT_EQ(FrameCounter, 65);
    EXPECT_NEAR(double(StepDeltaTime), 33333.0, 10.0);
}

// Sleeps that wake this much after their time.
int64_t WakeLateness = 0;
void LateSleep(int64_t microseconds) {
    fake_clock::Sleep(microseconds);
    fake_clock::Now += WakeLateness;
}

// Wake-ups a little late keep every frame on the schedule, so the lateness does not add up; one past
// the allowance (a stall) starts the schedule again from when it ended.
TEST_F(FrameTest, LateWakeUpsKeepTheScheduleAndAStallRestartsIt) {
    SystemClock_SetSource(fake_clock::Read, LateSleep);
    WakeLateness = 150;
    Runner_DoFrame();
    const int64_t first = MainLoop.frameStart;
    for (int frame = 1; frame <= 64; ++frame) {
        Runner_DoFrame();
        ASSERT_EQ(MainLoop.frameStart, first + frame * 33333) << frame;
    }
    EXPECT_EQ(MainLoop.fps, 30);
    WakeLateness = 5000;
    Runner_DoFrame();
    const int64_t late = MainLoop.frameStart;
    EXPECT_GE(late - first, 65 * 33333 + 5000);
    EXPECT_LE(late - first, 65 * 33333 + 5010);
    WakeLateness = 0;
    Runner_DoFrame();
    EXPECT_EQ(MainLoop.frameStart, late + 33333);
    WakeLateness = 0;
}

// The loop handles the window's messages once a frame, after the wait, whether the frame waits or not;
// a quit met there ends the frame before it is counted.
TEST_F(FrameTest, EachFrameHandlesTheMessagesOnceAfterItsWait) {
    static int pumps;
    static bool quitAtPump;
    Shell_Hooks.processMessages = [] {
        ++pumps;
        if (quitAtPump) MainLoop.running = false;
    };
    struct Case {
        const char* name;
        int64_t frameStart;  // relative to the clock
        bool waitOn, alternateSync;
    };
    const Case kCases[] = {
        {"a wait", 0, true, false},
        {"a late frame", -50000, true, false},
        {"alternate sync", 0, true, true},
        {"the wait switched off", 0, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        pumps = 0;
        MainLoop.frameStart = fake_clock::Now + c.frameStart;
        MainLoop.frameWaitOn = c.waitOn;
        GraphicsDevice.alternateSync = c.alternateSync;
        Runner_DoFrame();
        EXPECT_EQ(pumps, 1);
    }
    MainLoop.frameWaitOn = true;
    GraphicsDevice.alternateSync = false;
    quitAtPump = true;
    const int32_t counted = MainLoop.framesCounted;
    Runner_DoFrame();
    quitAtPump = false;
    EXPECT_EQ(MainLoop.framesCounted, counted);
    Shell_Hooks.processMessages = ShellHooks{}.processMessages;
}

TEST_F(FrameTest, DebuggerPauseWaitsAndCountsButRunsNoStep) {
    LoadObjects({Def("stepper", -1, {{kEventStep, 0, 0}})});
    Make(0);
    Log(0, [](CInstance*) { return std::string("step"); });
    Debugger.paused = true;
    Runner_DoFrame();
    Debugger.paused = false;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(FrameCounter, 0);
    EXPECT_EQ(MainLoop.framesCounted, 1);
    EXPECT_GE(fake_clock::Now, 33333);
}

// Rooms 0 and 1 from the room table, a persistent recorder in room 0, and a recording device so
// that presents can be counted.
class RoomChangeTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        RunnerHeadless = false;  // a headless run would end once its first room is built
        Room_Init();
        Room_Add();
        Room_Add();
        GR_D3D_DeviceFactory = [](const GpuDeviceParams& params) {
            return GpuDevice_CreateRecording(GpuDevice_CreateNull(params, nullptr));
        };
        ASSERT_TRUE(GR_D3D_Init(nullptr, 640, 480, 0));
    }
    void TearDown() override {
        GR_Shutdown();
        GR_D3D_DeviceFactory = nullptr;
        Game_End();
        Room_Free();
        RunnerHeadless = true;
        FrameFixture::TearDown();
    }
    int Presents() {
        int count = 0;
        for (const std::string& line : *GpuRecording_Calls(ActiveGpuDevice)) count += line == "Present";
        return count;
    }
};

TEST_F(RoomChangeTest, StepEndsAtThePassAndTheSwitchFollowsThePresent) {
    LoadObjects({Def("recorder", -1,
                     {{kEventStep, 0, 0}, {kEventStep, 2, 1}, {kEventOther, 5, 2}, {kEventOther, 4, 3}})});
    int32_t request = kPendingNone;
    Log(0, [](CInstance*) { return "step in " + std::to_string(CurrentRoomIndex); },
        [&](CInstance*) { PendingRoom = request; });
    Log(1, [](CInstance*) { return std::string("end step"); });
    Log(2, [](CInstance*) { return std::string("room end"); });
    Log(3, [](CInstance*) { return "room start " + std::to_string(CurrentRoomIndex); });

    Room_Start(0, true);
    CInstance* mover = CurrentRoom->CreateInstanceAtDepth(10.0f, 10.0f, 0.0f, 0);
    mover->persistent = true;
    mover->SetHSpeed(3.0f);
    const int presentsBefore = Presents();

    request = 1;
    Runner_DoFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"step in 0", "room end", "room start 1"}));
    EXPECT_EQ(CurrentRoomIndex, 1);
    EXPECT_EQ(PendingRoom, kPendingNone);
    EXPECT_EQ(FrameCounter, 0);                    // the step did not finish
    ASSERT_NE(CurrentRoom->active.head, nullptr);  // the carried copy
    EXPECT_EQ(CurrentRoom->active.head->x, 10.0f); // no motion ran
    EXPECT_EQ(Presents(), presentsBefore);         // a switch skips the present
    EXPECT_TRUE(MainLoop.running);

    log.clear();
    request = kPendingNone;
    Runner_DoFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"step in 1", "end step"}));
    EXPECT_EQ(CurrentRoom->active.head->x, 13.0f);
    EXPECT_EQ(FrameCounter, 1);
    EXPECT_EQ(Presents(), presentsBefore + 1);

    log.clear();
    request = kPendingEndGame;
    Runner_DoFrame();
    EXPECT_EQ(log, std::vector<std::string>{"step in 1"});
    EXPECT_FALSE(MainLoop.running);                // the loop stops after this frame
    EXPECT_EQ(Presents(), presentsBefore + 2);     // ending the game still presents
}

TEST_F(RoomChangeTest, RoomCodeMinus300LoadsTheNamedSavedGameAtTheNextStep) {
    char pattern[] = "/tmp/pendingloadXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    EnvScope data("XDG_DATA_HOME", pattern);
    ASSERT_TRUE(PlatformPaths_SetGameName("game"));
    Variable_InitNameTables(1, 1);
    GlobalScriptObject = VxObjectBase_Alloc(1, kKindUnset, false);
    LoadObjects({Def("requester", -1, {{kEventStep, 0, 0}})});
    int32_t request = kPendingNone;
    Log(0, [](CInstance*) { return "step in " + std::to_string(CurrentRoomIndex); },
        [&](CInstance*) { PendingRoom = request; });
    Room_Start(0, true);
    CurrentRoom->CreateInstanceAtDepth(0.0f, 0.0f, 0.0f, 0)->persistent = true;
    Game_Save("slot.sav");
    request = 1;
    Runner_DoFrame();
    ASSERT_EQ(CurrentRoomIndex, 1);

    DebugConsoleLog console;
    QueuedLoadName = "slot.sav";
    request = kPendingLoadGame;
    Runner_DoFrame();
    EXPECT_EQ(PendingRoom, kPendingNone);
    EXPECT_EQ(CurrentRoomIndex, 1);  // queued, applied when the next step starts
    EXPECT_TRUE(MainLoop.running);
    request = kPendingNone;
    log.clear();
    Runner_DoFrame();
    EXPECT_EQ(CurrentRoomIndex, 0);
    EXPECT_EQ(log, std::vector<std::string>{"step in 0"});
    EXPECT_EQ(console.Take(), "");

    // A name that finds no file, and no name at all, are said and change nothing.
    for (const char* name : {"absent.sav", ""}) {
        QueuedLoadName = name;
        request = kPendingLoadGame;
        Runner_DoFrame();
        request = kPendingNone;
        Runner_DoFrame();
        EXPECT_EQ(CurrentRoomIndex, 0);
    }
    EXPECT_EQ(console.Take(), "WARNING: Game load failed, absent.sav not found\n"
                              "WARNING: Game load failed, null filename passed\n");
    QueuedLoadName.clear();
    VxObjectBase_Free(GlobalScriptObject);
    GlobalScriptObject = nullptr;
    Variable_FreeNameArrays();
    Variable_CreateNameArrays();
    Variable_InitNameTables(0, 0);
    std::filesystem::remove_all(pattern);
}

}  // namespace
