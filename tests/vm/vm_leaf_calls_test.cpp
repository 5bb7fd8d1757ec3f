// tests/vm/vm_leaf_calls_test.cpp: scripts that run straight to their ret.v, called in place without a record, give what the handlers give: results, reports, released values, and the frame a handler needs when one is met.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/code.h"
#include "core/script.h"
#include "library/ds/ds_tables.h"
#include "runner/variable_catalogue.h"
#include "tests/vm/vm_fixture.h"
#include "vm/vm_debug.h"

namespace {

using vm_test::Code;

class VMLeafCalls : public vm_test::VMGame {
protected:
    void TearDown() override {
        VM_DebugLoopOn = false;
        VMGame::TearDown();
    }

    // What a run printed and its whole report, with the handlers alone or the plain loop; the
    // leaf's slot count as its first plain call found it (-1: no leaf), when `leaf` names a script.
    std::vector<std::string> Run(const std::vector<Code>& codes, bool handlersOnly, const char* leaf = nullptr, int* leafSlots = nullptr) {
        game = FormWriter();
        Assemble(codes);
        EXPECT_TRUE(LoadGame());
        VM_DebugLoopOn = handlersOnly;
        std::vector<std::string> seen = RunProgram();
        VM_DebugLoopOn = false;
        seen.push_back(std::string("report: ") + (ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : ""));
        if (leaf && leafSlots) {
            *leafSlots = -2;
            for (int32_t k = 0; k < Script_EntryCount; ++k) {
                const CScript* script = Script_At(k);
                if (script && script->name && std::string(script->name) == leaf && script->GetCode())
                    *leafSlots = script->GetCode()->vmState.leafSlots;
            }
        }
        Error_ResetState();
        Script_ClearTable();
        Ds_FreeAll();
        return seen;
    }
};

struct Operand {
    const char* what;
    const char* push;  // pushes one value
};

const std::vector<Operand> kOperands = {
    {"a real", "push.d 2.5\nconv.d.v\n"},
    {"an int", "pushi -3\nconv.i.v\n"},
    {"zero", "pushi 0\nconv.i.v\n"},
    {"a bool", "pushi 1\npushi 1\nset.i.i eq\nconv.b.v\n"},
    {"a text", "push.s \"7\"\nconv.s.v\n"},
    {"an array", "push.l local.arr\n"},
    {"an int64", "pushi 5\nconv.i.v\ncall.i int64 1\n"},
    {"a pointer", "pushi 5\nconv.i.v\ncall.i ptr 1\n"},
};

// Leaves, and scripts that look like one but are not (slots -1).
struct LeafScript {
    const char* what;
    const char* text;
    uint16_t localCount;
    int slots;  // what the first plain call finds
};

const std::vector<LeafScript> kScripts = {
    {"arguments combined", "push.v arg.0\npush.v arg.1\nmul.v.v\npush.v arg.0\nadd.v.v\npushi 3\nmod.i.v\nret.v\n", 0, 0},
    {"arguments kept in locals", "push.v arg.0\npop.v.v local.t\npush.b builtin.%argument1\npop.v.v local.u\npush.l local.t\n"
                                 "push.l local.u\nadd.v.v\npop.v.v local.t\npush.l local.t\npushi 2\nsub.i.v\nret.v\n", 2, 2},
    {"an argument held in a local while the other returns", "push.v arg.0\npop.v.v local.t\npush.v arg.0\npop.v.v local.u\n"
                                                            "push.v arg.1\nret.v\n", 2, 2},
    {"locals in the map", "push.v arg.0\npop.v.v local.t\npush.v arg.1\npop.v.v local.u\npush.l local.t\npush.l local.u\n"
                          "add.v.v\nret.v\n", 0, 1},
    {"an argument it never reads", "push.v arg.0\nret.v\n", 0, 0},
    {"more on the stack than the result", "push.v arg.1\npush.v arg.0\npush.v arg.1\nret.v\n", 0, 0},
    {"an argument past the given ones", "push.v arg.0\npush.v arg.2\nadd.v.v\nret.v\n", 0, 0},
    {"constants made values", "push.d 1.5\nconv.d.v\npush.v arg.0\ndiv.v.v\npushi 2\nconv.i.v\npush.v arg.1\nmul.v.v\n"
                              "sub.v.v\nret.v\n", 0, 0},
    {"a compare made a value", "push.v arg.0\npush.v arg.1\nset.v.v lt\nconv.b.v\npush.v arg.1\nmul.v.v\nret.v\n", 0, -1},
    {"a division and a constant text", "push.v arg.0\npush.v arg.1\ndiv.v.v\npush.s \"x\"\nconv.s.v\nadd.v.v\nret.v\n", 0, -1},
    {"branches forward", "push.v arg.0\nconv.v.b\nbf no\npush.v arg.1\nret.v\nno:\npush.v arg.0\npush.v arg.1\nset.v.v lt\n"
                         "bt less\npush.v arg.0\npushi 2\nmul.i.v\npop.v.v local.t\nb out\nless:\npush.v arg.1\npop.v.v local.t\n"
                         "out:\npush.l local.t\npushi 1\nset.i.v gt\nbf small\npush.l local.t\nret.v\nsmall:\npushi 0\nconv.i.v\nret.v\n", 1, 1},
    {"a call past a ret.v, branched to", "push.v arg.0\nconv.v.b\nbf no\npush.v arg.1\nret.v\nno:\npush.v arg.0\n"
                                         "call.i show_debug_message 1\nret.v\n", 0, -1},
    {"a loop", "push.v arg.0\npop.v.v local.t\nagain:\npush.l local.t\npushi 1\nsub.i.v\npop.v.v local.t\npush.l local.t\n"
               "push.v arg.1\nset.v.v gt\nbt again\npush.l local.t\nret.v\n", 1, -1},
    {"built-ins with quick forms", "push.v arg.0\ncall.i abs 1\npush.v arg.1\npush.v arg.0\ncall.i max 2\nadd.v.v\nret.v\n", 0, 0},
    // string takes an array only in full, after the leaf's frame is made.
    {"locals around a built-in", "push.v arg.1\npop.v.v local.t\npush.v arg.0\ncall.i string 1\npop.v.v local.u\npush.l local.t\n"
                                 "pushi 1\nadd.i.v\npop.v.v local.t\npush.l local.u\nret.v\n", 2, 2},
    {"a built-in without one", "push.v arg.0\ncall.i show_debug_message 1\nret.v\n", 0, -1},
    {"an element", "push.v arg.0\npushi 0\npop.v.v local.t[]\npush.v arg.1\nret.v\n", 1, -1},
    {"more locals than a leaf keeps", "push.v arg.0\npop.v.v local.t\npush.l local.t\nret.v\n", 33, -1},
};

std::string Prelude() {
    // The caller's array.
    return "pushi 4\nconv.i.v\npushi 0\npop.v.v local.arr[]\n";
}

// Every script over every pair of operands, called with a third argument first and then twice
// without it: the first call prepares the callee's block and only later ones enter it in place.
// The leaf's results and the caller's own value after them are printed.
TEST_F(VMLeafCalls, LeavesGiveWhatTheHandlersGive) {
    BuiltinVariable_RegisterAll();
    for (const LeafScript& script : kScripts) {
        for (const Operand& a : kOperands) {
            for (const Operand& b : kOperands) {
                SCOPED_TRACE(std::string(script.what) + " with " + a.what + " and " + b.what);
                const std::string shown = "call.i show_debug_message 1\npopz.v\npush.l local.arr\ncall.i show_debug_message 1\npopz.v\n";
                const std::string three = std::string("push.d 0.5\nconv.d.v\n") + b.push + a.push + "call.i leaf 3\n" + shown;
                const std::string two = std::string(b.push) + a.push + "call.i leaf 2\n" + shown;
                const std::vector<Code> codes = {{"main", Prelude() + three + two + two, 0, 4}, {"leaf", script.text, 3, script.localCount}};
                int slots = -2;
                const std::vector<std::string> plain = Run(codes, false, "leaf", &slots);
                // Two reals reach the calls in place, and the leaves there are the ones meant.
                if (&a == &kOperands[0] && &b == &kOperands[0]) {
                    EXPECT_EQ(slots, script.slots);
                }
                EXPECT_EQ(plain, Run(codes, true));
            }
        }
    }
}

// A leaf called through script_execute, and from a script two calls deep whose report names the
// frames: the leaf's own error, and the caller's after the leaf returned.
TEST_F(VMLeafCalls, LeavesInsideOtherCallsReportTheirFrames) {
    const char* leaf = "push.v arg.0\npush.v arg.1\nadd.v.v\npush.v arg.0\nmul.v.v\nret.v\n";
    // outer(a, b, c) calls the leaf twice, then adds its own arguments to the sum.
    const char* outer = "push.v arg.1\npush.v arg.0\ncall.i leaf 2\npush.v arg.0\npush.v arg.1\ncall.i leaf 2\nadd.v.v\n"
                        "push.v arg.1\nadd.v.v\npush.v arg.2\nadd.v.v\nret.v\n";
    for (const Operand& a : kOperands) {
        for (const Operand& b : kOperands) {
            SCOPED_TRACE(std::string(a.what) + " and " + b.what);
            const std::string once = std::string("pushi 1\nconv.i.v\n") + b.push + a.push + "call.i outer 3\ncall.i show_debug_message 1\npopz.v\n" +
                                     b.push + a.push + "pushi 1\nconv.i.v\ncall.i script_execute 3\ncall.i show_debug_message 1\npopz.v\n";
            const std::vector<Code> codes = {{"main", Prelude() + once + once, 0, 4}, {"outer", outer, 3}, {"leaf", leaf, 2}};
            EXPECT_EQ(Run(codes, false), Run(codes, true));
        }
    }
}

}  // namespace
