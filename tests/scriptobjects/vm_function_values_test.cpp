// tests/scriptobjects/vm_function_values_test.cpp: closures, "Arguments" objects, `call.v`, the object scopes -9 and -10 and with over a script object, through bytecode.
#include <string>
#include <vector>

#include "tests/scriptobjects/vm_script_game.h"

namespace {

using vm_test::Code;

// Reserves instance slots 0 and 1 (the internal slots) and local slot 0 (a call's "Arguments").
const std::string kPrologue = R"(
    b start
    push.v self.reserved0
    push.v self.reserved1
    push.v local.arguments
start:
)";

// Script ids are 100000 + the script's index; code i + 1 is script i.
constexpr uint16_t kUsesArguments = 0x2000;

// One row is a whole game: the codes it is built from, the lines it prints and the report it ends
// with. The first code is the program that runs; those after it are functions that it or its
// callees reach by script id. In the closure row main comes first, so make is 100000 and next is
// 100001, the id that make pushes for @@script_ref@@.
struct ProgramCase {
    const char* what;
    // The order is part of the test, because the programs name functions by number. Putting a code
    // in front of another shifts the ids of those behind it, and the push.i operands must follow.
    // The optional last member of a code carries its argument count, with kUsesArguments added for
    // code that reads "Arguments": three is declared with 3, so a call with the single argument 7
    // still sees length 3.
    std::vector<Code> codes;
    // Compared in order and in full. When a report is expected and this is empty, the printed
    // lines are not compared at all.
    std::vector<std::string> lines;
    std::string error;  // the report that ends the game, "" when none
};

