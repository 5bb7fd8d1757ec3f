// tests/runner/vm_argument_reads_test.cpp: argument0 .. argument15 read as built-in variables give what their getters give, for every argument count and kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/script.h"
#include "core/shared_array.h"
#include "core/value_text.h"
#include "core/variable_names.h"
#include "runner/variable_catalogue.h"
#include "tests/vm/vm_fixture.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"

namespace {

using vm_test::Code;

class VMArgumentReads : public vm_test::VMGame {
protected:
    void SetUp() override {
        VMGame::SetUp();
        BuiltinVariable_RegisterAll();
    }

    static std::string Text(const uint8_t* at) {
        RValue v = VM_ReadValue(at);
        char* text = nullptr;
        RValue_ToNewStringEx(&v, 64, &text);
        std::string s = std::string(RValue_KindName(&v)) + " flags " + std::to_string(v.flags) + ":" + (text ? text : "");
        MemoryManager_Free(text);
        return s;
    }
};

// Prints argument k of each call both ways a program reads it: as `argumentk` and as argument k.
const char* kShowArguments = R"(
    push.b builtin.%argument0
    call.i show_debug_message 1
    popz.v
    push.b builtin.%argument1
    call.i show_debug_message 1
    popz.v
    push.b builtin.%argument15
    call.i show_debug_message 1
    popz.v
    push.v arg.0
    call.i show_debug_message 1
    popz.v
    push.v arg.1
    call.i show_debug_message 1
    popz.v
    pushi 0
    conv.i.v
    ret.v
)";

struct ArgumentProgram {
    const char* what;
    const char* main;
    std::vector<std::string> lines;
    std::string error;
};

// `argumentk` past the count reads undefined; argument k past it is an error.
TEST_F(VMArgumentReads, ProgramsSeeTheirCallsArguments) {
    const std::vector<ArgumentProgram> cases = {
        {"two arguments", "push.s \"two\"\nconv.s.v\npush.d 1.5\nconv.d.v\ncall.i show 2\npopz.v\n",
         {"1.50", "two", "undefined", "1.50", "two"}, ""},
        {"one argument", "pushi 7\nconv.i.v\ncall.i show 1\npopz.v\n", {"7", "undefined", "undefined", "7"},
         "Variable <unknown_object>.argument1(1, -2147483648) not set before reading it."},
        {"no arguments", "call.i show 0\npopz.v\n", {"undefined", "undefined", "undefined"},
         "Variable <unknown_object>.argument0(0, -2147483648) not set before reading it."},
    };
    for (const ArgumentProgram& c : cases) {
        SCOPED_TRACE(c.what);
        game = FormWriter();
        Assemble({{"main", c.main}, {"show", kShowArguments}});
        ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
        EXPECT_EQ(RunProgram(), c.lines);
        EXPECT_EQ(LastError(), c.error);
        Error_ResetState();
        Script_ClearTable();
    }
}

// The plain loop reads `argumentk` in place (alone and in a fused compare) where it holds a number;
// every kind must print what the handlers alone print.
TEST_F(VMArgumentReads, TheLoopReadsArgumentVariablesAsTheHandlersDo) {
    const char* script = "push.b builtin.%argument0\npushi 3\nset.i.v lt\nbf more\npush.s \"small\"\nconv.s.v\nret.v\n"
                         "more:\npush.b builtin.%argument0\npush.b builtin.%argument1\nadd.v.v\nret.v\n";
    const char* arguments[] = {"push.d 2.5\nconv.d.v\npush.d 1.5\nconv.d.v\n", "pushi 4\nconv.i.v\npushi 9\nconv.i.v\n",
                               "pushi 1\nconv.i.v\npush.s \"x\"\nconv.s.v\n", "push.s \"y\"\nconv.s.v\npush.s \"x\"\nconv.s.v\n",
                               "pushi 1\npushi 1\nset.i.i eq\nconv.b.v\npushi 1\nconv.i.v\n"};
    for (const char* pushes : arguments) {
        SCOPED_TRACE(pushes);
        const std::string main = std::string(pushes) + "call.i f 2\ncall.i show_debug_message 1\npopz.v\n";
        std::vector<std::string> runs[2];
        for (int handlersOnly = 0; handlersOnly < 2; ++handlersOnly) {
            game = FormWriter();
            Assemble({{"main", main}, {"f", script}});
            ASSERT_TRUE(LoadGame());
            VM_DebugLoopOn = handlersOnly != 0;
            runs[handlersOnly] = RunProgram();
            VM_DebugLoopOn = false;
            runs[handlersOnly].push_back("error: " + LastError());
            Error_ResetState();
            Script_ClearTable();
        }
        EXPECT_EQ(runs[0], runs[1]);
    }
}

