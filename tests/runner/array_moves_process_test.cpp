// tests/runner/array_moves_process_test.cpp: elements read at a local's index into a local, into another element or into a compare, and constants stored at a local's index, as a game the runner plays writes its counts, swaps, copies and clears: numbers, a bool and texts, local and global arrays; and trees of arrays made by a script, read back and written through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/game_code.h"
#include "tests/fixtures/game_play.h"
#include "tools/packer/formwriter.h"

namespace {

constexpr auto Say = GamePlay_Say;

// A loop over local `index` from 0 while it is below the value `limit` pushes.
std::string Loop(const std::string& label, const std::string& index, const std::string& limit, const std::string& body) {
    return "pushi 0\npop.v.i local." + index + "\n" + label + ":\n" + body + "push.l local." + index +
           "\npushi 1\nadd.i.v\npop.v.v local." + index + "\npush.l local." + index + "\n" + limit + "set.v.v lt\nbt " +
           label + "\n";
}

// The ten elements of an array, joined with spaces by the script `join`.
std::string Joined(const std::string& array, bool global) {
    return "push.v " + std::string(global ? "global." : "local.") + array + "\ncall.i join 1\n";
}

// p = 0..9, its elements below 5 and above 5 counted; then a text at 4 and a bool at 7; reversed in place by
// swaps through t; copied into the global g by g[k] = p[k]; then g's elements moved down one by
// g[k] = g[k + 1] through a local index, and partly cleared by constants.
std::vector<uint8_t> ArrayMovesGame() {
    FormWriter game;
    auto& s = game.stringTable;
    const std::string fill = Loop("fill", "k", "push.i 10\nconv.i.v\n",
                                  "push.l local.k\npush.l local.k\nconv.v.i\npop.v.v local.p[]\n");
    const std::string below = "pushi 0\npop.v.i local.c\n" +
                              Loop("below", "k", "push.i 10\nconv.i.v\n",
                                   "push.l local.k\nconv.v.i\npush.v local.p[]\npushi 5\nset.i.v lt\nbf over\npush.l local.c\n"
                                   "pushi 1\nadd.i.v\npop.v.v local.c\nover:\n") +
                              Say("below ", "push.l local.c\n") + "pushi 0\npop.v.i local.c\npushi 5\npop.v.i local.lim\n" +
                              Loop("above", "k", "push.i 10\nconv.i.v\n",
                                   "push.l local.lim\npush.l local.k\nconv.v.i\npush.v local.p[]\nset.v.v lt\nbf under\n"
                                   "push.l local.c\npushi 1\nadd.i.v\npop.v.v local.c\nunder:\n") +
                              Say("above ", "push.l local.c\n");
    const std::string marks = "push.s \"four\"\nconv.s.v\npushi 4\npop.v.v local.p[]\npushi 1\npushi 1\nset.i.i eq\npop.v.b local.flag\n"
                              "push.l local.flag\npushi 7\npop.v.v local.p[]\n";
    // i from 0 up, j from 9 down: t = p[i]; p[i] = p[j]; p[j] = t.
    const std::string reverse = "pushi 0\npop.v.i local.i\npushi 9\npop.v.i local.j\nswap:\npush.l local.i\npush.l local.j\n"
                                "set.v.v lt\nbf swapped\npush.l local.i\nconv.v.i\npush.v local.p[]\npop.v.v local.t\n"
                                "push.l local.j\nconv.v.i\npush.v local.p[]\npush.l local.i\nconv.v.i\npop.v.v local.p[]\n"
                                "push.l local.t\npush.l local.j\nconv.v.i\npop.v.v local.p[]\npush.l local.i\npushi 1\n"
                                "add.i.v\npop.v.v local.i\npush.l local.j\npushi 1\nsub.i.v\npop.v.v local.j\nb swap\nswapped:\n";
    const std::string copy = Loop("copy", "k", "push.i 10\nconv.i.v\n",
                                  "push.l local.k\nconv.v.i\npush.v local.p[]\npush.l local.k\nconv.v.i\npop.v.v global.g[]\n");
    const std::string shift = Loop("shift", "k", "push.i 9\nconv.i.v\n",
                                   "push.l local.k\npushi 1\nadd.i.v\npop.v.v local.n\npush.l local.n\nconv.v.i\n"
                                   "push.v global.g[]\npush.l local.k\nconv.v.i\npop.v.v global.g[]\n");
    // g's first five cleared by an int, its last by a real at local n's index (9, from the shift).
    const std::string clear = Loop("clear", "k", "push.i 5\nconv.i.v\n",
                                   "pushi 0\nconv.i.v\npush.l local.k\nconv.v.i\npop.v.v global.g[]\n") +
                              "push.d 0.5\nconv.d.v\npush.l local.n\nconv.v.i\npop.v.v global.g[]\n";
    // The last read goes into t while t holds a text, and then into p itself.
    const std::string reads = "push.s \"old\"\npop.v.s local.t\npushi 0\npop.v.i local.k\npush.l local.k\nconv.v.i\n"
                              "push.v local.p[]\npop.v.v local.t\npush.l local.k\nconv.v.i\npush.v global.g[]\npop.v.v local.p\n";
    game.codes.push_back(GameCode("gml_Object_ctrl_Create_0",
        fill + below + marks + reverse + Say("reversed ", Joined("p", false)) + copy + Say("copied ", Joined("g", true)) + shift +
        Say("shifted ", Joined("g", true)) + clear + Say("cleared ", Joined("g", true)) + reads + Say("t ", "push.l local.t\n") + Say("p ", "push.l local.p\n") +
        "call.i game_end 0\npopz.v\n", &s));
    game.codes[0]->localCount = 10;
    // join(a): the ten elements of a as texts with spaces between.
    game.scripts.push_back(FormScript{"join", uint32_t(game.codes.size())});
    game.codes.push_back(GameCode("gml_Script_join",
        "push.b builtin.%argument0\npop.v.v local.a\npush.s \"\"\npop.v.s local.r\n" +
        Loop("each", "k", "push.i 10\nconv.i.v\n",
             "push.l local.r\npush.l local.k\nconv.v.i\npush.v local.a[]\ncall.i string 1\nadd.v.v\npush.s \" \"\n"
             "add.s.v\npop.v.v local.r\n") +
        "push.l local.r\nret.v\n", &s));
    game.codes.back()->localCount = 3;

    return GamePlay_BuildWithController(&game);
}

// make(d): [make(d - 1), make(d - 1)], down to [0, 0] at depth 0, each node made in the script's own
// local and left there (so no value owns the nodes below the top once the calls return); count(t): the
// nodes, through is_array of t[0]. A node read out of the tree and written through is a copy.
std::vector<uint8_t> ArrayTreesGame() {
    FormWriter game;
    auto& s = game.stringTable;
    // The node read out first, before any call sees it.
    const std::string main = "pushi 3\nconv.i.v\ncall.i make 1\npop.v.v local.t\n"
                             "pushi 0\npush.v local.t[]\npop.v.v local.u\npush.d 5.5\nconv.d.v\npushi 0\npop.v.v local.u[]\n" +
                             Say("nodes ", "push.l local.t\ncall.i count 1\n") +
                             "pushi 0\npush.v local.t[]\npop.v.v local.v\n" +
                             Say("kept ", "pushi 0\npush.v local.v[]\ncall.i is_array 1\n") +
                             Say("written ", "pushi 0\npush.v local.u[]\n") + "call.i game_end 0\npopz.v\n";
    game.codes.push_back(GameCode("gml_Object_ctrl_Create_0", main, &s));
    
    game.scripts.push_back(FormScript{"make", uint32_t(game.codes.size())});
    game.codes.push_back(GameCode("gml_Script_make",
        "push.b builtin.%argument0\npushi 0\nset.i.v gt\nbf leaf\n"
        "push.b builtin.%argument0\npushi 1\nsub.i.v\ncall.i make 1\npop.v.v local.left\n"
        "push.b builtin.%argument0\npushi 1\nsub.i.v\ncall.i make 1\npop.v.v local.right\n"
        "push.l local.right\npushi 1\npop.v.v local.node[]\npush.l local.left\npushi 0\npop.v.v local.node[]\n"
        "push.l local.node\nret.v\nleaf:\npushi 0\nconv.i.v\npushi 1\npop.v.v local.node[]\npushi 0\nconv.i.v\n"
        "pushi 0\npop.v.v local.node[]\npush.l local.node\nret.v\n", &s));
    game.scripts.push_back(FormScript{"count", uint32_t(game.codes.size())});
    game.codes.push_back(GameCode("gml_Script_count",
        "push.b builtin.%argument0\npop.v.v local.tree\npushi 0\npush.v local.tree[]\ncall.i is_array 1\nconv.v.b\n"
        "bf leaf\npushi 0\npush.v local.tree[]\ncall.i count 1\npushi 1\npush.v local.tree[]\ncall.i count 1\n"
        "add.v.v\npushi 1\nadd.i.v\nret.v\nleaf:\npushi 1\nconv.i.v\nret.v\n", &s));
    // Locals are numbered over the whole game: slots for all seven in every code.
    for (auto& code : game.codes) code->localCount = 7;
    return GamePlay_BuildWithController(&game);
}

TEST(ArrayMovesGame, TreesOfArraysReadOutOfTheirElementsAreCopiedOnWrite) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, ArrayTreesGame());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    const std::vector<std::string> expected = {"nodes 15", "kept 1", "written 5.50"};
    EXPECT_EQ(GamePlay_LinesStarting(r.out, {"nodes ", "kept ", "written "}), expected) << r.out << r.err;
}

TEST(ArrayMovesGame, SwapsCopiesAndShiftsMoveEveryKindOfElement) {
    const ProcessRun r = GamePlay_Run(RUNNER_EXECUTABLE, ArrayMovesGame());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
    const std::vector<std::string> expected = {"below 5", "above 4",
        "reversed 9 8 1 6 5 four 3 2 1 0 ", "copied 9 8 1 6 5 four 3 2 1 0 ", "shifted 8 1 6 5 four 3 2 1 0 0 ",
        "cleared 0 0 0 0 0 3 2 1 0 0.50 ", "t 9", "p 0"};
    EXPECT_EQ(GamePlay_LinesStarting(r.out, {"below ", "above ", "reversed ", "copied ", "shifted ", "cleared ", "t ", "p "}), expected) << r.out << r.err;
}

}  // namespace
