// tests/vm/vm_stack_release_test.cpp: what a run leaves on its stack (texts, values holding arrays, with-blocks) is released however it ends; the leak checker shows any that is not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/vm_buffer.h"
#include "core/vm_verify.h"
#include "tests/vm/vm_fixture.h"
#include "vm/vm_debug.h"
#include "world/instance.h"

namespace {

// Below the item a program stops on: a typed text, a value holding a text and one holding an array.
const char* const kLeft = "push.s \"left\"\npush.s \"kept\"\nconv.s.v\npushi 7\npushi 0\npop.v.i local.arr[]\npush.v local.arr\n";

struct Case {
    const char* what;
    std::vector<vm_test::Code> codes;
    const char* printed;  // the first line shown, "" when none
    const char* error;
};

std::vector<Case> Cases() {
    const std::string left = kLeft;
    const std::string show = "call.i show_debug_message 1\npopz.v\n";
    return {
        {"an exit", {{"main", left + "exit.i\n", 0, 4}}, "", ""},
        {"running off the end", {{"main", left, 0, 4}}, "", ""},
        {"an exit inside a with-block", {{"main", left + "push.e -1\npushenv done\nexit.i\ndone:\npopenv done\n", 0, 4}}, "", ""},
        {"an error", {{"main", left + "push.l local.unset\n", 0, 4}}, "", "not set before reading it"},
        {"an error with the operands taken", {{"main", left + "push.s \"a\"\nconv.s.v\npushi 1\nadd.i.v\n", 0, 4}}, "", "DoAdd"},
        {"an error in a call", {{"main", left + "call.i f 0\n" + show, 0, 4}, {"f", left + "push.l local.unset\n", 0, 4}},
         "", "not set before reading it"},
        {"an error in a with-block in a call",
         {{"main", left + "call.i f 0\n" + show, 0, 4},
          {"f", left + "push.e -1\npushenv done\npush.l local.unset\npopz.v\ndone:\npopenv done\n", 0, 4}},
         "", "not set before reading it"},
        {"a return above items", {{"main", left + "call.i f 0\n" + show + "push.s \"r\"\nconv.s.v\nret.v\n", 0, 4},
                                  {"f", left + "push.s \"back\"\nconv.s.v\nret.v\n", 0, 4}}, "back", ""},
        {"an exit in a call", {{"main", "call.i f 0\n" + show, 0, 4}, {"f", left + "exit.i\n", 0, 4}}, "0", ""},
        // Without script objects an object scope is an error once the instruction has taken its operands.
        {"a read of an object scope", {{"main", left + "push.s \"o\"\nconv.s.v\npush.v -9.field\n", 0, 4}}, "",
         "object scope -9 needs script objects"},
        {"a store into an object scope",
         {{"main", left + "push.s \"v\"\nconv.s.v\npush.s \"o\"\nconv.s.v\npop.v.v -9.field\n", 0, 4}}, "",
         "object scope -9 needs script objects"},
        {"a typed store into an object scope",
         {{"main", left + "push.s \"o\"\nconv.s.v\npushi 1\npop.i.i -9.field\n", 0, 4}}, "",
         "object scope -9 needs script objects"},
        {"a call running off its end", {{"main", "call.i f 0\n" + show, 0, 4}, {"f", left, 0, 4}}, "0", ""},
    };
}

class VMStackRelease : public vm_test::VMGame {
protected:
    void TearDown() override {
        VM_DebugLoopOn = false;
        VMGame::TearDown();
    }
};

TEST_F(VMStackRelease, ItemsLeftWhenARunEndsAreReleased) {
    for (bool handlersOnly : {false, true}) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::string(c.what) + (handlersOnly ? " (handlers only)" : ""));
            game = FormWriter();
            Assemble(c.codes);
            ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
            VM_DebugLoopOn = handlersOnly;
            const std::vector<std::string> lines = RunProgram();
            VM_DebugLoopOn = false;
            EXPECT_EQ(lines.empty() ? std::string() : lines.front(), c.printed);
            EXPECT_NE(LastError().find(c.error), std::string::npos) << LastError();
            if (!*c.error) {
                EXPECT_EQ(LastError(), "");
            }
            Error_ResetState();
            Script_ClearTable();
        }
    }
}

// push.ds pushes a text of the debugger expression being evaluated, as the load's check takes it:
// a text item. Game code that uses it outside an evaluation stops with the index's error, and what
// it pushed before is released.
TEST_F(VMStackRelease, ADebuggerTextIsATextOnTheStack) {
    // The word of the first push.s at or after `from` made a push.ds of `index`.
    auto toDebugText = [](std::vector<uint8_t>* code, int32_t index, size_t from) {
        for (size_t at = from; at + 8 <= code->size(); at += 4) {
            if (Form_Read32(*code, uint32_t(at)) >> 16 != 0xC006) continue;
            Form_Write32(*code, uint32_t(at), (Form_Read32(*code, uint32_t(at)) & 0xFFF0FFFFu) | 0x00070000u);
            Form_Write32(*code, uint32_t(at + 4), uint32_t(index));
            return;
        }
        FAIL() << "no push.s";
    };
    Assemble({{"main", "push.s \"x\"\nconv.s.v\nret.v\n", 0, 4}});
    std::vector<uint8_t> expression = game.codes[0]->bytecode;
    toDebugText(&expression, 1, 0);
    const std::vector<std::string> texts = {"zero", "one"};
    const int32_t entry = 0;
    std::string why;
    ASSERT_TRUE(VM_VerifyBlock(expression.data(), int32_t(expression.size()), &entry, 1, -1, -1, &why)) << why;
    ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
    VMBuffer buffer(expression.data(), int32_t(expression.size()), false);
    CInstance self(0.0f, 0.0f, -1, -1);
    RValue result;
    RValue_SetUndefined(&result);
    ASSERT_TRUE(VM_RunDebuggerCode(&buffer, &texts, &self, &self, nullptr, &result));
    ASSERT_NE(RValue_StringText(&result), nullptr);
    EXPECT_STREQ(RValue_StringText(&result), "one");
    RValue_FreeIfNeeded(&result);

    for (bool handlersOnly : {false, true}) {
        SCOPED_TRACE(handlersOnly ? "handlers only" : "fast loop");
        game = FormWriter();
        Assemble({{"main", "push.s \"left\"\npush.s \"x\"\nconv.s.v\nret.v\n", 0, 4}});
        toDebugText(&game.codes[0]->bytecode, 0, 8);
        ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
        VM_DebugLoopOn = handlersOnly;
        RunProgram();
        VM_DebugLoopOn = false;
        EXPECT_NE(LastError().find("string index 0 is out of range"), std::string::npos) << LastError();
        Error_ResetState();
        Script_ClearTable();
    }
}

}  // namespace
