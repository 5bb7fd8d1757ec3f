// tests/vm/vm_plain_calls_test.cpp: scripts that call scripts, entered and left in place by the plain loop, give what the handlers give: results, locals, self and with-blocks after the call, try records left open, reports.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "core/script.h"
#include "runner/variable_catalogue.h"
#include "tests/vm/vm_fixture.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"
#include "world/instance.h"
#include "world/instance_id_map.h"

namespace {

using vm_test::Code;

constexpr int32_t kSubject = 100001;  // the run's self
constexpr uint16_t kKeepsNoLocals = 0x8000;  // flag 4 of a code's argument word

const std::string kShow = "call.i show_debug_message 1\npopz.v\n";

struct Case {
    const char* what;
    std::string main;          // code 0, run with the subject as self and other
    std::vector<Code> scripts;
    std::vector<std::string> expected;  // with script objects off: the lines, then the error
};

// Every callee calls a built-in without a quick form, so none of them is a leaf.
std::vector<Case> Cases() {
    const std::string fact = "push.v arg.0\npop.v.v local.n\npush.l local.n\npushi 1\nset.i.v le\nbf more\npushi 1\nconv.i.v\n"
                             "ret.v\nmore:\npush.l local.n\npushi 1\nsub.i.v\ncall.i fact 1\npush.l local.n\nmul.v.v\n"
                             "push.l local.n\n" + kShow + "ret.v\n";
    // a * b + c - d * e, with a shown first.
    const std::string five = "push.v arg.0\n" + kShow + "push.v arg.0\npush.v arg.1\nmul.v.v\npush.v arg.2\nadd.v.v\n"
                             "push.v arg.3\npush.v arg.4\nmul.v.v\nsub.v.v\nret.v\n";
    const std::string args5 = "pushi 5\nconv.i.v\npushi 4\nconv.i.v\npushi 3\nconv.i.v\npushi 2\nconv.i.v\npushi 1\nconv.i.v\n";
    const std::string shown = "push.s \"in\"\nconv.s.v\n" + kShow;
    const std::string within = "push.i 100001\npushenv done\nbody:\n";
    const std::string withEnd = "done:\npopenv body\n";
    return {
        {"a recursion whose calls keep a local each", "pushi 5\nconv.i.v\ncall.i fact 1\n" + kShow, {{"fact", fact, 1, 1}},
         {"2", "3", "4", "5", "120", "error: "}},
        {"five arguments", args5 + "call.i five 5\n" + kShow, {{"five", five, 5}}, {"1", "-15", "error: "}},
        {"no arguments, locals in the map", "call.i none 0\n" + kShow,
         {{"none", shown + "pushi 7\nconv.i.v\npop.v.v local.t\npush.l local.t\nret.v\n"}}, {"in", "7", "error: "}},
        {"a callee that keeps no locals", "pushi 3\nconv.i.v\ncall.i bare 1\n" + kShow,
         {{"bare", shown + "push.v arg.0\nret.v\n", uint16_t(kKeepsNoLocals | 1)}}, {"in", "3", "error: "}},
        {"a callee that keeps no locals reads one", "call.i bare 0\n" + kShow,
         {{"bare", shown + "push.l local.t\nret.v\n", kKeepsNoLocals, 1}}, {}},
        {"a call inside a with-block, the block carried on after it",
         "pushi 4\nconv.i.v\npop.v.v self.acc\n" + within + "pushi 2\nconv.i.v\ncall.i twice 1\n" + kShow +
             "push.v self.acc\n" + kShow + withEnd + "push.v self.acc\n" + kShow,
         {{"twice", shown + "push.v arg.0\npush.v self.acc\nmul.v.v\nret.v\n", 1}}, {"in", "8", "4", "4", "error: "}},
        {"a return from inside the callee's with-block",
         "call.i inside 0\n" + kShow + "push.v self.acc\n" + kShow,
         {{"inside", shown + "pushi 6\nconv.i.v\npop.v.v self.acc\n" + within + "push.v self.acc\nret.v\n" + withEnd +
                         "pushi 0\nconv.i.v\nret.v\n"}},
         {"in", "6", "6", "error: "}},
        {"a callee whose try block is still open at its return",
         "call.i tried 0\n" + kShow + "call.i tried 0\n" + kShow,
         {{"tried", "push.i -1\nconv.i.v\npush.i -1\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n" + shown +
                        "pushi 9\nconv.i.v\nret.v\n"}},
         {"in", "9", "in", "9", "error: "}},
        {"script_execute of a callee with locals", "pushi 6\nconv.i.v\npushi 0\nconv.i.v\ncall.i script_execute 2\n" + kShow,
         {{"fact", fact, 1, 1}}, {"2", "3", "4", "5", "6", "720", "error: "}},
        {"a text and an array returned", "call.i text 0\n" + kShow + "pushi 1\nconv.i.v\ncall.i list 0\n"
                                         "call.i array_get 2\n" + kShow,
         {{"text", shown + "push.s \"back\"\nconv.s.v\nret.v\n"},
          {"list", shown + "pushi 8\nconv.i.v\npushi 1\npop.v.v local.a[]\npush.l local.a\nret.v\n", 0, 1}},
         {"in", "back", "in", "8", "error: "}},
        {"an error two calls deep", "call.i outer 0\n" + kShow,
         {{"outer", shown + "call.i inner 0\nret.v\n"}, {"inner", shown + "push.l local.unset\nret.v\n", 0, 1}}, {}},
    };
}

class VMPlainCalls : public vm_test::VMGame {
protected:
    void TearDown() override {
        VM_DebugLoopOn = false;
        VMGame::TearDown();
    }

