// tests/runner/frame_fixture.h: the world fixture on a fake clock with the main loop's state reset, and a log that handlers write to.
#pragma once

#include <string>
#include <vector>

#include "core/frame_timer.h"
#include "core/runner_settings.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/surface.h"
#include "room/room_table.h"
#include "runner/do_a_step.h"
#include "runner/main_loop.h"
#include "tests/runner/fake_clock.h"
#include "tests/world/world_fixture.h"

class FrameFixture : public world_test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        MainLoop = MainLoopState{};
        MainLoop.running = true;
        FrameCounter = 0;
        StepStartTime = 0;
        StepDeltaTime = 0;
        GameClock = FrameTimer{};
        LayerMode = false;
        GraphicsDevice.alternateSync = false;
        GraphicsDevice.resetPending = 0;
        RunnerSettings.sleepMargin = 10;
        room.speed = 30;
        Runner_EnterMainLoop();
    }
    void TearDown() override {
        MainLoop = MainLoopState{};
        LayerMode = false;
        GameClock = FrameTimer{};
        FrameCounter = 0;
        // A frame's draw pass makes the application surface; the next test starts with none.
        Surface_ResetAll();
        WorldFixture::TearDown();
    }

    // Handler `code` appends what `text` makes of (self) to the log, then does `then`.
    void Log(int code, std::function<std::string(CInstance*)> text, std::function<void(CInstance*)> then = nullptr) {
        world_test::Behaviour[code] = [this, text, then](CInstance* self, CInstance*) {
            log.push_back(text(self));
            if (then) then(self);
        };
    }

    std::vector<std::string> log;
    fake_clock::Scope clock;
};