const std::vector<ProgramCase> kPrograms = {
    {"a closure reads and writes the scope of a call that has returned",
     {{"main", kPrologue + R"(
        call.i make 0
        pop.v.v local.f
        call.i @@GlobalScope@@ 0
        push.v local.f
        call.v 0
        call.i show_debug_message 1
        popz.v
        call.i @@GlobalScope@@ 0
        push.v local.f
        call.v 0
        call.i show_debug_message 1
        popz.v
     )"},
      {"make", R"(
        pushi 10
        pop.v.i local.n
        push.i 100001
        conv.i.v
        call.i @@script_ref@@ 1
        ret.v
     )"},
      {"next", R"(
        push.v enclosing.n
        pushi 1
        add.i.v
        pop.v.v enclosing.n
        push.v enclosing.n
        ret.v
     )"}},
     {"11", "12"},
     ""},
    {"arguments are padded to the function's length and read through its Arguments object",
     {{"main", kPrologue + R"(
        pushi 7
        conv.i.v
        call.i @@GlobalScope@@ 0
        push.i 100000
        conv.i.v
        call.i @@script_ref@@ 1
        call.v 1
        popz.v
     )"},
      {"three", R"(
        push.v local.arguments
        push.v -9.length
        call.i show_debug_message 1
        popz.v
        pushi 0
        conv.i.v
        push.v local.arguments
        push.v -10.key
        call.i show_debug_message 1
        popz.v
        pushi 2
        conv.i.v
        push.v local.arguments
        push.v -10.key
        call.i @@typeof@@ 1
        call.i show_debug_message 1
        popz.v
        push.v arg.2
        call.i @@typeof@@ 1
        call.i show_debug_message 1
        popz.v
        push.v local.arguments
        push.v -9.callee
        call.i @@typeof@@ 1
        call.i show_debug_message 1
        popz.v
        pushi 9
        conv.i.v
        pushi 0
        conv.i.v
        push.v local.arguments
        pop.v.v -10.key
        pushi 0
        conv.i.v
        push.v local.arguments
        push.v -10.key
        call.i show_debug_message 1
        popz.v
     )", uint16_t(kUsesArguments | 3)}},
     {"3", "7", "undefined", "undefined", "function", "9"},
     ""},
    {"a nested function reads its outer call's argument one scope out",
     {{"main", kPrologue + R"(
        pushi 5
        conv.i.v
        call.i @@GlobalScope@@ 0
        push.i 100000
        conv.i.v
        call.i @@script_ref@@ 1
        call.v 1
        popz.v
     )"},
      {"outer", R"(
        call.i @@GlobalScope@@ 0
        push.i 100001
        conv.i.v
        call.i @@script_ref@@ 1
        call.v 0
        call.i show_debug_message 1
        popz.v
     )", uint16_t(kUsesArguments | 1)},
      {"inner", R"(
        push.v arg.256
        ret.v
     )"}},
     {"5"},
     ""},
    {"a native function value runs with its arguments",
     {{"main", kPrologue + R"(
        push.s "native"
        conv.s.v
        call.i @@GlobalScope@@ 0
        call.i @@GlobalScope@@ 0
        push.v -9.lr
        push.v -9.show_debug_message
        call.v 1
        popz.v
     )"}},
     {"native"},
     ""},
    {"a bound function puts its bound arguments first and keeps its this",
     {{"main", kPrologue + R"(
        push.i 100000
        conv.i.v
        call.i @@script_ref@@ 1
        pop.v.v local.f
        pushi 3
        conv.i.v
        call.i @@NewObject@@ 0
        pop.v.v local.o
        push.v local.o
        pushi 8
        pop.i.i -9.width
        push.v local.o
        push.v local.f
        push.v local.f
        push.v -9.bind
        call.v 2
        pop.v.v local.b
        pushi 4
        conv.i.v
        call.i @@Null@@ 0
        push.v local.b
        call.v 1
        popz.v
     )"},
      {"show", R"(
        push.v arg.0
        call.i show_debug_message 1
        popz.v
        push.v arg.1
        call.i show_debug_message 1
        popz.v
        call.i @@This@@ 0
        push.v -9.width
        call.i show_debug_message 1
        popz.v
     )", 2}},
     {"3", "4", "8"},
     ""},
    {"properties by slot and by key: writes, reads, inherited and deleted",
     {{"main", kPrologue + R"(
        call.i @@NewObject@@ 0
        pop.v.v local.o
        push.v local.o
        pushi 5
        pop.i.i -9.width
        pushi 9
        conv.i.v
        push.s "height"
        conv.s.v
        push.v local.o
        pop.v.v -10.key
        push.v local.o
        push.v -9.height
        call.i show_debug_message 1
        popz.v
        push.s "width"
        conv.s.v
        push.v local.o
        push.v -10.key
        call.i show_debug_message 1
        popz.v
        push.v local.o
        push.v -9.toString
        call.i @@typeof@@ 1
        call.i show_debug_message 1
        popz.v
        push.v local.o
        pop.v.~ -9.width
        call.i @@typeof@@ 1
        call.i show_debug_message 1
        popz.v
        push.v local.o
        push.v -9.width
        call.i @@typeof@@ 1
        call.i show_debug_message 1
        popz.v
     )"}},
     {"9", "5", "function", "boolean", "undefined"},
     ""},
    {"with over a script object makes it self, and self comes back after it",
     {{"main", kPrologue + R"(
        call.i @@NewObject@@ 0
        pop.v.v local.o
        push.v local.o
        pushi 1
        pop.i.i -9.width
        call.i @@NewObject@@ 0
        pop.v.v local.p
        push.v local.p
        pushi 2
        pop.i.i -9.width
        push.v local.o
        push.i 100000
        conv.i.v
        call.i @@script_ref@@ 1
        call.v 0
        popz.v
     )"},
      {"visit", R"(
        push.v enclosing.p
        pushenv.object leave
    body:
        call.i @@This@@ 0
        push.v -9.width
        call.i show_debug_message 1
        popz.v
    leave:
        popenv body
        call.i @@This@@ 0
        push.v -9.width
        call.i show_debug_message 1
        popz.v
     )"}},
     {"2", "1"},
     ""},
    {"the resource object maps asset names to their indices",
     {{"main", kPrologue + R"(
        call.i @@GlobalScope@@ 0
        push.v -9.resource
        push.v -9.second
        call.i show_debug_message 1
        popz.v
     )"},
      {"first", "exit.i\n"},
      {"second", "exit.i\n"}},
     {"1"},
     ""},
    {"deleting a local answers whether it holds undefined",
     {{"main", kPrologue + R"(
        pushi 1
        pop.v.i local.a
        pop.v.~ local.a
        call.i show_debug_message 1
        popz.v
        pop.v.u enclosing.a
        pop.v.~ local.a
        call.i show_debug_message 1
        popz.v
     )"}},
     {"0", "1"},
     ""},
    {"calling undefined", {{"main", kPrologue + "call.i @@GlobalScope@@ 0\ncall.i @@Null@@ 0\ncall.i @@delete@@ 0\ncall.v 0\n"}}, {},
     "Unable to find a handler for exception TypeError: Invalid callv target #2"},
    {"calling an unset value", {{"main", kPrologue + "call.i @@GlobalScope@@ 0\npush.v local.never\ncall.v 0\n"}}, {},
     "Unable to find a handler for exception ReferenceError: Invalid callv target"},
    {"calling a plain object", {{"main", kPrologue + "call.i @@GlobalScope@@ 0\ncall.i @@NewObject@@ 0\ncall.v 0\n"}}, {},
     "Unable to find a handler for exception TypeError: Invalid callv target #1"},
    {"reading a property of undefined", {{"main", kPrologue + "call.i @@delete@@ 0\npush.v -9.width\npopz.v\n"}}, {},
     "Unable to find a handler for exception TypeError: Variable <unknown_object>.width(100002, -2147483648) cannot be resolved."},
    // The same three faults pass while "debug_event" has bad references ignored, and fail again
    // once it is switched back.
    {"bad references ignored: reads give undefined, writes and calls do nothing",
     {{"main", kPrologue + R"(
        push.s "VMBadRefsIgnore"
        conv.s.v
        call.i debug_event 1
        popz.v
        call.i @@delete@@ 0
        push.v -9.width
        call.i @@typeof@@ 1
        call.i show_debug_message 1
        popz.v
        pushi 5
        conv.i.v
        call.i @@delete@@ 0
        pop.v.v -9.width
        call.i @@GlobalScope@@ 0
        call.i @@Null@@ 0
        call.i @@delete@@ 0
        call.v 0
        push.s "VMBadRefsCrash"
        conv.s.v
        call.i debug_event 1
        popz.v
        push.s "passed"
        conv.s.v
        call.i show_debug_message 1
        popz.v
        call.i @@delete@@ 0
        push.v -9.width
        popz.v
     )"}},
     {"undefined", "passed"},
     "Unable to find a handler for exception TypeError: Variable <unknown_object>.width(100002, -2147483648) cannot be resolved."},
    {"storing an unset value", {{"main", kPrologue + "push.v local.never\npop.v.v global.x\n"}}, {},
     "Unable to find a handler for exception ReferenceError: Attempting to set variable x to an invalid value"},
};

// Adds nothing to its base and only gives the suite its name. SetUp and TearDown run once around
// the whole table, not once a row, which is why the loop below rebuilds the game and clears state
// itself.
class VMFunctionValues : public VMScriptGame {};

// The expected lines are chosen so that a wrong scope or object shows in the output. In the
// closure row n starts at 10 in a call that has ended; two calls of next print 11 and 12, which
// needs both the captured scope and the first write to survive. In the with row the body prints 2
// from p and the code after it 1 from o, so a self that was not put back would print 2 twice. In
// the nested row arg.256 reaches argument 0 of outer, which is 5.
TEST_F(VMFunctionValues, ProgramsPrintWhatTheirFunctionsSee) {
    for (const ProgramCase& c : kPrograms) {
        SCOPED_TRACE(c.what);
        // Starts from an empty game, so that the codes of the row before are not assembled into
        // this one and main and the script ids begin afresh.
        game = FormWriter();
        // SetUp set this flag on the game that was just replaced, so it has to be set again, and
        // before LoadGame.
        game.header.infoFlags |= kHeaderFlagScriptObjects;
        Assemble(c.codes);
        // A refused game ends the whole test here: later rows do not run, and the trace names the
        // row that failed.
        ASSERT_TRUE(LoadGame());
        // Holds what was printed up to the end of the run, also when the run ended in an error.
        // The row for ignored bad references needs this: it prints "undefined" and "passed" before
        // its last read fails.
        const std::vector<std::string> lines = RunProgram();
        // Checked for rows without an error too, so an unexpected report fails the row even when
        // its lines match.
        EXPECT_EQ(LastError(), c.error);
        // A row that expects no report is held to its exact lines, so an empty list there would
        // mean no output. A row with both a report and lines is checked for both.
        if (c.error.empty() || !c.lines.empty()) {
            EXPECT_EQ(lines, c.lines);
        }
        // A row that ends in an error can leave its exception and its report behind, and the next
        // row would then be judged by them.
        JS_ClearException();
        Error_ResetState();
        // The next row numbers its own functions from 100000 again, so the entries of this one
        // have to go before it loads.
        Script_ClearTable();
    }
}

}  // namespace
