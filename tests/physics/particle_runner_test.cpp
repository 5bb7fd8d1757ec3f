// tests/physics/particle_runner_test.cpp: a game run by the runner program that makes particles in its room's physics world: a moving block of water pushes a resting one, and a zombie particle is gone after the first frame's step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/fixtures/game_code.h"
#include "tests/fixtures/process_run.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"

namespace {

// physics_particle_group_begin(0, 0, x, 100, 0, speed, 0, 0, colour, 1, 1, 0), a 10-pixel box, end.
std::string Block(int x, int speed) {
    std::ostringstream s;
    // Arguments are pushed last to first, so the list reads backwards: its final 0, 0, x, 100 are
    // the call's first four. Each popz drops a call's result to keep the stack level.
    for (int arg : {0, 1, 1, 0xFF, 0, 0, speed, 0, 100, x, 0, 0}) s << "pushi " << arg << "\nconv.i.v\n";
    s << "call.i physics_particle_group_begin 12\npopz.v\n"
         "pushi 10\nconv.i.v\npushi 10\nconv.i.v\ncall.i physics_particle_group_box 2\npopz.v\n"
         "call.i physics_particle_group_end 0\npopz.v\n";
    return s.str();
}

// Shows the text followed by the value of one built-in call without arguments (or with one integer).
std::string Say(const char* text, const char* call, int argument = -1) {
    std::ostringstream s;
    s << "push.s \"" << text << "\"\n";
    // A negative argument means none, so this helper cannot pass a negative number to the call.
    if (argument >= 0) s << "pushi " << argument << "\nconv.i.v\ncall.i " << call << " 1\n";
    else s << "call.i " << call << " 0\n";
    // The number becomes a string and is joined to the text, then goes through global.said so that
    // it can be pushed as a variable for the call.
    s << "conv.v.s\nadd.s.s\npop.v.s global.said\npush.v global.said\ncall.i show_debug_message 1\npopz.v\n";
    return s.str();
}

TEST(ParticleRun, WaterPushesWaterAndAZombieGoesInARealRun) {
    FormWriter game;
    // The radius comes first because it sets the spacing of particles made later: 0.75 of a
    // 4-pixel diameter is 3 pixels, and seven positions span 18 of the box's 20. The blocks'
    // facing sides are 80 pixels apart; at 120 pixels per second they meet after about two thirds
    // of a second.
    const std::string creation = "pushi 2\nconv.i.v\ncall.i physics_particle_set_radius 1\npopz.v\n" + Block(100, 120) +
                                 Block(200, 0) +
                                 // physics_particle_create(zombie, 400, 400, 0, 0, 0, 1, 0)
                                 "pushi 0\nconv.i.v\npushi 1\nconv.i.v\npushi 0\nconv.i.v\npushi 0\nconv.i.v\npushi 0\nconv.i.v\n"
                                 "pushi 400\nconv.i.v\npushi 400\nconv.i.v\npushi 2\nconv.i.v\ncall.i physics_particle_create 8\npopz.v\n"
                                 "pushi 0\npop.v.i global.steps\n" +
                                 Say("made ", "physics_particle_count");
    game.codes.push_back(GameCode("room_creation", creation.c_str(), &game.stringTable));
    // Each bf jumps over its report unless the counter matches. The second step event sees the
    // world after one physics step; the 60th reads group 1, the block made second and at rest, and
    // ends the game.
    const std::string step = "push.v global.steps\npushi 1\nadd.i.v\npop.v.v global.steps\n"
                             "push.v global.steps\npushi 2\nset.i.v eq\nbf later\n" +
                             Say("after one step ", "physics_particle_count") +
                             "later:\npush.v global.steps\npushi 60\nset.i.v eq\nbf done\n" +
                             Say("resting block's speed ", "physics_particle_group_get_vel_x", 1) +
                             "call.i game_end 0\npopz.v\ndone:\n";
    // The order of codes matters: room_creation is index 0, which the room's creationCode names,
    // and this one is index 1.
    game.codes.push_back(GameCode("watcher_step", step.c_str(), &game.stringTable));
    FormObject watcher;
    watcher.name = "watcher";
    watcher.events = {{3, 0, 1}};
    game.objects = {watcher};
    FormRoom room;
    room.name = "rm_tank";
    room.creationCode = 0;
    room.physicsWorld = true;
    // Without gravity the blocks stay level and meet head on.
    room.gravityY = 0.0f;
    // Without an instance of the watcher no step event would run, and nothing would end the game.
    room.instances = {FormRoomInstance{}};
    room.instances[0].id = 100001;
    game.rooms = {room};
    game.header.roomOrder = {0};
    game.header.lastInstanceId = 100001;

    char pattern[] = "/tmp/particlerunXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    const std::vector<uint8_t> bytes = game.Build();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // runner opens it.
    std::ofstream(folder + "tank.win", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Both variables are set before the start so that the runner inherits them: it needs no
    // display, and its data directory lies in the temporary folder.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const ProcessRun r = ProcessRun_Start(RUNNER_EXECUTABLE, {"-game", folder + "tank.win"}, folder, std::chrono::seconds(120));
    // Removed before the checks, since a failed ASSERT leaves the test at once.
    std::system(("rm -rf '" + folder + "'").c_str());

    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Two 7 x 7 blocks and the zombie; then the zombie is gone.
    EXPECT_NE(r.out.find("made 99\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("after one step 98\n"), std::string::npos) << r.out;
    const size_t at = r.out.find("resting block's speed ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // 22 is the length of the label including its last space; atof stops at the line's end.
    const double speed = std::atof(r.out.c_str() + at + 22);
    EXPECT_GT(speed, 20.0) << "the moving block ran into it and passed it some of its 120 pixels per second";
    EXPECT_LT(speed, 120.0);
}

}  // namespace