// The specialised read and the built-in variable push leave the same value, for each of the
// sixteen names over argument lists of every length up to sixteen and values of every kind.
TEST_F(VMArgumentReads, TheDirectReadMatchesTheGetter) {
    Assemble({{"main", "pushi 0\npopz.i\n"}});
    ASSERT_TRUE(LoadGame());
    alignas(16) static uint8_t block[1024];
    VMExec ctx{};
    ctx.stackBlock = block;
    ctx.stackSize = int32_t(sizeof block);
    ctx.callRecord = block + sizeof block;

    RValue values[16] = {};  // the setters free what a value held: each starts as a plain 0
    for (int i = 0; i < 16; ++i) {
        switch (i % 5) {
            case 0: RValue_SetReal(&values[i], i + 0.5); break;
            case 1: RValue_SetString(&values[i], ("text " + std::to_string(i)).c_str()); break;
            case 2: {
                RValue one;
                RValue_SetReal(&one, 1.0);
                RValue_SetUndefined(&values[i]);
                RValue_SetIndexed(&values[i], &one, 2);
                break;
            }
            case 3: values[i].v64 = int64_t(1) << 40; values[i].flags = 0; values[i].kind = kKindInt64; break;
            default: RValue_SetUndefined(&values[i]); values[i].flags = 3; break;
        }
    }
    const ScriptArgumentsData saved = ScriptArguments;
    for (int count : {0, 1, 5, 15, 16}) {
        ScriptArguments = {count ? values : nullptr, count};
        for (int k = 0; k < 16; ++k) {
            SCOPED_TRACE(std::to_string(count) + " arguments, argument" + std::to_string(k));
            const int32_t index = BuiltinVariable_Find(("argument" + std::to_string(k)).c_str());
            ASSERT_GE(index, 0);
            const uint32_t ref = uint32_t(index) | 0xA0000000u;
            const uint8_t* operand = reinterpret_cast<const uint8_t*>(&ref);
            const uint32_t word = 0xC3050000u | 0xFFFAu | kVMOperandBit;
            const VMHandler read = VM_ResolveHandler(word, operand);
            ASSERT_NE(read, DoPushBuiltin);
            std::string texts[2];
            const VMHandler handlers[2] = {DoPushBuiltin, read};
            for (int path = 0; path < 2; ++path) {
                uint8_t* sp = handlers[path](word, ctx.callRecord, operand, &ctx);
                ASSERT_EQ(ctx.callRecord - sp, 16);
                texts[path] = Text(sp);
                RValue pushed = VM_ReadValue(sp);
                RValue_FreeIfNeeded(&pushed);
            }
            EXPECT_EQ(texts[0], texts[1]);
        }
    }
    ScriptArguments = saved;
    // Names that only start like one keep the general push.
    for (const char* name : {"argument", "argument_count", "argument_relative"}) {
        const int32_t index = BuiltinVariable_Find(name);
        if (index < 0) continue;
        const uint32_t ref = uint32_t(index) | 0xA0000000u;
        EXPECT_EQ(VM_ResolveHandler(0xC3050000u | 0xFFFAu | kVMOperandBit, reinterpret_cast<const uint8_t*>(&ref)), DoPushBuiltin)
            << name;
    }
    for (RValue& v : values) RValue_FreeIfNeeded(&v);
    if (VM_CurrentContext == &ctx) VM_CurrentContext = nullptr;
}

}  // namespace
