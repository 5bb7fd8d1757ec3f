// tests/vm/vm_locals_on_demand_test.cpp: calls whose block reaches its locals only through scopes taken from the stack give what calls that make their locals on entry give.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "core/script.h"
#include "core/variable_names.h"
#include "runner/variable_catalogue.h"
#include "tests/vm/vm_fixture.h"
#include "vm/vm_debug.h"
#include "world/instance.h"
#include "world/instance_id_map.h"

namespace {

constexpr int32_t kSubject = 100001;  // the run's self

const std::string kShow = "call.i show_debug_message 1\npopz.v\n";
const std::string kZero = "pushi 0\nconv.i.v\nret.v\n";

// put(scope, value): acc of the scope given becomes the value, and is read back and shown.
const std::string kPut = "push.v arg.1\npush.v arg.0\nconv.v.i\npop.v.v stack.acc\npush.v arg.0\nconv.v.i\npush.v stack.acc\n" +
                         kShow + kZero;
// peek(scope): acc of the scope given, shown.
const std::string kPeek = "push.v arg.0\nconv.v.i\npush.v stack.acc\n" + kShow + kZero;

std::string Call(const std::string& name, const std::string& args, int argc) {
    return args + "call.i " + name + " " + std::to_string(argc) + "\npopz.v\n";
}
std::string Put(const char* scope, int value) {
    return Call("put", "pushi " + std::to_string(value) + "\nconv.i.v\npush.i " + scope + "\nconv.i.v\n", 2);
}
std::string Peek(const char* scope) { return Call("peek", std::string("push.i ") + scope + "\nconv.i.v\n", 1); }
// The call's local acc (scope -7 from the stack) set to a value, and shown.
std::string SetOwn(int value) { return "pushi " + std::to_string(value) + "\nconv.i.v\npushi -7\npop.v.v stack.acc\n"; }
const std::string kShowOwn = "pushi -7\npush.v stack.acc\n" + kShow;

struct Case {
    const char* what;
    std::string main;                     // code 0: the program, run with the subject as self
    std::vector<vm_test::Code> scripts;   // put and peek come first
    std::vector<std::string> expected;    // what the run prints with script objects off, then its error
    uint16_t mainSlots = 4;               // the program's own local slots
};

std::vector<Case> Cases() {
    // rec(n): its own acc is n; below 0 nothing more; rec(n - 1) between the write and the read.
    const std::string rec = "push.v arg.0\npushi -7\npop.v.v stack.acc\npush.v arg.0\npushi 0\nset.i.v le\nbt done\n"
                            "push.v arg.0\npushi 1\nsub.i.v\ncall.i rec 1\npopz.v\ndone:\n" + kShowOwn + kZero;
    // outer(): its own acc, a call that sets the callee's own and the subject's, its own again.
    const std::string outer = SetOwn(1) + Put("-7", 2) + Put("100001", 9) + kShowOwn + kZero;
    return {
        {"an instance id", Put("100001", 3) + "push.v self.acc\n" + kShow, {}, {"3", "3", "error: "}},
        {"the local scope, twice", Put("-7", 4) + Put("-7", 5), {}, {"4", "5", "error: "}},
        {"self", Put("-1", 6) + "push.v self.acc\n" + kShow, {}, {"6", "6", "error: "}},
        {"a local set before a call and read after it", Call("outer", "", 0), {{"outer", outer}}, {"2", "9", "1", "error: "}},
        {"a local in each of nested calls", Call("rec", "pushi 3\nconv.i.v\n", 1), {{"rec", rec, 1}},
         {"0", "1", "2", "3", "error: "}},
        {"exit after a local is set", Call("leave", "", 0) + "push.s \"back\"\nconv.s.v\n" + kShow,
         {{"leave", SetOwn(8) + kShowOwn + "exit.i\n"}}, {"8", "back", "error: "}},
        {"a with block", Call("within", "", 0),
         {{"within", "push.i 100001\npushenv leave\nbody:\n" + SetOwn(7) + kShowOwn + "leave:\npopenv body\n" + kShowOwn + kZero}},
         {"7", "7", "error: "}},
        {"script_execute", Call("script_execute", "pushi 5\nconv.i.v\npushi -7\nconv.i.v\npushi 0\nconv.i.v\n", 3),
         {}, {"5", "error: "}},
        {"a local read before it is set", Peek("-7"), {}, {"error: Variable local.<unknown variable>(100000, -2147483648) not set before reading it."}},
        {"the local-or-self scope", Put("100001", 2) + Peek("-8") + Put("-8", 3) + "push.v self.acc\n" + kShow, {},
         {"2", "2", "3", "3", "error: "}},
        {"a write to the enclosing scope", Put("-12", 1), {}, {"error: Pop :: Execution Error - Variable set failed acc - read only variable?"}},
        {"an enclosing call's argument", Peek("-13"), {},
         {"error: Variable <unknown_object>.argument160(100000, -2147483648) not set before reading it."}},
        {"a script with local slots", Call("slots", "", 0), {{"slots", SetOwn(4) + kShowOwn + kZero, 0, 2}}, {"4", "error: "}},
        // The run itself, with no local slots, reaching its locals only through the stack.
        {"the run's own local", SetOwn(5) + kShowOwn + Put("-7", 3) + kShowOwn, {}, {"5", "3", "5", "error: "}, 0},
        {"the run's own local read before it is set", kShowOwn, {},
         {"error: Variable local.<unknown variable>(100000, -2147483648) not set before reading it."}, 0},
        // The local pop's word names the local scope though the scope is on the stack: it writes the local.
        {"a local pop of a stack-scoped word", Call("lp", "", 0), {{"lp", SetOwn(6) + kShowOwn + kZero}}, {"6", "error: "}},
    };
}

class VMLocalsOnDemand : public vm_test::VMGame {
protected:
    void TearDown() override {
        VM_DebugLoopOn = false;
        VMGame::TearDown();
    }

