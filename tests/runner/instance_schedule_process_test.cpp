// tests/runner/instance_schedule_process_test.cpp: an instance's alarm, path and timeline set in its Create event and carried with it into the next room, beside an instance that never sets them, played by the runner program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/game_code.h"
#include "tests/fixtures/game_play.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr auto Say = GamePlay_Say;

// Each piece pushes one text; Then joins the one before and the next with a space between.
std::string Text(const std::string& value) { return value + "call.i string 1\n"; }
std::string Then(const std::string& next) { return "push.s \" \"\nconv.s.v\nadd.v.v\n" + next + "add.v.v\n"; }
std::string Frame() { return Text("push.v global.f\n"); }
std::string Read(const char* variable) { return Then(Text("push.v self.%" + std::string(variable) + "\n")); }

enum : int { kCtrl, kWalker, kPlain };

// ctrl (persistent) counts frames in its Begin Step, moves to the second room on frame 2 and ends the
// game on frame 13. The walker (persistent) sets alarm 1 to 3, starts along a 100-pixel path at 10
// pixels a step that stops at its end, and runs a timeline with a moment at step 2; it prints its x
// and path position each Step. plain, in the first room only, prints what it never set.
std::vector<uint8_t> ScheduleGame() {
    FormWriter game;
    auto& s = game.stringTable;
    const auto add = [&](const char* name, const std::string& code) {
        game.codes.push_back(GameCode(name, code, &s));
        return uint32_t(game.codes.size() - 1);
    };
    FormObject ctrl, walker, plain;
    ctrl.name = "ctrl";
    ctrl.persistent = true;
    ctrl.events = {{0, 0, add("gml_Object_ctrl_Create_0", "pushi 0\npop.v.i global.f\n")},
                   {3, 1, add("gml_Object_ctrl_Step_1",
                              "push.v global.f\npushi 1\nadd.i.v\npop.v.v global.f\n"
                              "push.v global.f\npushi 2\nset.i.v eq\nbf stay\npushi 1\nconv.i.v\ncall.i room_goto 1\npopz.v\nstay:\n"
                              "push.v global.f\npushi 13\nset.i.v eq\nbf on\ncall.i game_end 0\npopz.v\non:\n")}};
    walker.name = "walker";
    walker.persistent = true;
    walker.events = {
        {0, 0, add("gml_Object_walker_Create_0",
                   "pushi 3\nconv.i.v\npushi 1\npop.v.v self.%alarm[]\n"
                   "pushi 1\nconv.i.v\npushi 0\nconv.i.v\npushi 10\nconv.i.v\npushi 0\nconv.i.v\ncall.i path_start 4\npopz.v\n"
                   "pushi 0\npop.v.i self.%timeline_index\npushi 1\npop.v.b self.%timeline_running\n")},
        {3, 0, add("gml_Object_walker_Step_0", Say("walker ", Frame() + Read("x") + Read("path_position")))},
        {2, 1, add("gml_Object_walker_Alarm_1", Say("alarm ", Frame()))},
        {7, 8, add("gml_Object_walker_Other_8", Say("path end ", Frame() + Read("x")))},
    };
    plain.name = "plain";
    plain.events = {{3, 0, add("gml_Object_plain_Step_0",
                               Say("plain ", Text("push.v self.%path_index\n") + Read("path_scale") + Read("path_speed") +
                                                 Read("timeline_index") + Read("timeline_speed") + Read("timeline_running") +
                                                 Then(Text("pushi 0\npush.v self.%alarm[]\n"))))}};
    game.objects = {ctrl, walker, plain};

    FormPath line;
    line.name = "pth_line";
    line.points = {{0, 0, 100}, {100, 0, 100}};
    game.paths = {line};
    FormTimeline timeline;
    timeline.name = "tl_moment";
    timeline.moments = {{2, add("gml_Timeline_tl_moment_2", Say("moment ", Frame()))}};
    game.timelines = {timeline};

    FormRoom first, second;
    first.name = "rm_first";
    second.name = "rm_second";
    for (int o : {kCtrl, kWalker, kPlain}) {
        FormRoomInstance placed;
        placed.object = o;
        placed.id = 100001 + int32_t(first.instances.size());
        first.instances.push_back(placed);
    }
    game.rooms = {first, second};
    game.header.roomOrder = {0, 1};
    game.header.lastInstanceId = 100003;
    return game.Build();
}

// The alarm fires, the timeline's moment runs and the path goes on in the second room as they would
// have in the first; the instance that set none of them reads their defaults.
TEST(InstanceScheduleGame, AnAlarmAPathAndATimelineGoOnInTheRoomTheirInstanceIsCarriedInto) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, ScheduleGame());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    // Frame 2, whose Begin Step asks for the room change, runs no Step. x is a
    // float, so some of its steps along the path print with decimals.
    const std::vector<std::string> expected = {
        "walker 1 0 0", "plain -1 1 0 -1 1 0 -1", "walker 3 10 0.10", "moment 4", "alarm 4", "walker 4 20 0.20",
        "walker 5 30.00 0.30", "walker 6 40 0.40", "walker 7 50 0.50", "walker 8 60.00 0.60", "walker 9 70.00 0.70",
        "walker 10 80.00 0.80", "walker 11 90.00 0.90", "path end 11 100", "walker 12 100 1"};
    EXPECT_EQ(GamePlay_LinesStarting(r.out, {"plain ", "walker ", "alarm ", "moment ", "path end "}), expected) << r.out << r.err;
}

}  // namespace
