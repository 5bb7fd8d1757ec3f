// tests/runner/script_object_game_test.cpp: a bytecode game with script objects on, started and run for real frames by the runner program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "tests/fixtures/game_code.h"
#include "tests/fixtures/process_run.h"
#include "tools/packer/bytecode_assembler.h"
#include "tools/packer/formwriter.h"

namespace {

std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Codes 0 .. 5 and scripts 0 .. 1; script i runs code i + 3.
enum : uint32_t { kGlobInit, kHeroCreate, kHeroStep, kSetupScript, kGreetScript, kRoomCreation };

// The game: a GLOB block sets globals and an instance variable of the global object; the script
// "scr_setup" (run once at start) defines the function "greet" as a global; the first room's
// instance writes its own variables through self, then through an object value, reads them back,
// and calls the function from its step event.
std::vector<uint8_t> ScriptObjectGame() {
    FormWriter game;
    game.header.infoFlags |= kHeaderFlagScriptObjects;
    auto& s = game.stringTable;
    game.codes.resize(6);
    game.codes[kGlobInit] = GameCode("gml_GlobalScript_init", R"(
        b start
        push.v self.reserved0
        push.v self.reserved1
    start:
        pushi 40
        pop.v.i global.answer
        push.s "from glob"
        pop.v.s self.note
        push.v global.answer
        pushi 2
        add.i.v
        pop.v.v global.answer
        push.s "glob "
        push.v global.answer
        conv.v.s
        add.s.s
        push.s " "
        add.s.s
        push.v self.note
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
    )", &s);
    game.codes[kHeroCreate] = GameCode("gml_Object_hero_Create_0", R"(
        pushi 5
        pop.v.i self.hp
        pushi 0
        pop.v.i self.ticks
        call.i @@This@@ 0
        pop.v.v global.me
        pushi 7
        conv.i.v
        push.v global.me
        pop.v.v -9.hp
        push.s "hp "
        push.v self.hp
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
    )", &s);
    game.codes[kHeroStep] = GameCode("gml_Object_hero_Step_0", R"(
        push.v global.me
        push.v -9.ticks
        pushi 1
        add.i.v
        push.v global.me
        pop.v.v -9.ticks
        push.s "tick "
        push.v self.ticks
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        push.v self.ticks
        pushi 2
        set.i.v eq
        bf done
        push.v global.me
        push.v -9.hp
        call.i @@GlobalScope@@ 0
        push.v global.greet
        call.v 1
        call.i show_debug_message 1
        popz.v
        call.i game_end 0
        popz.v
    done:
    )", &s);
    game.codes[kSetupScript] = GameCode("gml_Script_scr_setup", R"(
        push.i 100001
        conv.i.v
        call.i @@script_ref@@ 1
        pop.v.v global.greet
        push.s "setup"
        conv.s.v
        call.i show_debug_message 1
        popz.v
        exit.i
    )", &s);
    // A function compiled inside "scr_setup": it joins that script's block, so only the script
    // runs at start.
    game.codes[kGreetScript] = GameCode("gml_Script_greet", R"(
        push.s "hello "
        push.v arg.0
        conv.v.s
        add.s.s
        conv.s.v
        ret.v
    )", &s);
    game.codes[kGreetScript]->joinsBlockOf = kSetupScript;
    game.codes[kRoomCreation] = GameCode("gml_RoomCC_rm_first_Create", R"(
        push.s "room "
        push.v global.answer
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
    )", &s);
    game.codes[kGreetScript]->argumentWord = 1;
    game.scripts = {FormScript{"scr_setup", kSetupScript}, FormScript{"greet", kGreetScript}};
    game.globalInitCodes = {kGlobInit};
    FormObject hero;
    hero.name = "hero";
    hero.events = {{0, 0, kHeroCreate}, {3, 0, kHeroStep}};
    game.objects = {hero};
    FormRoom room;
    room.name = "rm_first";
    room.creationCode = kRoomCreation;
    room.instances = {FormRoomInstance{}};
    room.instances[0].id = 100001;
    game.rooms = {room};
    game.header.roomOrder = {0};
    game.header.lastInstanceId = 100001;
    return game.Build();
}

TEST(ScriptObjectGame, GlobalScriptsRunWithTheGlobalObjectAndTheFirstRoomPlaysItsFrames) {
    char pattern[] = "/tmp/scriptgameXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    const std::string path = folder + "objects.win";
    const std::vector<uint8_t> bytes = ScriptObjectGame();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const ProcessRun r = ProcessRun_Start(RUNNER_EXECUTABLE, {"-game", path}, folder, std::chrono::seconds(120));
    std::system(("rm -rf '" + folder + "'").c_str());

    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The GLOB block first, then the scripts once each, the room's creation code, the instance.
    const std::vector<std::string> expected = {"glob 42 from glob", "setup", "hp 7", "room 42",
                                               "tick 1", "tick 2", "hello 7"};
    std::vector<std::string> said;
    for (const std::string& line : Lines(r.out)) {
        for (const std::string& e : expected) {
            if (line == e) said.push_back(line);
        }
    }
    EXPECT_EQ(said, expected) << r.out << r.err;
}

// A hero keeps itself in a global and destroys itself at once; from its second step on, a watcher
// uses the stale value: instance_exists, a with over it, then the given read or write through it.
std::vector<uint8_t> StaleInstanceGame(const std::string& access) {
    FormWriter game;
    game.header.infoFlags |= kHeaderFlagScriptObjects;
    auto& s = game.stringTable;
    game.codes.push_back(GameCode("gml_Object_hero_Create_0", R"(
        pushi 5
        pop.v.i self.hp
        call.i @@This@@ 0
        pop.v.v global.me
        call.i instance_destroy 0
        popz.v
    )", &s));
    game.codes.push_back(GameCode("gml_Object_watcher_Create_0", R"(
        pushi 0
        pop.v.i global.ticks
    )", &s));
    game.codes.push_back(GameCode("gml_Object_watcher_Step_0", R"(
        push.v global.ticks
        pushi 1
        add.i.v
        pop.v.v global.ticks
        push.v global.ticks
        pushi 2
        set.i.v eq
        bf done
        push.s "exists "
        push.v global.me
        call.i instance_exists 1
        conv.v.s
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        push.v global.me
        call.i string 1
        popz.v
        push.v global.me
        pushenv.object leave
    body:
        push.s "inside with"
        conv.s.v
        call.i show_debug_message 1
        popz.v
    leave:
        popenv body
        push.s "after with"
        conv.s.v
        call.i show_debug_message 1
        popz.v
    )" + access + R"(
        push.s "after access"
        conv.s.v
        call.i show_debug_message 1
        popz.v
        call.i game_end 0
        popz.v
    done:
    )", &s));
    FormObject hero, watcher;
    hero.name = "hero";
    hero.events = {{0, 0, 0}};
    watcher.name = "watcher";
    watcher.events = {{0, 0, 1}, {3, 0, 2}};
    game.objects = {hero, watcher};
    FormRoom room;
    room.name = "rm_first";
    room.instances = {FormRoomInstance{}, FormRoomInstance{}};
    room.instances[0].id = 100001;
    room.instances[1].id = 100002;
    room.instances[1].object = 1;
    game.rooms = {room};
    game.header.roomOrder = {0};
    game.header.lastInstanceId = 100002;
    return game.Build();
}

// The destroyed instance's memory must not be reached through the value: it names no object, so
// the access fails with the error of a reference to nothing and the runner ends cleanly.
TEST(ScriptObjectGame, AValueNamingADestroyedInstanceNamesNoObject) {
    const struct {
        const char* what;
        const char* access;
    } cases[] = {
        {"read", "push.v global.me\npush.v -9.hp\npopz.v\n"},
        {"write", "pushi 3\nconv.i.v\npush.v global.me\npop.v.v -9.hp\n"},
    };
    for (const auto& c : cases) {
        char pattern[] = "/tmp/staleinstXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string folder = std::string(pattern) + "/";
        const std::string path = folder + "stale.win";
        const std::vector<uint8_t> bytes = StaleInstanceGame(c.access);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        const ProcessRun r = ProcessRun_Start(RUNNER_EXECUTABLE, {"-game", path}, folder, std::chrono::seconds(120));
        std::system(("rm -rf '" + folder + "'").c_str());

        EXPECT_EQ(r.signal, 0) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << c.what << "\n" << r.err;
        const std::vector<std::string> lines = Lines(r.out);
        auto said = [&](const std::string& text) {
            for (const std::string& l : lines) {
                if (l == text) return true;
            }
            return false;
        };
        EXPECT_TRUE(said("exists 0")) << c.what << "\n" << r.out << r.err;
        EXPECT_FALSE(said("inside with")) << c.what << "\n" << r.out;
        EXPECT_TRUE(said("after with")) << c.what << "\n" << r.out << r.err;
        EXPECT_FALSE(said("after access")) << c.what << "\n" << r.out;
        EXPECT_NE((r.out + r.err).find(".hp(100000, -2147483648) cannot be resolved."), std::string::npos)
            << c.what << "\n" << r.out << r.err;
    }
}

// Every step the driver makes 20 mobs, writes each one's x through the object value the mob kept
// of itself, reads the last one's x back and lists its variable names, then destroys them all;
// the step's collection runs between. The tenth step ends the game.
std::vector<uint8_t> InstanceWavesGame() {
    FormWriter game;
    game.header.infoFlags |= kHeaderFlagScriptObjects;
    auto& s = game.stringTable;
    game.codes.push_back(GameCode("gml_Object_driver_Create_0", R"(
        pushi 0
        pop.v.i self.steps
    )", &s));
    game.codes.push_back(GameCode("gml_Object_driver_Step_0", R"(
        push.v self.steps
        pushi 1
        add.i.v
        pop.v.v self.steps
        pushi 0
        pop.v.i self.made
    make:
        push.v self.made
        pushi 20
        set.i.v lt
        bf made
        pushi 1
        conv.i.v
        pushi 0
        conv.i.v
        pushi 0
        conv.i.v
        call.i instance_create 3
        popz.v
        push.v self.made
        push.v self.steps
        add.v.v
        push.v global.last
        pop.v.v -9.x
        push.v self.made
        pushi 1
        add.i.v
        pop.v.v self.made
        b make
    made:
        push.s "x "
        conv.s.v
        push.v global.last
        push.v -9.x
        call.i string 1
        add.v.v
        call.i show_debug_message 1
        popz.v
        push.s "names "
        conv.s.v
        push.v global.last
        push.v -9.id
        call.i variable_instance_get_names 1
        call.i string 1
        add.v.v
        call.i show_debug_message 1
        popz.v
        pushi 1
        conv.i.v
        call.i instance_destroy 1
        popz.v
        push.v self.steps
        pushi 10
        set.i.v eq
        bf done
        call.i game_end 0
        popz.v
    done:
    )", &s));
    game.codes.push_back(GameCode("gml_Object_mob_Create_0", R"(
        pushi 1
        pop.v.i self.hp
        call.i @@This@@ 0
        pop.v.v global.last
    )", &s));
    FormObject driver, mob;
    driver.name = "driver";
    driver.events = {{0, 0, 0}, {3, 0, 1}};
    mob.name = "mob";
    mob.events = {{0, 0, 2}};
    game.objects = {driver, mob};
    FormRoom room;
    room.name = "rm_first";
    room.instances = {FormRoomInstance{}};
    room.instances[0].id = 100001;
    game.rooms = {room};
    game.header.roomOrder = {0};
    game.header.lastInstanceId = 100001;
    return game.Build();
}

// Instances made after many others were made, destroyed and collected carry the same built-in
// accessors, in the same order, as the first ones, and each reaches its own fields.
TEST(ScriptObjectGame, WavesOfInstancesKeepTheirBuiltInVariablesAcrossCollections) {
    char pattern[] = "/tmp/wavesXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    const std::string path = folder + "waves.win";
    const std::vector<uint8_t> bytes = InstanceWavesGame();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const ProcessRun r = ProcessRun_Start(RUNNER_EXECUTABLE, {"-game", path}, folder, std::chrono::seconds(120));
    std::system(("rm -rf '" + folder + "'").c_str());

    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    std::vector<std::string> xs, names;
    for (const std::string& line : Lines(r.out)) {
        if (line.rfind("x ", 0) == 0) xs.push_back(line);
        if (line.rfind("names ", 0) == 0) names.push_back(line);
    }
    std::vector<std::string> expected;
    for (int step = 1; step <= 10; ++step) expected.push_back("x " + std::to_string(19 + step));
    EXPECT_EQ(xs, expected) << r.out << r.err;
    ASSERT_EQ(names.size(), 10u) << r.out << r.err;
    for (const std::string& n : names) EXPECT_EQ(n, names[0]);
    for (const char* name : {",x,", ",image_index,", ",hp,"}) {
        EXPECT_NE(names[0].find(name), std::string::npos) << name << " in " << names[0];
    }
    EXPECT_EQ(names[0].find(",room,"), std::string::npos) << names[0];
}

}  // namespace
