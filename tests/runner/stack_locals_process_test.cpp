// tests/runner/stack_locals_process_test.cpp: scripts that reach a call's locals, self and an instance through a scope on the stack, played by the runner program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/game_code.h"
#include "tests/fixtures/game_play.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr auto Say = GamePlay_Say;

// tally(scope, value) through the stack: acc of the scope becomes the value; the acc read back.
std::string Tally(int scope, int value) {
    return "pushi " + std::to_string(value) + "\nconv.i.v\npush.i " + std::to_string(scope) + "\nconv.i.v\ncall.i tally 2\n";
}

// The controller (id 100001) tallies its own call's local, itself and itself by id; outer keeps a
// local of its own across a call that tallies the callee's.
std::vector<uint8_t> StackLocalsGame() {
    FormWriter game;
    auto& s = game.stringTable;
    game.codes.push_back(GameCode("gml_Object_ctrl_Create_0",
        Say("local ", Tally(-7, 4)) + Say("self ", Tally(-1, 5)) + Say("self acc ", "push.v self.acc\n") +
        Say("id ", Tally(100001, 6)) + Say("self acc ", "push.v self.acc\n") + Say("outer ", "call.i outer 0\n") +
        "call.i game_end 0\npopz.v\n", &s));
    game.scripts.push_back(FormScript{"tally", uint32_t(game.codes.size())});
    game.codes.push_back(GameCode("gml_Script_tally", R"(
        push.b builtin.%argument1
        push.b builtin.%argument0
        conv.v.i
        pop.v.v stack.acc
        push.b builtin.%argument0
        conv.v.i
        push.v stack.acc
        ret.v
    )", &s));
    game.scripts.push_back(FormScript{"outer", uint32_t(game.codes.size())});
    game.codes.push_back(GameCode("gml_Script_outer", "pushi 1\nconv.i.v\npushi -7\npop.v.v stack.acc\n" + Tally(-7, 2) +
        "popz.v\npushi -7\npush.v stack.acc\nret.v\n", &s));

    return GamePlay_BuildWithController(&game);
}

TEST(StackLocalsGame, AStackScopeReachesTheCallsOwnLocalSelfAndAnInstanceById) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, StackLocalsGame());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    const std::vector<std::string> expected = {"local 4", "self 5", "self acc 5", "id 6", "self acc 6", "outer 1"};
    EXPECT_EQ(GamePlay_LinesStarting(r.out, {"local ", "self ", "id ", "outer "}), expected) << r.out << r.err;
}

}  // namespace
