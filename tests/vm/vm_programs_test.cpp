// tests/vm/vm_programs_test.cpp: assembled programs run through the interpreter: what they print, what they return and the errors they stop with.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/game_header.h"
#include "core/memory_manager.h"
#include "resources/debug_info.h"
#include "core/shared_array.h"
#include "core/variable_names.h"
#include "world/variable_access.h"
#include "tests/vm/vm_fixture.h"

namespace {

using vm_test::Code;

// One row of the table below: the codes are assembled in this order into one game, and the lines
// are its whole printed output, compared exactly and in order.
struct ProgramCase {
    const char* what;
    // A script's index is its place here less one: with main, quits and echo, script_execute given
    // 1 calls echo.
    std::vector<Code> codes;  // code 0 runs; the rest are scripts
    std::vector<std::string> lines;
};

// Pushes a string argument and prints it.
const char* kPrintHello = R"(
    push.s "hello"
    pop.v.s global.msg
    push.v global.msg
    call.i show_debug_message 1
    popz.v
)";

// Each program stands on its own and shows its result through show_debug_message, so a wrong stack
// or variable turns up as a wrong line. In the recursive case fact(5) gets r = 24 from fact(4),
// reads its own arg.0 again after that call, and adds 24 five times to reach 120; a spare copy of
// r lies on the stack through the loop until popz.v drops it. In the swap case b lies on top of a,
// the swap brings a up to be printed first, and the dup then makes b print twice.
const std::vector<ProgramCase> kPrograms = {
    {"a string through a global", {{"main", kPrintHello}}, {"hello"}},
    {"a counting loop with locals, add and set", {{"main", R"(
        pushi 0
        pop.v.i local.i
    top:
        push.v local.i
        call.i show_debug_message 1
        popz.v
        push.v local.i
        pushi 1
        add.i.v
        pop.v.v local.i
        push.v local.i
        pushi 3
        set.i.v lt
        bt top
    )"}}, {"0", "1", "2"}},
    {"bf, b and a double constant", {{"main", R"(
        push.d 2.5
        pop.v.d global.x
        push.v global.x
        push.d 2.5
        set.d.v eq
        bf skip
        push.v global.x
        call.i show_debug_message 1
        popz.v
        b end
    skip:
        push.s "wrong"
        pop.v.s global.x
    end:
    )"}}, {"2.50"}},
    {"a script with two arguments returns their sum", {{"main", R"(
        pushi 4
        conv.i.v
        pushi 3
        conv.i.v
        call.i add2 2
        call.i show_debug_message 1
        popz.v
    )"}, {"add2", R"(
        push.v arg.0
        push.v arg.1
        add.v.v
        ret.v
    )"}}, {"7"}},
    {"recursive calls", {{"main", R"(
        pushi 5
        conv.i.v
        call.i fact 1
        call.i show_debug_message 1
        popz.v
    )"}, {"fact", R"(
        push.v arg.0
        pushi 1
        set.i.v gt
        bt more
        pushi 1
        conv.i.v
        ret.v
    more:
        push.v arg.0
        pushi 1
        sub.i.v
        call.i fact 1
        pop.v.v local.r
        push.v local.r
        push.v arg.0
        pushi 0
        add.i.v
        pop.v.v local.n
        pushi 0
        pop.v.i local.acc
    loop:
        push.v local.acc
        push.v local.r
        add.v.v
        pop.v.v local.acc
        push.v local.n
        pushi 1
        sub.i.v
        pop.v.v local.n
        push.v local.n
        pushi 0
        set.i.v gt
        bt loop
        popz.v
        push.v local.acc
        ret.v
    )"}}, {"120"}},
    {"exit in a called script gives 0, script_execute calls by index", {{"main", R"(
        call.i quits 0
        call.i show_debug_message 1
        popz.v
        pushi 9
        conv.i.v
        pushi 1
        conv.i.v
        call.i script_execute 2
        call.i show_debug_message 1
        popz.v
    )"}, {"quits", R"(
        exit.i
    )"}, {"echo", R"(
        push.v arg.0
        ret.v
    )"}}, {"0", "9"}},
    {"dup and the swap form of pop", {{"main", R"(
        push.s "a"
        pop.v.s global.a
        push.s "b"
        pop.v.s global.b
        push.v global.a
        push.v global.b
        pop.e.v 4 0
        call.i show_debug_message 1
        popz.v
        dup.v 0
        call.i show_debug_message 1
        popz.v
        call.i show_debug_message 1
        popz.v
    )"}}, {"a", "b", "b"}},
    {"array elements by index", {{"main", R"(
        push.s "x"
        pop.v.s global.t
        push.v global.t
        pushi 2
        pop.v.v global.arr[]
        pushi 2
        push.v global.arr[]
        call.i show_debug_message 1
        popz.v
        pushi 2
        break 65535
        popz.i
    )"}}, {"x"}},
    {"string add", {{"main", R"(
        push.s "ab"
        push.s "cd"
        add.s.s
        pop.v.s global.s
        push.v global.s
        call.i show_debug_message 1
        popz.v
    )"}}, {"abcd"}},
    {"writes past the arguments are ignored", {{"main", R"(
        pushi 1
        conv.i.v
        call.i setter 1
        call.i show_debug_message 1
        popz.v
    )"}, {"setter", R"(
        pushi 5
        pop.v.i arg.0
        pushi 6
        pop.v.i arg.3
        push.v arg.0
        ret.v
    )"}}, {"5"}},
};

// The parameter is a position in kPrograms, so a test's name carries a number and adding a case in
// the middle renumbers those after it. The trace message is what names the case in a failure.
class VMPrograms : public vm_test::VMGame, public ::testing::WithParamInterface<int> {};

// Loads and runs one program under two format versions; both must give the same lines.
TEST_P(VMPrograms, PrintWhatTheyShould) {
    const ProgramCase& c = kPrograms[size_t(GetParam())];
    SCOPED_TRACE(c.what);
    // The version is held as int16_t so that the trace prints it as a number; a uint8_t would be
    // streamed as a character. It is narrowed when stored in the header.
    for (int16_t format : {int16_t(16), int16_t(14)}) {
        SCOPED_TRACE(format);
        // A new form drops the codes and the header of the pass before, so the version has to be
        // set after this and before the codes are assembled.
        game = FormWriter();
        game.header.formatVersion = uint8_t(format);
        Assemble(c.codes);
        ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
        EXPECT_EQ(RunProgram(), c.lines);
        // Checked apart from the lines, since a program can print everything expected and still
        // stop with an error afterwards.
        EXPECT_EQ(LastError(), "");
        Script_ClearTable();
    }
}

// The range excludes its end, so it covers 0 to size - 1 and a case added to the table is run with
// no change here.
INSTANTIATE_TEST_SUITE_P(Table, VMPrograms, ::testing::Range(0, int(kPrograms.size())));

class VMRun : public vm_test::VMGame {};

// Main ends in ret.v instead of running off its end, and the value it returns comes back through
// the pointer given to RunProgram.
TEST_F(VMRun, ReturnAtTheTopGivesTheRunsResult) {
    Assemble({{"main", "push.s \"done\"\npop.v.s global.r\npush.v global.r\nret.v\n"}});
    ASSERT_TRUE(LoadGame());
    RValue result;
    // The result starts as a defined value, so if the run wrote nothing the kind check below would
    // fail instead of reading uninitialised memory.
    RValue_SetUndefined(&result);
    RunProgram(&result);
    ASSERT_EQ(result.Kind(), kKindString);
    EXPECT_STREQ(RValue_StringText(&result), "done");
    // The returned value belongs to the test, which has to release it once its text has been
    // compared.
    RValue_FreeIfNeeded(&result);
}

// A string constant is one record per loaded game, shared by its pushes: a value made from it
// (a join) is a text of its own, a value kept past the game's end still reads its text, and the
// next game's constants at the same index are its own texts, wherever its block lands.
TEST_F(VMRun, StringConstantsAreTheLoadedGamesOwn) {
    // The word fills three pushes: one is stored in global.a, one is joined with "!" into
    // global.b, and one is returned after the join. For "first" the lines are "first" and
    // "first!", and the result must still be "first", which shows that the join did not write into
    // the shared constant.
    const std::string program =
        "push.s \"%s\"\npop.v.s global.a\npush.s \"%s\"\npush.s \"!\"\nadd.s.s\npop.v.s global.b\n"
        "push.v global.a\ncall.i show_debug_message 1\npopz.v\npush.v global.b\ncall.i show_debug_message 1\npopz.v\n"
        "push.s \"%s\"\npop.v.s global.r\npush.v global.r\nret.v\n";
    // Carries the first game's result over into the second round; undefined until then, so freeing
    // it in the first round has nothing to release.
    RValue kept;
    RValue_SetUndefined(&kept);
    for (const char* word : {"first", "second"}) {
        SCOPED_TRACE(word);
        game = FormWriter();
        char text[512];
        // The program text is used as the format string, so its three %s need three arguments, and
        // a percent sign added to it would have to be doubled.
        std::snprintf(text, sizeof text, program.c_str(), word, word, word);
        Assemble({{"main", text}});
        ASSERT_TRUE(LoadGame());
        RValue result;
        RValue_SetUndefined(&result);
        EXPECT_EQ(RunProgram(&result), (std::vector<std::string>{word, std::string(word) + "!"}));
        ASSERT_EQ(result.Kind(), kKindString);
        EXPECT_STREQ(RValue_StringText(&result), word);
        // Skipped in the first round, where nothing is kept yet. In the second it reads the first
        // game's text after another game has been loaded and run.
        if (kept.Kind() == kKindString) EXPECT_STREQ(RValue_StringText(&kept), "first");
        RValue_FreeIfNeeded(&kept);
        // The result is not freed in this round: kept takes it over, and is released in the next
        // round or after the loop. The old kept value must be freed before this line overwrites
        // it.
        kept = result;
    }
    RValue_FreeIfNeeded(&kept);
}

struct ErrorCase {
    const char* what;
    std::vector<Code> codes;
    std::string message;  // the report's message
};

// Runs one faulty program per case and compares the whole message, numbers included. The
// -2147483648 in the messages is 0x80000000 as a signed number, the same value
// TheCallStackListsEveryCall passes when it reads a global that is not indexed. The array limit is
// exclusive, so 32000 itself is already an error, and the recursion report names the script that
// overflowed, not main.
TEST_F(VMRun, ErrorsNameTheirCause) {
    const std::vector<ErrorCase> cases = {
        {"an unset local", {{"main", "push.l local.never\npopz.v\n"}}, "local variable never(100000, -2147483648) not set before reading it."},
        {"an unset global", {{"main", "push.v global.g\npopz.v\n"}}, "Variable global.g(100000, -2147483648) not set before reading it."},
        {"an argument past the count", {{"main", "push.v arg.2\npopz.v\n"}}, "Variable <unknown_object>.argument2(2, -2147483648) not set before reading it."},
        {"a negative array index", {{"main", "push.e -1\nbreak 65535\n"}}, "Array index must be positive"},
        {"an index too large", {{"main", "push.i 32000\nbreak 65535\n"}}, "Array index must be < 32000"},
        {"a write to all", {{"main", "pushi 1\npop.v.i all.v\n"}}, "Pop :: Execution Error - Variable references invalid object (-3).v"},
        {"global in a with", {{"main", "push.e -5\npushenv done\ndone:\npopenv done\n"}}, "Cannot use global in with statement"},
        {"endless recursion", {{"main", "call.i deep 0\npopz.v\n"}, {"deep", "call.i deep 0\nret.v\n"}}, "Stack overflow detected - deep"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        game = FormWriter();
        Assemble(c.codes);
        ASSERT_TRUE(LoadGame());
        RunProgram();
        EXPECT_EQ(LastError(), c.message);
        // The error is cleared after it has been compared, so that a later case which reports
        // nothing cannot pass on this one's message.
        Error_ResetState();
        Script_ClearTable();
    }
}

// Call ids that name nothing are errors, never table reads.
TEST_F(VMRun, CallIdsOutsideTheTablesAreErrors) {
    // Ids from 500000 up belong to the extension packages, which answer an unbound one with 0.
    for (int32_t id : {-1, 99999, 100000 + 77}) {
        SCOPED_TRACE(id);
        game = FormWriter();
        FormCode code;
        code.name = "main";
        // The assembler's text calls by name, so an id that names nothing is written as raw words:
        // the call instruction, then its id. The cast keeps the bits of a negative id, so -1 is
        // stored as 0xFFFFFFFF.
        const uint32_t words[] = {0xD9020000u, uint32_t(id)};
        code.bytecode.resize(sizeof words);
        std::memcpy(code.bytecode.data(), words, sizeof words);
        game.codes.push_back(code);
        ASSERT_TRUE(LoadGame());
        RunProgram();
        // Any message will do here; what matters is that the run ends in a reported error.
        EXPECT_NE(LastError(), "");
        Error_ResetState();
    }
}

// Code whose stack types do not hold on every path is refused at load with the reason; none of it runs.
TEST_F(VMRun, IllTypedCodeIsRefusedAtLoad) {
    // A program that must not load, with the full text of the refusal.
    struct Refusal {
        const char* what;
        std::vector<Code> codes;
        std::string reason;
    };
    // Offsets in the reasons are bytes from the start of the named code. In the first case push.i
    // takes 8 bytes with its operand and conv.i.v takes 4, so the faulty conv.s.v is at 12. Where
    // paths meet, the offset is the meeting point: the bt reaches skip with 0 items and the
    // fall-through with 1, at 8 + 4 + 8 = 20. Changing an instruction ahead of the fault therefore
    // changes the expected text.
    const std::vector<Refusal> cases = {
        {"a number read as a text", {{"main", "push.i 5\nconv.i.v\nconv.s.v\npopz.v\n"}},
         "CODE: main: at offset 12: conv expects s on the stack, which holds v"},
        {"a pop past the frame", {{"main", "popz.v\n"}}, "CODE: main: at offset 0: popz pops past the frame"},
        {"a return with nothing", {{"main", "call.i empty 0\npopz.v\n"}, {"empty", "ret.v\n"}},
         "CODE: empty: at offset 0: ret pops past the frame"},
        {"a text stored as a number", {{"main", "push.s \"a\"\npop.v.d global.g\n"}},
         "CODE: main: at offset 8: pop expects d on the stack, which holds s"},
        {"paths that leave different items", {{"main", "push.i 1\nbt skip\npush.i 2\nskip:\nexit.i\n"}},
         "CODE: main: at offset 20: paths meet with 0 and 1 stack items"},
        {"a loop that grows the stack", {{"main", "top:\npush.i 1\nb top\n"}}, "CODE: main: at offset 0: paths meet with 0 and 1 stack items"},
        {"a value copied as numbers", {{"main", "push.v global.g\ndup.i 1\n"}}, "CODE: main: at offset 8: dup.i cannot copy v"},
        {"half a value copied", {{"main", "push.i 1\npush.v global.g\ndup.d 0\n"}},
         "CODE: main: at offset 16: dup.d cannot copy v"},
        {"popenv without a with-block", {{"main", "push.i 1\nhere:\npopenv here\n"}},
         "CODE: main: at offset 8: popenv expects with-record on the stack, which holds i"},
        {"a with-record used as a number", {{"main", "push.e -1\npushenv done\npopz.i\ndone:\npopenv done\n"}},
         "CODE: main: at offset 8: popz expects i on the stack, which holds with-record"},
        {"a scope taken as a value", {{"main", "push.v global.g\npop.v.v stack.x\n"}},
         "CODE: main: at offset 8: pop expects i on the stack, which holds v"},
        {"a try handler at a computed offset", {{"main", "push.v global.g\npush.v global.g\ncall.i @@try_hook@@ 2\npopz.v\n"}},
         "CODE: main: at offset 16: a try handler whose offset is no constant"},
        // A handler resumes at the level the hook recorded: the body may not pop what lies below it.
        {"a try body that pops below its level",
         {{"main", "push.s \"x\"\npush.i -1\nconv.i.v\npush.i -1\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\npopz.s\n"}},
         "CODE: main: at offset 44: popz pops below the level of a try block"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        game = FormWriter();
        Assemble(c.codes);
        EXPECT_FALSE(LoadGame());
        // The reason may be null, and building a std::string from null is undefined, so null
        // becomes an empty text that fails the comparison.
        EXPECT_EQ(GameData_RefusalReason() ? std::string(GameData_RefusalReason()) : "", c.reason);
        Script_ClearTable();
    }
    // Raw words: push.i 7 (its operand at 4), then b -1 word, into the operand.
    game = FormWriter();
    FormCode code;
    code.name = "main";
    // The branch is at offset 8 and its low 23 bits are all ones, which is -1 counted in words of
    // four bytes: 8 - 4 = 4. That is the operand of the push, whose instruction starts at 0.
    // Labels in the assembled programs stand before instructions, so this target is written by
    // hand.
    const uint32_t words[] = {0xC0020000u | 0x40000000u, 7, 0xB6000000u | 0x7FFFFFu};
    code.bytecode.resize(sizeof words);
    std::memcpy(code.bytecode.data(), words, sizeof words);
    game.codes.push_back(code);
    EXPECT_FALSE(LoadGame());
    EXPECT_STREQ(GameData_RefusalReason(), "CODE: main: at offset 8: a branch to 4, which is no instruction");
}

// A built-in called with fewer arguments than it reads gets undefined ones, never the stack's bytes.
TEST_F(VMRun, BuiltinsCalledWithTooFewArgumentsReadUndefinedValues) {
    // Each entry ends in its argument count, and the code below reads that last character.
    for (const char* call : {"call.i highscore_add 0", "call.i draw_highscore 1", "call.i string_copy 1",
                             "call.i ads_move 0", "call.i ds_list_set 0", "call.i string_char_at 0"}) {
        SCOPED_TRACE(call);
        game = FormWriter();
        // A count of 1 needs one value on the stack first, or the load would be refused for
        // popping past the frame; other entries push nothing. So "call.i string_copy 1" becomes a
        // push of "x", a conversion, the call and a popz.v. An entry with a count of 2 or more
        // would need a further branch.
        const std::string text = std::string(call).back() == '1'
                                     ? std::string("push.s \"x\"\nconv.s.v\n") + call + "\npopz.v\n"
                                     : std::string(call) + "\npopz.v\n";
        Assemble({{"main", text}});
        ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
        // Nothing is expected of the output or the error: the run has to come back, and whatever
        // it reported is cleared.
        RunProgram();
        Error_ResetState();
        Script_ClearTable();
    }
}

// Texts, numbers, with-blocks and copies of values that agree on every path load.
TEST_F(VMRun, WellTypedCodeOverEveryConstructLoads) {
    // The program is loaded and not run, so global.missing_text need not be set. It keeps the
    // types level on every path: the body of the with-block leaves the stack as it found it, and
    // dup.v 0 supplies the second operand of add.v.v.
    Assemble({{"main", R"(
        push.s "ab"
        push.s "cd"
        add.s.s
        conv.s.v
        call.i show_debug_message 1
        popz.v
        push.i 3
        push.d 0.5
        add.d.i
        conv.d.v
        call.i show_debug_message 1
        popz.v
        push.e -1
        pushenv done
        push.i 1
        pop.v.i self.n
    done:
        popenv done
        push.v self.n
        dup.v 0
        add.v.v
        call.i show_debug_message 1
        popz.v
        push.v global.missing_text
        conv.v.s
        popz.s
    )"}});
    ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
}

TEST_F(VMRun, TheCallStackListsEveryCall) {
    // The stack has to be read while all three codes are still active, so inner stores it in a
    // global, which the test reads once the run is over.
    Assemble({{"main", "call.i outer 0\npopz.v\n"},
              {"outer", "call.i inner 0\nret.v\n"},
              {"inner", "call.i debug_get_callstack 0\npop.v.v global.stack\npushi 0\nconv.i.v\nret.v\n"}});
    ASSERT_TRUE(LoadGame());
    RunProgram();
    EXPECT_EQ(LastError(), "");
    // A global's id is the index of its name plus 100000.
    const int32_t id = Variable_FindGlobalName("stack") + 100000;
    RValue stack;
    stack.flags = 0;
    stack.kind = kKindUnset;
    ASSERT_TRUE(Variable_GetGlobal(id, int32_t(0x80000000u), &stack));
    ASSERT_EQ(stack.Kind(), kKindArray);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        RValue e;
        e.flags = 0;
        e.kind = kKindUnset;
        RValue_ArrayGet(&e, &stack, i);
        // An element that is no text would give a null pointer, so it becomes an empty name and
        // shows up in the comparison below.
        names.push_back(RValue_StringText(&e) ? RValue_StringText(&e) : "");
        RValue_FreeIfNeeded(&e);
    }
    RValue_FreeIfNeeded(&stack);
    // The innermost call comes first and the code that started the run comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"inner", "outer", "main"}));
}

}  // namespace

namespace {

// For tests that load debug info besides the game itself.
class VMErrorPlace : public vm_test::VMGame {
protected:
    // Done here and not at the end of the test, because a failed ASSERT leaves the test body early
    // and the debug info would then stay loaded for the tests after it.
    void TearDown() override {
        DebugInfo_Free();
        VMGame::TearDown();
    }
};

// With the debug-info file's line table and source, the report names the code, the line and its text.
TEST_F(VMErrorPlace, ReportsNameTheCodeAndTheLine) {
    FormDebugInfo info;
    info.lineTables = {std::vector<uint32_t>{0, 0, 8, 7}};
    info.sources = {std::string("x = 1;\nshow(nope);\n")};
    const std::vector<uint8_t> file = info.Build();
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(file.size(), __FILE__, __LINE__, false));
    std::memcpy(block, file.data(), file.size());
    ASSERT_TRUE(DebugInfo_Load(block, uint32_t(file.size())));

    // pushi and popz.i take 4 bytes each, so the failing push.v is at offset 8, where the table's
    // second pair begins. Adding or removing an instruction before it would call for a new table.
    Assemble({{"main", "pushi 1\npopz.i\npush.v global.nope\npopz.v\n"}});
    ASSERT_TRUE(LoadGame());
    RunProgram();
    // This is the full report, with the place and the source line; LastError, checked below, gives
    // the message alone. Either pointer may be null, which leaves an empty report for the search
    // to fail on.
    const std::string report = ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : "";
    EXPECT_NE(report.find(" at main (line 2) - show(nope);\n"), std::string::npos) << report;
    EXPECT_EQ(LastError(), "Variable global.nope(100000, -2147483648) not set before reading it.");
}

}  // namespace
