// tests/runner/instance_values_process_test.cpp: what the instance built-ins hand a bytecode game, with script objects on and off, kept in globals across a room change, played by the runner program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_header.h"
#include "tests/fixtures/game_code.h"
#include "tests/fixtures/game_play.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr auto Say = GamePlay_Say;

std::string Show(const std::string& text) {
    return "push.s \"" + text + "\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n";
}

std::string TypeOf(const std::string& value) { return value + "call.i @@typeof@@ 1\n"; }

// Pushes the real arguments given, last first, and calls the built-in.
std::string Call(const std::string& name, const std::vector<int>& args) {
    std::string text;
    for (auto a = args.rbegin(); a != args.rend(); ++a) text += "pushi " + std::to_string(*a) + "\nconv.i.v\n";
    return text + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}

enum : int { kHero, kCtrl, kReader, kGhost };

// A persistent hero made by the controller in the first room and kept in global.player; a ghost
// (not persistent) kept in global.ghost. The controller writes the hero's hp through the value and
// goes to the second room, whose reader reads and writes the hero through the same global, runs a
// with over each value, destroys the hero, and in its step tries the hero's value once more and
// ends the game. A GLOB block writes and reads a self variable and a
// built-in one, which the global object does not have. With script objects on the values are
// objects, reached by scope -9; with them off they are ids, reached by the stack scope.
std::vector<uint8_t> InstanceValueGame(bool scriptObjects) {
    FormWriter game;
    if (scriptObjects) game.header.infoFlags |= kHeaderFlagScriptObjects;
    auto& s = game.stringTable;
    // The value on the stack as the scope of the next access.
    const std::string scope = scriptObjects ? "-9" : "stack";
    const std::string asScope = scriptObjects ? "" : "conv.v.i\n";
    const std::string player = "push.v global.player\n" + asScope;
    const std::string hp = player + "push.v " + scope + ".hp\n";
    const std::string enter = scriptObjects ? "pushenv.object" : "conv.v.i\npushenv";
    // A null has no text: its kind name shows it.
    const std::string kindOfNone = scriptObjects ? "call.i typeof 1\n" : "";

    // With script objects off, the global numbered as "note" is numbered apart: it keeps its value.
    const std::string answer = scriptObjects ? "" : "pushi 42\npop.v.i global.answer\n";
    game.codes.push_back(GameCode("gml_GlobalScript_init", answer + R"(
        push.s "from glob"
        pop.v.s self.note
        pushi 5
        pop.v.i self.%x
    )" + Say("glob ", "push.v self.note\n") +
        (scriptObjects ? "" : Say("glob answer ", "push.v global.answer\n")) + Say("glob x ", "push.v self.%x\n"),
        &s));
    game.codes.push_back(GameCode("gml_Object_ctrl_Create_0",
        Call("instance_create_depth", {10, 20, 0, kHero}) + "pop.v.v global.player\n" +
        Call("instance_create_depth", {30, 40, 0, kGhost}) + "pop.v.v global.ghost\n" +
        Say("typeof ", TypeOf("push.v global.player\n")) +
        Say("find typeof ", TypeOf(Call("instance_find", {kHero, 0}))) +
        Say("find none ", Call("instance_find", {kHero, 5}) + kindOfNone) +
        Say("layer none ", Call("instance_create_layer", {0, 0, 12345, kHero}) + kindOfNone) +
        Say("nearest typeof ", TypeOf(Call("instance_nearest", {10, 20, kHero}))) +
        Say("nearest ", Call("instance_nearest", {10, 20, kHero})) +
        Say("nearest none ", Call("instance_nearest", {0, 0, kReader})) +
        Say("id ", player + "push.v " + scope + ".%id\n") +
        "pushi 7\nconv.i.v\n" + player + "pop.v.v " + scope + ".hp\n" +
        Say("hp ", hp), &s));
    game.codes.push_back(GameCode("gml_Object_ctrl_Step_0", Call("room_goto", {1}) + "popz.v\n", &s));
    game.codes.push_back(GameCode("gml_Object_reader_Create_0",
        Say("carried typeof ", TypeOf("push.v global.player\n")) +
        Say("carried id ", player + "push.v " + scope + ".%id\n") +
        Say("carried hp ", hp) +
        "pushi 9\nconv.i.v\n" + player + "pop.v.v " + scope + ".hp\n" +
        Say("live hp ", Call("instance_find", {kHero, 0}) + asScope + "push.v " + scope + ".hp\n") +
        Say("same ", "push.v global.player\n" + Call("instance_find", {kHero, 0}) + "set.v.v eq\nconv.b.v\n") +
        "push.v global.player\n" + enter + " leave1\nbody1:\n" + Say("with hp ", "push.v self.hp\n") +
        "leave1:\npopenv body1\n" +
        "push.v global.ghost\n" + enter + " leave2\nbody2:\n" + Show("inside ghost") +
        "leave2:\npopenv body2\n" +
        "push.v global.player\n" + enter + " leave3\nbody3:\ncall.i instance_destroy 0\npopz.v\n" +
        "leave3:\npopenv body3\n", &s));
    // A frame later the destroyed copy is gone: the value that led to it names nothing either.
    game.codes.push_back(GameCode("gml_Object_reader_Step_0",
        "push.v global.player\n" + enter + " leave\nbody:\n" + Show("inside destroyed") + "leave:\npopenv body\n" +
        Show("done") + "call.i game_end 0\npopz.v\n", &s));
    game.globalInitCodes = {0};

    FormObject hero, ctrl, reader, ghost;
    hero.name = "hero";
    hero.persistent = true;
    ctrl.name = "ctrl";
    ctrl.events = {{0, 0, 1}, {3, 0, 2}};
    reader.name = "reader";
    reader.events = {{0, 0, 3}, {3, 0, 4}};
    ghost.name = "ghost";
    game.objects = {hero, ctrl, reader, ghost};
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

