// tests/runner/instance_object_values_process_test.cpp: the value a creator gives a bytecode game, passed back to the built-ins that take an instance, compared and converted, with script objects on and off, played by the runner program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_header.h"
#include "tests/fixtures/game_code.h"
#include "tests/fixtures/game_play.h"
#include "tests/fixtures/image_fixtures.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr auto Say = GamePlay_Say;

enum : int { kCtrl, kTarget, kChanged };

std::string Show(const std::string& text) {
    return "push.s \"" + text + "\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n";
}

std::string Int(int v) { return (v >= -32768 && v <= 32767 ? "pushi " : "push.i ") + std::to_string(v) + "\nconv.i.v\n"; }
std::string Text(const std::string& text) { return "push.s \"" + text + "\"\nconv.s.v\n"; }
const std::string kE = "push.v global.e\n";

// Pushes the arguments (each code leaves one value), last first, and calls the built-in.
std::string Call(const std::string& name, const std::vector<std::string>& args) {
    std::string text;
    for (auto a = args.rbegin(); a != args.rend(); ++a) text += *a;
    return text + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}
std::string Do(const std::string& name, const std::vector<std::string>& args) { return Call(name, args) + "popz.v\n"; }

// The truth of `left` <kind> `right` (two codes leaving values).
std::string Compare(const std::string& left, const std::string& right, const std::string& kind) {
    return left + right + "set.v.v " + kind + "\nconv.b.v\n";
}

// The labels of the lines both runs must print alike, in order.
const std::vector<std::string> kTable = {
    "exists ", "hp ", "hp set ", "hp exists ", "distance ", "meeting ", "meeting away ", "place ",
    "point ", "rectangle ", "circle ", "line ", "real ", "bool ", "truthy", "with hp ", "with other ", "with id hp ",
    "performed", "user event", "deactivated ", "activated ", "changed ", "stepped ", "equals id ", "equals real ",
    "not id ", "below next ", "above last ", "nearest ", "find ", "differs ", "switch ", "destroyed ", "others ",
    "ctrl ", "old id ", "old exists ", "old equals "};