    // The run's lines and error, with the debug loop (handlers only, every call making its locals
    // on entry) or the plain one; `check` sees the game's scripts after the run.
    std::vector<std::string> Run(const Case& c, bool scriptObjects, bool handlersOnly, void (*check)() = nullptr) {
        NewGameOfOneObject(scriptObjects);
        std::vector<vm_test::Code> codes = {{"main", c.main, 0, c.mainSlots}, {"put", kPut, 2}, {"peek", kPeek, 1}};
        codes.insert(codes.end(), c.scripts.begin(), c.scripts.end());
        Assemble(codes);
        if (std::string(c.what) == "a local pop of a stack-scoped word") PatchLocalPop();
        EXPECT_TRUE(LoadGame());
        auto subject = std::make_unique<CInstance>(0.0f, 0.0f, kSubject, 0, true);
        InstanceIdMap_Insert(subject.get());

        VM_DebugLoopOn = handlersOnly;
        ClearLog();
        CCode program(0, 0);
        Code_Execute(subject.get(), subject.get(), &program, nullptr, 0);
        VM_DebugLoopOn = false;
        std::vector<std::string> seen = LogLines();
        seen.push_back("error: " + LastError());
        if (check) check();

        InstanceIdMap_Delete(kSubject);
        subject.reset();
        Error_ResetState();
        Script_ClearTable();
        return seen;
    }

    // The last code's pop.v.v of a stack scope gets the local scope in its word's field.
    void PatchLocalPop() {
        std::vector<uint8_t>& code = game.codes[3]->bytecode;
        for (size_t at = 0; at + 8 <= code.size(); at += 4) {
            uint32_t word;
            std::memcpy(&word, &code[at], 4);
            if (word != 0x45550000u) continue;
            word |= 0xFFF9u;
            std::memcpy(&code[at], &word, 4);
            return;
        }
        ADD_FAILURE() << "no stack-scoped pop";
    }
};

TEST_F(VMLocalsOnDemand, StackScopedAccessesMatchCallsThatMakeTheirLocalsOnEntry) {
    ExpectLoopsAgree(Cases(), [&](const Case& c, bool scriptObjects, bool handlersOnly) { return Run(c, scriptObjects, handlersOnly); });
}

// The scripts that reach locals only through a scope on the stack make none on entry; a local
// pop, whose word names the local scope, makes them.
TEST_F(VMLocalsOnDemand, OnlyStackScopedBlocksLeaveTheirLocalsToBeMade) {
    const std::vector<Case> cases = Cases();
    Run(cases[0], false, false, [] {
        const VMBuffer* put = Script_At(0)->GetCode()->codeBuffer;
        EXPECT_FALSE(put->namesLocals);
        EXPECT_TRUE(put->localsOnDemand);
    });
    Run(cases.back(), false, false, [] {
        const VMBuffer* lp = Script_At(2)->GetCode()->codeBuffer;
        EXPECT_TRUE(lp->namesLocals);
    });
}

}  // namespace
