// tests/runner/instance_fields_process_test.cpp: fields of instances reached by their ids, through a room change that carries a persistent instance and after one is destroyed, played by the runner program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/game_code.h"
#include "tests/fixtures/game_play.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr auto Say = GamePlay_Say;

std::string Show(const std::string& text) {
    return "push.s \"" + text + "\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n";
}

// The id kept in a global, as the scope of the next access.
std::string Id(const char* global) { return std::string("push.v global.") + global + "\nconv.v.i\n"; }
std::string Read(const char* global, const char* field) { return Id(global) + "push.v stack." + field + "\n"; }
std::string Write(const char* global, const char* field, int value) {
    return "pushi " + std::to_string(value) + "\nconv.i.v\n" + Id(global) + "pop.v.v stack." + field + "\n";
}
std::string Bump(const char* global, int by) {
    return "pushi " + std::to_string(by) + "\nconv.i.v\npush.v global." + std::string(global) + "\ncall.i bump 2\n";
}
std::string Create(int object) {
    return "pushi " + std::to_string(object) + "\nconv.i.v\npushi 0\nconv.i.v\npushi 0\nconv.i.v\npushi 0\nconv.i.v\n"
           "call.i instance_create_depth 4\n";
}

// bump(id, n): the instance's hp grows by n; the new hp. Arguments read as a compiler reads them.
const char* const kBumpScript = R"(
    push.b builtin.%argument0
    conv.v.i
    push.v stack.hp
    push.b builtin.%argument1
    add.v.v
    push.b builtin.%argument0
    conv.v.i
    pop.v.v stack.hp
    push.b builtin.%argument0
    conv.v.i
    push.v stack.hp
    ret.v
)";

enum : int { kHero, kCtrl, kReader, kFoe };

// The controller of the first room makes a persistent hero (whose Create sets its own mp) and
// writes and bumps its hp by id; the second room's reader reads and bumps the carried hero by the
// same id, makes a foe, bumps it and destroys it; a frame later it reads the hero once more and
// then the foe, which is gone.
std::vector<uint8_t> FieldsGame() {
    FormWriter game;
    auto& s = game.stringTable;
    game.codes.push_back(GameCode("gml_Object_hero_Create_0", "pushi 1\nconv.i.v\npop.v.v self.mp\n", &s));
    game.codes.push_back(GameCode("gml_Object_ctrl_Create_0",
        Create(kHero) + "pop.v.v global.player\n" + Write("player", "hp", 7) + Say("hp ", Read("player", "hp")) +
        Say("bumped ", Bump("player", 3)) + Say("mp ", Read("player", "mp")), &s));
    game.codes.push_back(GameCode("gml_Object_ctrl_Step_0", "pushi 1\nconv.i.v\ncall.i room_goto 1\npopz.v\n", &s));
    game.codes.push_back(GameCode("gml_Object_reader_Create_0",
        Say("carried hp ", Read("player", "hp")) + Say("carried bumped ", Bump("player", 2)) +
        Say("carried mp ", Read("player", "mp")) + Create(kFoe) + "pop.v.v global.foe\n" + Write("foe", "hp", 3) +
        Say("foe bumped ", Bump("foe", 4)) + "push.v global.foe\nconv.v.i\npushenv leave\nbody:\n"
        "call.i instance_destroy 0\npopz.v\nleave:\npopenv body\n" +
        Say("foe exists ", "push.v global.foe\ncall.i instance_exists 1\n"), &s));
    game.codes.push_back(GameCode("gml_Object_reader_Step_0",
        Say("hp again ", Read("player", "hp")) + Show("reading the foe") + Say("foe hp ", Read("foe", "hp")) +
        "call.i game_end 0\npopz.v\n", &s));
    game.scripts.push_back(FormScript{"bump", uint32_t(game.codes.size())});
    game.codes.push_back(GameCode("gml_Script_bump", kBumpScript, &s));

    FormObject hero, ctrl, reader, foe;
    hero.name = "hero";
    hero.persistent = true;
    hero.events = {{0, 0, 0}};
    ctrl.name = "ctrl";
    ctrl.events = {{0, 0, 1}, {3, 0, 2}};
    reader.name = "reader";
    reader.events = {{0, 0, 3}, {3, 0, 4}};
    foe.name = "foe";
    game.objects = {hero, ctrl, reader, foe};
    FormRoom first, second;
    first.name = "rm_first";
    first.instances = {FormRoomInstance{}};
    first.instances[0].id = 100001;
    first.instances[0].object = kCtrl;
    second.name = "rm_second";
    second.instances = {FormRoomInstance{}};
    second.instances[0].id = 100002;
    second.instances[0].object = kReader;
    game.rooms = {first, second};
    game.header.roomOrder = {0, 1};
    game.header.lastInstanceId = 100002;
    return game.Build();
}