    // The run's lines and error, with the handlers alone (the debug loop) or the plain loop.
    std::vector<std::string> Run(const Case& c, bool scriptObjects, bool handlersOnly) {
        NewGameOfOneObject(scriptObjects);
        std::vector<Code> codes = {{"main", c.main, 0, 4}};
        codes.insert(codes.end(), c.scripts.begin(), c.scripts.end());
        Assemble(codes);
        EXPECT_TRUE(LoadGame());
        auto subject = std::make_unique<CInstance>(0.0f, 0.0f, kSubject, 0, true);
        InstanceIdMap_Insert(subject.get());

        VM_DebugLoopOn = handlersOnly;
        ClearLog();
        CCode program(0, 0);
        // Twice: the first run prepares the callees' blocks, the second enters them in place.
        for (int run = 0; run < 2; ++run) {
            ClearLog();
            Error_ResetState();
            Code_Execute(subject.get(), subject.get(), &program, nullptr, 0);
        }
        VM_DebugLoopOn = false;
        std::vector<std::string> seen = LogLines();
        seen.push_back("error: " + LastError());

        InstanceIdMap_Delete(kSubject);
        subject.reset();
        Error_ResetState();
        Script_ClearTable();
        return seen;
    }
};

TEST_F(VMPlainCalls, CallsInPlaceGiveWhatTheHandlersGive) {
    ExpectLoopsAgree(Cases(), [&](const Case& c, bool scriptObjects, bool handlersOnly) { return Run(c, scriptObjects, handlersOnly); });
}

}  // namespace

// A call's record keeps where its caller resumes; a breakpoint set in the caller's block while the
// callee runs rebuilds that block's records, and the return must resume at the rebuilt one (and so
// stop there), the results as without it.
TEST_F(VMPlainCalls, ABreakpointSetInTheCallerDuringTheCallStopsItsReturn) {
    static std::vector<int32_t> hits;
    const VMDebugHooks saved = VM_DebugHooks;
    VM_DebugHooks.atBreak = [](VMExec* ctx) {
        hits.push_back(ctx->current);
        if (hits.size() > 1) return;
        VMCallRecord r;
        std::memcpy(static_cast<void*>(&r), ctx->callRecord, sizeof r);
        hits.push_back(r.callerOffset);
        EXPECT_TRUE(VMBuffer_SetBreak(r.buffer, r.callerOffset));
    };
    for (bool scriptObjects : {false, true}) {
        SCOPED_TRACE(scriptObjects ? "script objects on" : "script objects off");
        NewGameOfOneObject(scriptObjects);
        Assemble({{"main", "call.i inner 0\n" + kShow, 0, 4}, {"inner", "pushi 7\nconv.i.v\n" + kShow + "pushi 8\nconv.i.v\nret.v\n"}});
        ASSERT_TRUE(LoadGame());
        CCode program(0, 0);
        // The first run prepares the callee's block, the second enters it in place.
        Code_Execute(nullptr, nullptr, &program, nullptr, 0);
        const CCode* inner = Script_At(0)->GetCode();
        ASSERT_TRUE(VMBuffer_SetBreak(inner->codeBuffer, inner->codeOffset));
        hits.clear();
        ClearLog();
        Code_Execute(nullptr, nullptr, &program, nullptr, 0);
        EXPECT_EQ(LogLines(), (std::vector<std::string>{"7", "8"}));
        ASSERT_EQ(hits.size(), 3u);
        // The callee's first instruction, where the caller resumes, and the stop there.
        EXPECT_EQ(hits[0], inner->codeOffset);
        EXPECT_EQ(hits[2], hits[1]);
        EXPECT_EQ(LastError(), "");
        Script_ClearTable();
    }
    VM_DebugHooks = saved;
}
