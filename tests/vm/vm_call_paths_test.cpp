// tests/vm/vm_call_paths_test.cpp: script and built-in calls as programs meet them: results passed back, kept locals, ds_list items and a built-in's own error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object_base.h"
#include "core/script_object_services.h"
#include "core/stack_trace.h"
#include "tests/vm/vm_fixture.h"

namespace {

using vm_test::Code;

// One row of the table: a program to assemble, and everything its run must produce. The test
// compares both the printed lines and the error, so a row that expects an error also fixes what
// was printed before it.
struct CallProgram {
    const char* what;
    std::vector<Code> codes;  // code 0 runs; the rest are scripts
    // Compared as a whole and in order, so one extra line fails the row just as a missing one
    // does.
    std::vector<std::string> lines;
    std::string error;  // the report's message, "" when the run ends without one
};

// Arguments are pushed last first, so the top item is argument 0: in the ds_list rows the list is
// pushed just before the call. There, 4 and "b" are added, then 9 is set at index 4, so the size
// is 5, while indexes 5 and -1 read undefined. In the recursive row each call stores its argument
// in local.n before calling down again; the outermost still returns 3 after the inner calls stored
// 2, 1 and 0. The deep recursion adds 3000 + 2999 + ... + 1 = 3000 * 3001 / 2 = 4501500.
const std::vector<CallProgram> kCallPrograms = {
    {"a string argument comes back as the result after the call released its arguments", {{"main", R"(
        push.s "kept"
        conv.s.v
        call.i same 1
        call.i show_debug_message 1
        popz.v
    )"}, {"same", "push.v arg.0\nret.v\n"}}, {"kept"}, ""},
    {"a recursive call's locals are its own", {{"main", R"(
        pushi 3
        conv.i.v
        call.i down 1
        call.i show_debug_message 1
        popz.v
    )"}, {"down", R"(
        push.v arg.0
        pop.v.v local.n
        push.v arg.0
        pushi 0
        set.i.v gt
        bf done
        push.v arg.0
        pushi 1
        sub.i.v
        call.i down 1
        popz.v
    done:
        push.v local.n
        ret.v
    )", 0, 4}}, {"3"}, ""},
    {"a recursion deep enough to move the stack returns through every frame it left", {{"main", R"(
        push.i 3000
        conv.i.v
        call.i sum 1
        call.i show_debug_message 1
        popz.v
    )"}, {"sum", R"(
        push.v arg.0
        pushi 0
        set.i.v gt
        bf done
        push.v arg.0
        pushi 1
        sub.i.v
        call.i sum 1
        push.v arg.0
        add.v.v
        ret.v
    done:
        pushi 0
        conv.i.v
        ret.v
    )", 1}}, {"4501500"}, ""},
    {"ds_list items: added, grown by set, read in and past range", {{"main", R"(
        call.i ds_list_create 0
        pop.v.v local.d
        pushi 4
        conv.i.v
        push.v local.d
        call.i ds_list_add 2
        popz.v
        push.s "b"
        conv.s.v
        push.v local.d
        call.i ds_list_add 2
        popz.v
        pushi 9
        conv.i.v
        pushi 4
        conv.i.v
        push.v local.d
        call.i ds_list_set 3
        popz.v
        push.v local.d
        call.i ds_list_size 1
        call.i show_debug_message 1
        popz.v
        pushi 1
        conv.i.v
        push.v local.d
        call.i ds_list_find_value 2
        call.i show_debug_message 1
        popz.v
        pushi 4
        conv.i.v
        push.v local.d
        call.i ds_list_find_value 2
        call.i show_debug_message 1
        popz.v
        pushi 5
        conv.i.v
        push.v local.d
        call.i ds_list_find_value 2
        call.i show_debug_message 1
        popz.v
        push.e -1
        conv.i.v
        push.v local.d
        call.i ds_list_find_value 2
        call.i show_debug_message 1
        popz.v
        push.v local.d
        call.i ds_list_destroy 1
        popz.v
    )"}}, {"5", "b", "9", "undefined", "undefined"}, ""},
    {"a built-in's own error inside a script", {{"main", "call.i bad 0\npopz.v\n"}, {"bad", R"(
        pushi 77
        conv.i.v
        call.i ds_list_add 1
        ret.v
    )"}}, {}, "Data structure with index does not exist."},
    {"ret.v with items left under its value releases them and returns the value", {{"main", R"(
        push.s "back"
        conv.s.v
        call.i leave 1
        call.i show_debug_message 1
        popz.v
        pushi 3
        conv.i.v
        ret.v
    )"}, {"leave", R"(
        push.s "left"
        conv.s.v
        push.v arg.0
        ret.v
    )"}}, {"back"}, ""},
    {"a list id that names no list", {{"main", R"(
        pushi 1
        conv.i.v
        pushi 55
        conv.i.v
        call.i ds_list_add 2
        popz.v
    )"}}, {}, "Data structure with index does not exist."},
};

// The parameter is a row's index in kCallPrograms, not the row itself.
class VMCallPaths : public vm_test::VMGame, public ::testing::WithParamInterface<int> {};

TEST_P(VMCallPaths, PrintAndStopAsTheyShould) {
    const CallProgram& c = kCallPrograms[size_t(GetParam())];
    SCOPED_TRACE(c.what);
    Assemble(c.codes);
    // A refused load ends the test here with the reason, so the program is not run.
    ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
    EXPECT_EQ(RunProgram(), c.lines);
    EXPECT_EQ(LastError(), c.error);
}

// The range excludes its upper end and follows the table's size, so a new row becomes a test with
// no change here.
INSTANTIATE_TEST_SUITE_P(Table, VMCallPaths, ::testing::Range(0, int(kCallPrograms.size())));

class VMKeptLocals : public vm_test::VMGame {};

// A call's locals object is reused by the next call of its size: that call sees every local unset
// again, whatever the one before left in it (a text, an array).
TEST_F(VMKeptLocals, TheNextCallFindsEveryLocalUnset) {
    // With argument 1 the script puts a text in local.a and 2 in element 0 of local.b, then
    // returns 0. With any other number it jumps to read and returns local.a, which that path never
    // set, so the read must be an error.
    const char* keep = R"(
        push.v arg.0
        pushi 1
        set.i.v eq
        bf read
        push.s "text"
        pop.v.s local.a
        pushi 2
        conv.i.v
        pushi 0
        pop.v.v local.b[]
        pushi 0
        conv.i.v
        ret.v
    read:
        push.v local.a
        ret.v
    )";
    // The error of the first pass, which later passes must repeat. Being empty also marks the
    // first pass, so that pass must end with an error.
    std::string fresh;
    // The first program reads local.a in its only call. The second fills the locals with keep(1)
    // and then reads with keep(0), so a value left behind would change or remove the error.
    for (const char* main : {"pushi 0\nconv.i.v\ncall.i keep 1\npopz.v\n",
                             "pushi 1\nconv.i.v\ncall.i keep 1\npopz.v\npushi 0\nconv.i.v\ncall.i keep 1\npopz.v\n"}) {
        SCOPED_TRACE(main);
        game = FormWriter();
        Assemble({{"main", main}, {"keep", keep, 0, 2}});
        ASSERT_TRUE(LoadGame());
        // Neither main prints anything, so the returned lines are ignored and the error alone is
        // checked.
        RunProgram();
        if (fresh.empty()) {
            fresh = LastError();
            EXPECT_NE(fresh, "");
        } else {
            EXPECT_EQ(LastError(), fresh);
        }
        // Without this, the first pass's error could be read as the second's and the comparison
        // would prove nothing.
        Error_ResetState();
        Script_ClearTable();
    }
}

class VMBuiltinErrors : public vm_test::VMGame {};

// A built-in's error inside a script two calls deep, on the call with all its arguments and on the
// one given fewer: the report names the script it ran in and the built-in as its call stack, and
// the chain is as it was once the run is over.
TEST_F(VMBuiltinErrors, TheReportNamesTheScriptAndTheBuiltinsFrame) {
    // Neither 55 nor 77 names a list here, so both forms must give the same message, whether the
    // value to add is passed or not.
    for (const char* inner : {"pushi 1\nconv.i.v\npushi 55\nconv.i.v\ncall.i ds_list_add 2\nret.v\n",
                              "pushi 77\nconv.i.v\ncall.i ds_list_add 1\nret.v\n"}) {
        SCOPED_TRACE(inner);
        game = FormWriter();
        Assemble({{"main", "call.i outer 0\npopz.v\n"}, {"outer", "call.i bad 0\nret.v\n"}, {"bad", inner}});
        ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
        // Taken before the run and compared by address afterwards: an error that leaves through
        // several calls must still unlink their records.
        const StackTraceRecord* before = StackTrace_Innermost();
        RunProgram();
        EXPECT_EQ(StackTrace_Innermost(), before);
        // Both pointers are followed on the next line, so the test has to stop here if either is
        // null.
        ASSERT_TRUE(ErrorState.lastError && ErrorState.lastError->text);
        const std::string text = ErrorState.lastError->text;
        EXPECT_EQ(LastError(), "Data structure with index does not exist.");
        const size_t stack = text.find("called from - ");
        // substr throws when given npos, so the search must have succeeded before the tail is
        // taken.
        ASSERT_NE(stack, std::string::npos) << text;
        // The tail runs to the end of the report, so equality also shows that no further line,
        // such as one for outer or main, follows the built-in's.
        EXPECT_EQ(text.substr(stack), "called from - ds_list_add\n") << text;
        // The newlines on both sides make this match a whole line, not part of a longer name.
        EXPECT_NE(text.find("\nat bad\n"), std::string::npos) << text;
        Error_ResetState();
        Script_ClearTable();
    }
}

}  // namespace
