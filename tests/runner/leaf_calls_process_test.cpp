// tests/runner/leaf_calls_process_test.cpp: scripts that run straight to their return, called many times by a game the runner plays: their results, the fields they write, and the report of one that fails, with script objects off and on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "tests/fixtures/game_code.h"
#include "tests/fixtures/game_play.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr auto Say = GamePlay_Say;

// A loop of `count` rounds over local i with `body` inside.
std::string Loop(const std::string& label, int count, const std::string& body) {
    return "pushi 0\npop.v.i local.i\n" + label + ":\n" + body + "push.l local.i\npushi 1\nadd.i.v\npop.v.v local.i\n" +
           "push.l local.i\npush.i " + std::to_string(count) + "\nset.i.v lt\nbt " + label + "\n";
}

// mix(a, b) = (a * b + a) mod 1000003 through a local; bump(id, n) adds n to the instance's acc and
// gives it back; both are called in loops, directly and through script_execute. Then bad(a, b)
// takes a text and fails inside itself, called from outer.
std::vector<uint8_t> LeafGame(bool scriptObjects) {
    FormWriter game;
    if (scriptObjects) game.header.infoFlags |= kHeaderFlagScriptObjects;
    auto& s = game.stringTable;
    const std::string mixed = Loop("mixing", 2000,
                                   "push.l local.s\npushi 7\nmod.i.v\npush.l local.i\ncall.i mix 2\npush.l local.s\nadd.v.v\n"
                                   "pop.v.v local.s\n");
    const std::string bumped = Loop("bumping", 100,
                                    "push.l local.i\npush.i 100001\nconv.i.v\ncall.i bump 2\npop.v.v local.b\n"
                                    "push.l local.i\npush.i 100001\nconv.i.v\npushi 1\nconv.i.v\ncall.i script_execute 3\n"
                                    "pop.v.v local.b\n");
    game.codes.push_back(GameCode("gml_Object_ctrl_Create_0",
        "pushi 0\npop.v.i self.acc\npushi 0\npop.v.i local.s\n" + mixed + Say("sum ", "push.l local.s\n") + bumped +
        Say("acc ", "push.v self.acc\n") + Say("last ", "push.l local.b\n") + Say("outer ", "call.i outer 0\n") +
        "call.i game_end 0\npopz.v\n", &s));
    game.codes[0]->localCount = 3;
    const std::vector<std::pair<std::string, std::string>> scripts = {
        {"mix", "push.v arg.0\npush.v arg.1\nmul.v.v\npush.v arg.0\nadd.v.v\npop.v.v local.q\npush.l local.q\n"
                "push.i 1000003\nmod.i.v\nret.v\n"},
        {"bump", "push.b builtin.%argument0\nconv.v.i\npush.v stack.acc\npush.b builtin.%argument1\nadd.v.v\n"
                 "push.b builtin.%argument0\nconv.v.i\npop.v.v stack.acc\npush.b builtin.%argument0\nconv.v.i\n"
                 "push.v stack.acc\nret.v\n"},
        {"outer", "push.s \"x\"\nconv.s.v\npushi 2\nconv.i.v\ncall.i bad 2\nret.v\n"},
        {"bad", "push.v arg.1\npush.v arg.0\nmul.v.v\npop.v.v local.q\npush.l local.q\npushi 1\nsub.i.v\nret.v\n"},
    };
    // With script objects on, the scripts are functions compiled into one block, as a compiler
    // makes them: the block's owner runs at start and only ends.
    uint32_t owner = 0;
    if (scriptObjects) {
        owner = uint32_t(game.codes.size());
        game.codes.push_back(GameCode("gml_Script_functions", "exit.i\n", &s));
    }
    for (const auto& [name, text] : scripts) {
        game.scripts.push_back(FormScript{name, uint32_t(game.codes.size())});
        game.codes.push_back(GameCode(("gml_Script_" + name).c_str(), scriptObjects ? text + "exit.i\n" : text, &s));
        game.codes.back()->argumentWord = 2;
        game.codes.back()->localCount = name == "mix" || name == "bad" ? 1 : 0;
        if (scriptObjects) game.codes.back()->joinsBlockOf = owner;
    }
    return GamePlay_BuildWithController(&game);
}

TEST(LeafCallsGame, LeavesGiveTheirResultsAndAFailingOneIsReportedInItsFrame) {
    double sum = 0;
    for (int i = 0; i < 2000; ++i) {
        const int64_t a = i, b = int64_t(sum) % 7;
        sum += double((a * b + a) % 1000003);
    }
    for (const bool scriptObjects : {false, true}) {
        SCOPED_TRACE(scriptObjects ? "script objects on" : "script objects off");
        const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, LeafGame(scriptObjects));
        EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
        // acc takes i twice a round: 2 * (0 + 1 + ... + 99).
        const std::vector<std::string> expected = {"sum " + std::to_string(int64_t(sum)), "acc 9900", "last 9900"};
        EXPECT_EQ(GamePlay_LinesStarting(r.out, {"sum ", "acc ", "last ", "outer "}), expected) << r.out << r.err;
        // The text the failing leaf multiplies ends the game with the operator's report, named as the
        // script it ran in.
        EXPECT_EQ(r.status, 255) << r.out << r.err;
        const std::string said = r.out + r.err;
        EXPECT_NE(said.find("DoMul :: Execution Error\nat gml_Script_bad\n"), std::string::npos) << said;
    }
}

}  // namespace
