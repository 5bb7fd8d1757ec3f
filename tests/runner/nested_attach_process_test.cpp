// tests/runner/nested_attach_process_test.cpp: a game the runner plays nests a list of records into a map inside another map, then tries to put the top map inside one of the records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/game_code.h"
#include "tests/fixtures/game_play.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr auto Say = GamePlay_Say;

std::string Call(const std::string& name, const std::vector<std::string>& args) {
    std::string code;
    for (size_t i = args.size(); i > 0; --i) code += args[i - 1];
    return code + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}
std::string Self(const std::string& name) { return "push.v self." + name + "\n"; }
std::string Text(const char* t) { return std::string("push.s \"") + t + "\"\nconv.s.v\n"; }
std::string Int(int n) { return "pushi " + std::to_string(n) + "\nconv.i.v\n"; }
std::string Make(const char* routine, const std::string& into) { return Call(routine, {}) + "pop.v.v self." + into + "\n"; }

// root holds level; a list holds the record; the list goes into level (which is inside root), and
// then root into the record, which is inside it.
std::vector<uint8_t> NestedAttachGame() {
    FormWriter game;
    const std::string code =
        Make("ds_map_create", "root") + Make("ds_map_create", "level") + Make("ds_list_create", "list") +
        Make("ds_map_create", "record") +
        Call("ds_map_add_map", {Self("root"), Text("save"), Self("level")}) + "popz.v\n" +
        Call("ds_list_add", {Self("list"), Self("record")}) + "popz.v\n" +
        Call("ds_list_mark_as_map", {Self("list"), Int(0)}) + "popz.v\n" +
        Say("attached ", Call("ds_map_add_list", {Self("level"), Text("items"), Self("list")})) +
        Say("refused ", Call("ds_map_add_map", {Self("record"), Text("back"), Self("root")})) +
        Say("record holds ", Call("ds_map_size", {Self("record")})) +
        Call("ds_map_destroy", {Self("root")}) + "popz.v\n" +
        Say("record left ", Call("ds_exists", {Self("record"), Int(1)})) + "call.i game_end 0\npopz.v\n";
    game.codes.push_back(GameCode("gml_Object_ctrl_Create_0", code, &game.stringTable));
    return GamePlay_BuildWithController(&game);
}

TEST(NestedAttachGame, AMapIsRefusedInsideWhatItHoldsAndTheListGoesIn) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, NestedAttachGame());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    const std::vector<std::string> expected = {"attached 1", "refused 0", "record holds 0", "record left 0"};
    EXPECT_EQ(GamePlay_LinesStarting(r.out, {"attached ", "refused ", "record holds ", "record left "}), expected) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("Invalid map index for value"), std::string::npos) << r.out << r.err;
}

}  // namespace