// The controller (id 100001, at the origin) keeps what instance_create_depth gave for a target at
// (60, 40) in global.e and one at (200, 200) in global.f, and hands global.e to each built-in that
// takes an instance, to the comparisons and to the conversions; it destroys it, and in its step,
// once the room has swept it away, reads the value again and ends the game. With script objects on
// the value is an object, with them off the id. Every instance has an 8 x 8 box; the controller
// and the target each have a user event that must not run.
std::vector<uint8_t> InstanceArgumentGame(bool scriptObjects) {
    FormWriter game;
    if (scriptObjects) game.header.infoFlags |= kHeaderFlagScriptObjects;
    PngFixture png;
    png.width = png.height = 8;
    png.colourType = 6;
    png.rows.assign(8 * 8 * 4, 255);
    game.texturePages.push_back({0, 0, Fixture_Png(png)});
    game.pageEntries.push_back({0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
    FormSprite box;
    box.name = "spr_box";
    box.width = box.height = 8;
    box.bboxRight = box.bboxBottom = 7;
    box.frames = {0};
    game.sprites.push_back(box);

    auto& s = game.stringTable;
    const std::string enter = scriptObjects ? "pushenv.object" : "conv.v.i\npushenv";
    const std::string hp = Call("variable_instance_get", {kE, Text("hp")});
    const std::string isId = Compare(kE, Int(100002), "eq");
    game.codes.push_back(GameCode("gml_Object_ctrl_Create_0",
        Call("instance_create_depth", {Int(60), Int(40), Int(0), Int(kTarget)}) + "pop.v.v global.e\n" +
        Call("instance_create_depth", {Int(200), Int(200), Int(0), Int(kTarget)}) + "pop.v.v global.f\n" +
        "push.s \"ctrl\"\npop.v.s self.tag\n" +
        Say("holds ", kE + "call.i @@typeof@@ 1\n") +
        Say("exists ", Call("instance_exists", {kE})) +
        Say("hp ", hp) +
        Do("variable_instance_set", {kE, Text("hp"), Int(8)}) +
        Say("hp set ", hp) +
        Say("hp exists ", Call("variable_instance_exists", {kE, Text("hp")})) +
        Say("names ", Call("variable_instance_get_names", {kE})) +
        Say("distance ", Call("distance_to_object", {kE})) +
        Say("meeting ", Call("place_meeting", {Int(60), Int(40), kE})) +
        Say("meeting away ", Call("place_meeting", {Int(0), Int(0), kE})) +
        Say("place ", Call("instance_place", {Int(60), Int(40), kE})) +
        Say("point ", Call("collision_point", {Int(62), Int(42), kE, Int(0), Int(1)})) +
        Say("rectangle ", Call("collision_rectangle", {Int(50), Int(30), Int(70), Int(50), kE, Int(0), Int(1)})) +
        Say("circle ", Call("collision_circle", {Int(64), Int(44), Int(3), kE, Int(0), Int(1)})) +
        Say("line ", Call("collision_line", {Int(0), Int(44), Int(300), Int(44), kE, Int(0), Int(1)})) +
        Say("real ", Call("real", {kE})) +
        Say("bool ", Call("bool", {kE})) +
        kE + "conv.v.b\nbf untrue\n" + Show("truthy") + "untrue:\n" +
        kE + enter + " leave1\nbody1:\n" + Say("with hp ", "push.v self.hp\n") +
        Say("with other ", "push.v other.tag\n") + "leave1:\npopenv body1\n" +
        // The id form of with: the value converted to an integer first.
        kE + "conv.v.i\npushenv leave2\nbody2:\n" + Say("with id hp ", "push.v self.hp\n") +
        "leave2:\npopenv body2\n" +
        Do("event_perform_object", {kE, Int(7), Int(10)}) + Show("performed") +
        Do("instance_deactivate_object", {kE}) +
        Say("deactivated ", Call("instance_exists", {kE})) +
        Do("instance_activate_object", {kE}) +
        Say("activated ", Call("instance_exists", {kE})) +
        kE + enter + " leave3\nbody3:\n" + Do("instance_change", {Int(kChanged), Int(0)}) +
        "leave3:\npopenv body3\n" +
        Say("changed ", Call("variable_instance_get", {kE, Text("object_index")})) +
        // The goal overlaps the target: the step does not move the controller.
        Do("mp_linear_step_object", {Int(60), Int(40), Int(100), kE}) +
        Say("stepped ", "push.v self.%x\n") +
        Say("equals id ", isId) +
        Say("equals real ", kE + "push.d 100002.0\nset.d.v eq\nconv.b.v\n") +
        Say("not id ", Compare(kE, Int(100002), "ne")) +
        Say("below next ", kE + "push.i 100003\nset.i.v lt\nconv.b.v\n") +
        Say("above last ", Compare(kE, Int(100001), "gt")) +
        Say("nearest ", Compare(kE, Call("instance_nearest", {Int(60), Int(40), Int(kTarget)}), "eq")) +
        Say("find ", Compare(kE, Call("instance_find", {Int(kChanged), Int(0)}), "eq")) +
        Say("differs ", Compare(kE, "push.v global.f\n", "eq")) +
        kE + "dup.v 0\npush.i 100001\nset.i.v eq\nbt wrong\ndup.v 0\npush.i 100002\nset.i.v eq\nbt right\n"
             "b wrong\nright:\npopz.v\n" + Show("switch case") + "b switched\nwrong:\npopz.v\n" +
        Show("switch default") + "switched:\n" +
        Do("instance_destroy", {kE}) +
        Say("destroyed ", Call("instance_exists", {kE})) +
        Say("others ", Call("instance_number", {Int(kTarget)})) +
        Say("ctrl ", Call("instance_number", {Int(kCtrl)})), &s));
    game.codes.push_back(GameCode("gml_Object_ctrl_Step_0",
        Say("old id ", Call("real", {kE})) + Say("old exists ", Call("instance_exists", {kE})) +
        Say("old equals ", isId) + Do("game_end", {}), &s));
    game.codes.push_back(GameCode("gml_Object_ctrl_Other_10", Show("user event of ctrl"), &s));
    game.codes.push_back(GameCode("gml_Object_target_Create_0", "pushi 5\npop.v.i self.hp\n", &s));
    game.codes.push_back(GameCode("gml_Object_target_Other_10", Show("user event of target"), &s));

    FormObject ctrl, target, changed;
    ctrl.name = "ctrl";
    ctrl.sprite = target.sprite = changed.sprite = 0;
    ctrl.events = {{0, 0, 0}, {3, 0, 1}, {7, 10, 2}};
    target.name = "target";
    target.events = {{0, 0, 3}, {7, 10, 4}};
    changed.name = "changed";
    game.objects = {ctrl, target, changed};
    GamePlay_PlaceOne(&game, kCtrl);
    return game.Build();
}

// The game built with script objects on and off, each played to its end; the first line each
// prints says what the creator gave.
struct Runs {
    ProcessRun on, off;
};
Runs RunBoth(std::vector<uint8_t> (*build)(bool scriptObjects)) {
    Runs runs{GamePlay_Run(RUNNER_EXECUTABLE, build(true)), GamePlay_Run(RUNNER_EXECUTABLE, build(false))};
    for (const ProcessRun* r : {&runs.on, &runs.off}) {
        EXPECT_EQ(r->status, 0) << r->out << r->err;
        EXPECT_EQ(r->err.find("AddressSanitizer"), std::string::npos) << r->err;
    }
    EXPECT_NE(runs.on.out.find("holds object\n"), std::string::npos) << runs.on.out;
    EXPECT_NE(runs.off.out.find("holds number\n"), std::string::npos) << runs.off.out;
    return runs;
}

TEST(InstanceObjectValues, EachBuiltInThatTakesAnInstanceActsOnTheObjectValueAsOnTheId) {
    const auto [on, off] = RunBoth(InstanceArgumentGame);
    for (const ProcessRun* r : {&on, &off}) {
        EXPECT_EQ(r->out.find("user event of"), std::string::npos) << r->out;
        // With script objects on the names also hold the built-in variables' accessors.
        const std::vector<std::string> names = GamePlay_LinesStarting(r->out, {"names "});
        ASSERT_EQ(names.size(), 1u) << r->out;
        EXPECT_NE(names[0].find("hp"), std::string::npos) << names[0];
    }
    const std::vector<std::string> said = GamePlay_LinesStarting(off.out, kTable);
    EXPECT_EQ(GamePlay_LinesStarting(on.out, kTable), said) << on.out << on.err;
    // What the id itself gives: each built-in reached the target (id 100002), not object 0.
    const std::vector<std::string> expected = {
        "exists 1", "hp 5", "hp set 8", "hp exists 1", "distance 62.43", "meeting 1",
        "meeting away 0", "place 100002", "point 100002", "rectangle 100002", "circle 100002", "line 100002",
        "real 100002", "bool 1", "truthy", "with hp 8", "with other ctrl", "with id hp 8", "performed",
        "deactivated 0", "activated 1", "changed 2", "stepped 0", "equals id 1", "equals real 1", "not id 0",
        "below next 1", "above last 1", "nearest 1", "find 1", "differs 0", "switch case", "destroyed 0",
        "others 1", "ctrl 1", "old id 100002", "old exists 0", "old equals 1"};
    EXPECT_EQ(said, expected) << off.out << off.err;
}

// The truth of `left` <kind> `right` for a comparison kind given by number, the script-object ones
// (7 to 15) among them.
std::string Kind(const std::string& left, const std::string& right, int kind) {
    return left + right + "set.v.v " + std::to_string(kind) + "\nconv.b.v\n";
}
// `left` <op> `right` in an operator's script-object mode.
std::string Mode(const std::string& left, const std::string& right, const std::string& op, int mode) {
    return left + right + op + ".v.v " + std::to_string(256 * mode) + "\n";
}

// Code compiled for script objects compares and computes by the operators' script-object forms.
// Each line's label, the code that leaves its value and what the id itself gives.
struct FormCase {
    const char* label;
    std::string code;
    const char* gives;
};

std::vector<FormCase> ScriptFormCases() {
    const std::string f = "push.v global.f\n";
    const std::string nearest = Call("instance_nearest", {Int(60), Int(40), Int(kTarget)});
    return {
        {"is id ", Kind(kE, Int(100002), 12), "1"},
        {"is not id ", Kind(kE, Int(100002), 13), "0"},
        {"is last ", Kind(kE, Int(100001), 12), "0"},
        {"is id text ", Kind(kE, Text("100002"), 12), "1"},
        {"is nearest ", Kind(kE, nearest, 12), "1"},
        {"is other ", Kind(kE, f, 12), "0"},
        {"is itself ", Kind(kE, kE, 14), "1"},
        {"strictly id ", Kind(kE, Int(100002), 14), "1"},
        {"strictly not id ", Kind(Int(100002), kE, 15), "0"},
        {"strictly found ", Kind(kE, Call("instance_find", {Int(kTarget), Int(0)}), 14), "1"},
        {"strictly other ", Kind(kE, f, 15), "1"},
        {"below next ", Kind(kE, Int(100003), 7), "1"},
        {"above last ", Kind(kE, Int(100001), 8), "1"},
        {"at most id ", Kind(kE, Int(100002), 9), "1"},
        {"at least next ", Kind(kE, Int(100003), 10), "0"},
        {"below other ", Kind(kE, f, 7), "1"},
        {"plus ", Mode(kE, Int(1), "add", 1), "100003"},
        {"plus text ", Mode(kE, Text("x"), "add", 1), "100002x"},
        {"text plus ", Mode(Text("#"), kE, "add", 1), "#100002"},
        {"sum ", Mode(kE, Int(1), "add", 2), "100003"},
        {"minus ", Mode(kE, Int(2), "sub", 1), "100000"},
        {"times ", Mode(kE, Int(2), "mul", 1), "200004"},
        {"half ", Mode(kE, Int(2), "div", 1), "50001"},
        {"remainder ", Mode(kE, Int(10), "mod", 1), "2"},
        {"low bits ", Mode(kE, Int(255), "and", 1), "162"},
        {"shifted ", Mode(kE, Int(1), "shr", 1), "50001"},
        {"negated ", kE + "neg.v 256\n", "-100002"},
        {"plus sign ", kE + "neg.v 512\n", "100002"},
        {"complement ", kE + "not.v 512\n", "-100003"},
        {"not ", kE + "not.v 256\nconv.b.v\n", "0"},
        {"number ", kE + "conv.v.v 512\n", "100002"},
        {"truth ", kE + "conv.v.b 256\nconv.b.v\n", "1"},
    };
}

// The controller keeps what instance_create_depth gave for targets at (60, 40) and (200, 200) in
// global.e and global.f, prints each case, switches on global.e by strict equality, destroys it and
// in its step compares and adds the old value again.
std::vector<uint8_t> ScriptFormGame(bool scriptObjects) {
    FormWriter game;
    if (scriptObjects) game.header.infoFlags |= kHeaderFlagScriptObjects;
    auto& s = game.stringTable;
    std::string create = Call("instance_create_depth", {Int(60), Int(40), Int(0), Int(kTarget)}) + "pop.v.v global.e\n" +
                         Call("instance_create_depth", {Int(200), Int(200), Int(0), Int(kTarget)}) + "pop.v.v global.f\n" +
                         Say("holds ", kE + "call.i @@typeof@@ 1\n");
    for (const FormCase& c : ScriptFormCases()) create += Say(c.label, c.code);
    create += kE + "dup.v 0\npush.i 100001\nset.i.v 14\nbt wrong\ndup.v 0\npush.i 100002\nset.i.v 14\nbt right\n"
                   "b wrong\nright:\npopz.v\n" + Show("switch case") + "b switched\nwrong:\npopz.v\n" +
              Show("switch default") + "switched:\n" + Do("instance_destroy", {kE});
    game.codes.push_back(GameCode("gml_Object_ctrl_Create_0", create, &s));
    game.codes.push_back(GameCode("gml_Object_ctrl_Step_0",
        Say("old is id ", Kind(kE, Int(100002), 12)) + Say("old plus ", Mode(kE, Int(0), "add", 1)) +
        Do("game_end", {}), &s));
    FormObject ctrl, target;
    ctrl.name = "ctrl";
    ctrl.events = {{0, 0, 0}, {3, 0, 1}};
    target.name = "target";
    game.objects = {ctrl, target};
    GamePlay_PlaceOne(&game, kCtrl);
    return game.Build();
}

TEST(InstanceObjectValues, TheScriptObjectFormsOfTheOperatorsTakeAnInstanceAsItsId) {
    const auto [on, off] = RunBoth(ScriptFormGame);
    std::vector<std::string> labels = {"switch ", "old is id ", "old plus "}, expected;
    for (const FormCase& c : ScriptFormCases()) {
        labels.push_back(c.label);
        expected.push_back(std::string(c.label) + c.gives);
    }
    expected.insert(expected.end(), {"switch case", "old is id 1", "old plus 100002"});
    const std::vector<std::string> said = GamePlay_LinesStarting(off.out, labels);
    EXPECT_EQ(said, expected) << off.out << off.err;
    EXPECT_EQ(GamePlay_LinesStarting(on.out, labels), said) << on.out << on.err;
}

}  // namespace