// The lines of `out` that begin with the label of one of `expected` (its text up to its last space).
std::vector<std::string> Said(const std::string& out, const std::vector<std::string>& expected) {
    std::vector<std::string> labels;
    for (const std::string& e : expected) {
        const size_t space = e.rfind(' ');
        labels.push_back(space == std::string::npos ? e : e.substr(0, space + 1));
    }
    return GamePlay_LinesStarting(out, labels);
}

TEST(InstanceValueGame, CreatedAndFoundInstancesAreObjectsThatFollowTheirPersistentCopyIntoTheNextRoom) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, InstanceValueGame(true));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    // The query built-ins keep giving ids; none is null for the four that give objects, noone for
    // the others. The ghost went with the first room: its value names nothing.
    const std::vector<std::string> expected = {
        "glob from glob", "glob x undefined", "typeof object", "find typeof object", "find none null",
        "layer none null", "nearest typeof number", "nearest 100003", "nearest none -4", "id 100003", "hp 7",
        "carried typeof object", "carried id 100003", "carried hp 7", "live hp 9", "same 1", "with hp 9", "done"};
    EXPECT_EQ(Said(r.out, expected), expected) << r.out << r.err;
    EXPECT_EQ(r.out.find("inside ghost"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("inside destroyed"), std::string::npos) << r.out;
}

TEST(InstanceValueGame, WithScriptObjectsOffTheBuiltInsGiveIdsAndTheGlobalScriptHasTheGlobalObjectAsSelf) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, InstanceValueGame(false));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    // The same game reaches its instances by id; the GLOB block's self variable is a global of its
    // own and leaves global.answer alone.
    const std::vector<std::string> expected = {
        "glob from glob", "glob answer 42", "glob x undefined", "typeof number", "find typeof number",
        "find none -4", "layer none -4", "nearest typeof number", "nearest 100003", "nearest none -4", "id 100003",
        "hp 7", "carried typeof number", "carried id 100003", "carried hp 7", "live hp 9", "same 1", "with hp 9", "done"};
    EXPECT_EQ(Said(r.out, expected), expected) << r.out << r.err;
    EXPECT_EQ(r.out.find("inside ghost"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("inside destroyed"), std::string::npos) << r.out;
}

}  // namespace