// The carried copy holds the hero's id and fields in the next room; the destroyed foe, once the
// room has let it go, is no instance for its id: its read ends the game with the handler's message.
TEST(InstanceFieldsGame, FieldsByIdFollowTheCarriedInstanceAndNotTheDestroyedOne) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, FieldsGame());
    EXPECT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    const std::vector<std::string> expected = {"hp 7", "bumped 10", "mp 1", "carried hp 10", "carried bumped 12",
                                               "carried mp 1", "foe bumped 7", "foe exists 0", "hp again 12",
                                               "reading the foe"};
    EXPECT_EQ(GamePlay_LinesStarting(r.out, {"hp ", "bumped ", "mp ", "carried ", "foe ", "hp again ", "reading "}), expected) << r.out << r.err;
    // The read names no instance: its object is unknown and the variable unset.
    const std::string said = r.out + r.err;
    const size_t error = said.find("Variable <unknown_object>.hp(");
    ASSERT_NE(error, std::string::npos) << said;
    EXPECT_NE(said.find("not set before reading it.\nat gml_Object_reader_Step_0", error), std::string::npos) << said;
}

// A controller writes a made instance's hp by id and reads it back through bump, so the reads are
// warm; then it deactivates the instance and reads and bumps it by id again (a deactivated instance
// is read too), brings it back and reads once more. Each read sees the write before it.
std::vector<uint8_t> DeactivationGame() {
    FormWriter game;
    auto& s = game.stringTable;
    const std::string object = "pushi 0\nconv.i.v\n";
    std::string create = Create(0) + "pop.v.v global.thing\n" + Write("thing", "hp", 5);
    for (int i = 0; i < 3; ++i) create += Say("warm ", Bump("thing", 1));
    create += object + "call.i instance_deactivate_object 1\npopz.v\n" + Say("asleep ", Read("thing", "hp")) +
              Say("asleep bumped ", Bump("thing", 10)) + object + "call.i instance_activate_object 1\npopz.v\n" +
              Say("awake ", Read("thing", "hp")) + Say("awake bumped ", Bump("thing", 100)) + "call.i game_end 0\npopz.v\n";
    game.codes.push_back(GameCode("gml_Object_ctrl_Create_0", create, &s));
    game.scripts.push_back(FormScript{"bump", uint32_t(game.codes.size())});
    game.codes.push_back(GameCode("gml_Script_bump", kBumpScript, &s));
    FormObject thing, ctrl;
    thing.name = "thing";
    ctrl.name = "ctrl";
    ctrl.events = {{0, 0, 0}};
    game.objects = {thing, ctrl};
    GamePlay_PlaceOne(&game, 1);
    return game.Build();
}

TEST(InstanceFieldsGame, FieldsByIdOfADeactivatedInstanceAndOfOneBroughtBack) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, DeactivationGame());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> expected = {"warm 6", "warm 7", "warm 8", "asleep 8", "asleep bumped 18", "awake 18",
                                               "awake bumped 118"};
    EXPECT_EQ(GamePlay_LinesStarting(r.out, {"warm ", "asleep ", "awake "}), expected) << r.out << r.err;
}

}  // namespace
