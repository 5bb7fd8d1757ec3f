// tests/vm/vm_checked_code_test.cpp: what the load's stack check leaves to the run (pairs no operator takes), what it refuses, and the code it must accept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/vm_verify.h"
#include "tests/vm/vm_fixture.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"

namespace {

using vm_test::Code;

class VMChecked : public vm_test::VMGame {
protected:
    void TearDown() override {
        VM_DebugLoopOn = false;
        VMGame::TearDown();
    }

    // Loads the program and runs it in the plain loop, then in the handlers-only loop; the lines
    // and the error of each run.
    struct Outcome {
        std::vector<std::string> lines;
        std::string error;
    };
    std::vector<Outcome> RunBothLoops(const std::string& text) {
        std::vector<Outcome> outcomes;
        for (bool handlersOnly : {false, true}) {
            game = FormWriter();
            Assemble({{"main", text}});
            EXPECT_TRUE(LoadGame()) << GameData_RefusalReason();
            VM_DebugLoopOn = handlersOnly;
            Outcome o;
            o.lines = RunProgram();
            VM_DebugLoopOn = false;
            o.error = LastError();
            outcomes.push_back(o);
            Error_ResetState();
            Script_ClearTable();
        }
        return outcomes;
    }
};

// A typed pair that no operator takes loads; on a path never taken the game runs on, and when it
// runs the handler reports it, in either loop, and nothing after it runs.
TEST_F(VMChecked, PairsNoOperatorTakesAreErrorsOnlyWhenTheyRun) {
    const std::string print = "conv.s.v\ncall.i show_debug_message 1\npopz.v\n";
    for (const Outcome& o : RunBothLoops("pushi 1\nbt over\npush.s \"a\"\npushi 1\nsub.i.s\npopz.v\nover:\npush.s \"ran\"\n" + print)) {
        EXPECT_EQ(o.lines, std::vector<std::string>{"ran"});
        EXPECT_EQ(o.error, "");
    }
    struct Case {
        const char* code;  // the operands pushed, left first, then the operator
        const char* message;
    };
    const Case cases[] = {
        {"push.s \"a\"\npushi 1\nsub.i.s", "DoSub :: Execution Engine - Cannot operate on string type"},
        {"pushi 1\npush.s \"a\"\nsub.s.i", "DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.s \"a\"\npush.d 2\ndiv.d.s", "DoDiv :: Execution Engine - Cannot operate on string type"},
        {"push.s \"a\"\npushi 3\nmul.i.s", "DoMul :: Execution Error"},
        {"push.s \"a\"\npushi 3\nadd.i.s", "DoAdd :: Execution Error"},
        {"push.f 1\npush.d 2\nadd.d.f", "DoAdd :: Execution Error"},
        // An operand type with no stack item is no operand: the pair is unlisted.
        {"pushi 1\nsub.e.i", "DoSub:: Execution Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The item after the operator would be read as a number: the path ends at the operator.
        for (const Outcome& o : RunBothLoops(std::string(c.code) + "\npopz.d\npush.s \"after\"\n" + print)) {
            EXPECT_EQ(o.lines, std::vector<std::string>{});
            EXPECT_EQ(o.error, c.message);
        }
    }
}

// Over every operator and every pair of typed operands, the check lets a path go on past the
// operator exactly where the handler computes a result: where it stops the path, the handler
// reports an error and the run ends.
TEST_F(VMChecked, TheCheckStopsAPathExactlyWhereTheHandlerRefusesThePair) {
    const char* const kOperators[] = {"mul", "div", "rem", "mod", "add", "sub", "and", "or", "xor", "shl", "shr"};
    struct Typed {
        char suffix;
        const char* push;
    };
    const Typed kTypes[] = {{'d', "push.d 7.5"},          {'f', "push.f 7.5"},          {'i', "pushi 7"},
                            {'l', "pushi 7\nconv.i.l"}, {'b', "pushi 1\nconv.i.b"}, {'s', "push.s \"ab\""}};
    for (const char* op : kOperators) {
        for (const Typed& l : kTypes) {
            for (const Typed& r : kTypes) {
                const std::string instruction = std::string(op) + "." + r.suffix + "." + l.suffix;
                SCOPED_TRACE(instruction);
                // The right-hand operand is 2, so that no division meets a zero divisor.
                std::string right = r.push;
                if (r.suffix == 'd' || r.suffix == 'f') right = std::string("push.") + r.suffix + " 2";
                if (r.suffix == 'i' || r.suffix == 'l') right = std::string("pushi 2") + (r.suffix == 'l' ? "\nconv.i.l" : "");
                const std::string text = std::string(l.push) + "\n" + right + "\n" + instruction + "\nexit.i\n";
                FormCode code;
                std::vector<std::string> strings;
                std::string why;
                ASSERT_TRUE(Bytecode_Assemble(text, &code, &strings, &why)) << why;
                const int32_t exitAt = int32_t(code.bytecode.size()) - 4;
                const bool passes =
                    !VM_StackLayoutsAt(code.bytecode.data(), int32_t(code.bytecode.size()), 0, -1, -1, exitAt).empty();

                game = FormWriter();
                Assemble({{"main", text}});
                ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
                RunProgram();
                EXPECT_EQ(LastError().empty(), passes) << LastError();
                Error_ResetState();
                Script_ClearTable();
            }
        }
    }
}

// Paths that leave the block by its end with different items are refused like paths that meet at
// an instruction: what a run leaves there must have one layout for its release.
TEST_F(VMChecked, PathsToTheEndMustBringTheSameItems) {
    struct Refusal {
        const char* what;
        const char* text;
        const char* reason;
    };
    const Refusal cases[] = {
        {"a number on one path only", "pushi 1\nbt done\npush.d 0.5\ndone:\n", "CODE: main: at offset 20: paths meet with 0 and 1 stack items"},
        {"a number on one path, a text on the other", "pushi 1\nbt text\npush.d 0.5\nb done\ntext:\npush.s \"x\"\ndone:\n",
         "CODE: main: at offset 32: paths meet with d and s in stack item 1"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        game = FormWriter();
        Assemble({{"main", c.text}});
        EXPECT_FALSE(LoadGame());
        EXPECT_EQ(GameData_RefusalReason() ? std::string(GameData_RefusalReason()) : "", c.reason);
        Script_ClearTable();
    }
    // The same items by every path load, and what they leave is released.
    game = FormWriter();
    Assemble({{"main", "pushi 1\nbt text\npush.s \"y\"\nb done\ntext:\npush.s \"x\"\ndone:\n"}});
    ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
    RunProgram();
    EXPECT_EQ(LastError(), "");
}

// An array literal of 3,000 constants holds them all on the stack at once: a compiler emits such
// code, so it loads, and runs.
TEST_F(VMChecked, LongStraightLineCodeLoads) {
    constexpr int kElements = 3000;
    std::string text;
    for (int i = 0; i < kElements; ++i) text += "pushi " + std::to_string(i % 100) + "\nconv.i.v\n";
    text += "call.i @@NewQuillArray@@ " + std::to_string(kElements) + "\npop.v.v global.literal\n";
    text += "push.v global.literal\ncall.i array_length_1d 1\ncall.i show_debug_message 1\npopz.v\n";
    game = FormWriter();
    Assemble({{"main", text}});
    ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
    EXPECT_EQ(RunProgram(), std::vector<std::string>{"3000"});
    EXPECT_EQ(LastError(), "");
}

// A last `push.b` that carries the operand bit with type `.e` is one word long: preparing the
// block reads nothing past it.
TEST_F(VMChecked, PreparingAWordlessBuiltinPushReadsNothingPastTheBlock) {
    const uint32_t words[] = {0x9D020000u, 0xC30F0000u | kVMOperandBit};  // exit.i, then the push
    auto* bytes = static_cast<uint8_t*>(MemoryManager_Alloc(sizeof words, __FILE__, __LINE__, false));
    std::memcpy(bytes, words, sizeof words);
    VMBuffer buffer(bytes, int32_t(sizeof words), true);
    buffer.Prepare(VM_ResolveHandler, VM_BuildFastOps);
    EXPECT_EQ(buffer.instructionCount, 2);
    EXPECT_EQ(buffer.handlers[1], DoPushBuiltin);
}

// A local reference that no chain patched keeps its raw id: the store goes nowhere and the read is
// the error, without the locals growing to that slot.
TEST_F(VMChecked, ALocalPastEveryCodesCountNamesNothing) {
    constexpr uint32_t kRawLocal = 0xA0000000u | 0x0FFFFFFFu;  // scalar, scope in the field, the largest id
    const uint32_t words[] = {
        0x84020001u,                          // pushi 1
        0x07520000u,                          // conv.i.v
        0x4555FFF9u, kRawLocal,               // pop.v.v local
        0xC005FFF9u | kVMOperandBit, kRawLocal,  // push.v local
        0x9E050000u,                          // popz.v
        0xC105FFF9u, kRawLocal,               // push.l
        0x9E050000u,                          // popz.v
    };
    game = FormWriter();
    FormCode code;
    code.name = "main";
    code.bytecode.resize(sizeof words);
    std::memcpy(code.bytecode.data(), words, sizeof words);
    game.codes.push_back(code);
    ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
    VxObjectBase* locals = VM_CreateLocals(4);
    CCode program(0, 0);
    VM_ExecuteScoped(&program, nullptr, nullptr, nullptr, locals, nullptr);
    EXPECT_NE(LastError().find("not set before reading it."), std::string::npos) << LastError();
    EXPECT_LE(locals->slotCapacity, 0x10000);
    VM_ReleaseLocals(locals);
}

}  // namespace
