// tests/scriptobjects/vm_script_objects_test.cpp: the VM's operators in their script-object modes, and try/catch/finally through bytecode.
#include <cmath>
#include <cstring>

#include "core/builtin_registry.h"
#include "core/frame_hooks.h"
#include "core/memory_manager.h"
#include "core/vm_buffer.h"
#include "scriptobjects/collector.h"
#include "scriptobjects/functions.h"
#include "tests/scriptobjects/script_objects_fixture.h"
#include "tests/scriptobjects/vm_script_game.h"
#include "vm/vm_debug.h"
#include "vm/vm_exec.h"

namespace {

// ---- Operator variants over a small stack -------------------------------------------------------

class ObjectOperators : public ScriptObjectsTest {
protected:
    // Pushes a value item (type 5), or a typed double/int64 item when the type says so.
    uint8_t* Push(uint8_t* sp, int type, const RValue& v) {
        // The stack grows downwards: each case lowers sp by the size of its item, writes there and
        // returns the new top. Two value items therefore take 32 bytes, two typed ones 16.
        switch (type) {
            case kVMTypeDouble: sp -= 8; std::memcpy(sp, &v.real, 8); return sp;
            case kVMTypeLong: {
                sp -= 8;
                // Typed items are built from v.real without a look at the kind, so v has to be a
                // number here. The cast drops a fraction.
                const int64_t l = int64_t(v.real);
                std::memcpy(sp, &l, 8);
                return sp;
            }
            default: {
                sp -= 16;
                RValue copy;
                // The item is made through CopyFrom, so the caller's operand stays usable after
                // the handler has consumed what is on the stack.
                copy.CopyFrom(v);
                VM_WriteValue(sp, copy);
                return sp;
            }
        }
    }

    // What a single handler call did, read from how far the stack pointer ended below its base. A
    // field that does not apply keeps its default, so a test should look at bytes before it relies
    // on value or truth.
    struct Outcome {
        int bytes = 0;  // left on the stack: 16 a value, 4 a bool, 0 nothing
        RValue value{};
        // Stays -1 unless exactly 4 bytes were left, which keeps a missing bool apart from false.
        int truth = -1;
        std::string thrown;
    };

    // Runs one binary instruction without a game: it builds a small stack, pushes left and then
    // right, so that right is on top, and calls the handler directly. The instruction word must
    // describe the same types that were pushed, which is why lt and rt are used for both.
    Outcome Run(VMHandler handler, uint32_t opcode, int mode, int lt, const RValue& l, int rt, const RValue& r, uint32_t extra = 0) {
        alignas(16) uint8_t block[512];
        VMExec ctx{};
        ctx.stackBlock = block;
        ctx.stackSize = int32_t(sizeof block);
        // One past the end of the block is the base of the empty stack. Pushes go down from here,
        // and the bytes left are measured against it.
        ctx.callRecord = block + sizeof block;
        uint8_t* sp = Push(Push(ctx.callRecord, lt, l), rt, r);
        // Opcode in the top byte, then a nibble for each operand type, then the mode. Opcode 0x0C
        // with two value items (type 5) and mode 1 gives 0x0C550100. An extra of 0x8000 lands in
        // the top bit of the mode's byte: the first shr row becomes 0x14558100.
        const uint32_t word = opcode << 24 | uint32_t(lt) << 20 | uint32_t(rt) << 16 | uint32_t(mode) << 8 | extra;
        sp = handler(word, sp, nullptr, &ctx);
        Outcome o;
        o.bytes = int(ctx.callRecord - sp);
        // Only a result of 16 bytes is read as a value. An 8-byte typed result leaves both value
        // and truth at their defaults.
        if (o.bytes == 16) o.value = VM_ReadValue(sp);
        if (o.bytes == 4) o.truth = VM_ReadInt32(sp);
        // Rows that follow a throwing one expect an empty text, so no exception may still be
        // pending after this.
        o.thrown = Thrown();
        return o;
    }
    // The counterpart of Run for one value item. Its type goes into the lower type nibble and the
    // upper one stays 0, so negation in mode 2 is 0x11050200.
    Outcome Unary(VMHandler handler, uint32_t opcode, int mode, const RValue& x) {
        alignas(16) uint8_t block[512];
        VMExec ctx{};
        ctx.stackBlock = block;
        ctx.stackSize = int32_t(sizeof block);
        ctx.callRecord = block + sizeof block;
        uint8_t* sp = Push(ctx.callRecord, kVMTypeVariable, x);
        sp = handler(opcode << 24 | uint32_t(kVMTypeVariable) << 16 | uint32_t(mode) << 8, sp, nullptr, &ctx);
        Outcome o;
        o.bytes = int(ctx.callRecord - sp);
        if (o.bytes == 16) o.value = VM_ReadValue(sp);
        if (o.bytes == 4) o.truth = VM_ReadInt32(sp);
        o.thrown = Thrown();
        return o;
    }
};

constexpr int V = kVMTypeVariable;

// The rows pair a mode with operands whose result tells the modes apart: 1 and "2" add to the text
// "12" in mode 1 and to the number 3 in mode 2. An unset operand differs from null, which simply
// joins as text: it raises a ReferenceError that names the side it stood on.
TEST_F(ObjectOperators, ArithmeticAndBitwiseVariants) {
    RValue unset;
    JS_SetUnset(&unset);
    // {handler, opcode, mode, left, right, number result (NAN: check text), text or thrown}
    const struct {
        VMHandler handler;
        uint32_t opcode;
        int mode;
        RValue l, r;
        double number;
        const char* text;
        // Set for one row only, where it makes -1 shifted right by 0 come out as 4294967295
        // instead of -1.
        uint32_t extra = 0;
    } cases[] = {
        {DoAdd, 0x0C, 1, Num(1), Str("2"), NAN, "12"},
        {DoAdd, 0x0C, 2, Num(1), Str("2"), 3, ""},
        {DoAdd, 0x0C, 1, Str("a"), Null(), NAN, "anull"},
        {DoAdd, 0x0C, 1, Bool(true), Num(1), 2, ""},
        {DoMod, 0x0B, 1, Num(5.5), Num(2), 1.5, ""},
        {DoMod, 0x0B, 1, Num(-0.0), Num(3), -0.0, ""},
        {DoMod, 0x0B, 1, Num(5), Num(INFINITY), 5, ""},
        {DoSub, 0x0D, 1, Str("7"), Num(2), 5, ""},
        {DoDiv, 0x09, 1, Num(1), Num(0), INFINITY, ""},
        {DoOr, 0x0F, 1, Num(4294967296.0 + 5), Num(0), 5, ""},
        {DoShr, 0x14, 1, Num(-1), Num(0), 4294967295.0, "", 0x8000},
        {DoShr, 0x14, 1, Num(-1), Num(0), -1, ""},
        {DoShl, 0x13, 1, Num(1), Num(33), 2, ""},
        {DoAnd, 0x0E, 1, Str("12"), Num(10), 8, ""},
        {DoAdd, 0x0C, 1, unset, Num(1), NAN, "ReferenceError: could not find variable before '+' operator"},
        {DoAdd, 0x0C, 1, Num(1), unset, NAN, "ReferenceError: could not find variable after '+' operator"},
        {DoMul, 0x08, 1, unset, Num(1), NAN, "ReferenceError: could not find lhs variable on multiply"},
        {DoXor, 0x10, 1, Num(1), unset, NAN, "ReferenceError: could not find variable after '^'"},
    };
    // The bitwise rows show the wrap to 32 bits: 4294967296 + 5 or 0 gives 5, a shift by 33 acts
    // as a shift by 1 and turns 1 into 2, and "12" and 10 leave the one common bit, 8.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        Outcome o = Run(c.handler, c.opcode, c.mode, V, c.l, V, c.r, c.extra);
        const std::string text = c.text;
        // The text itself chooses the branch: a row whose text holds "Error:" expects a throw, so
        // an ordinary text result must not contain it.
        if (text.find("Error:") != std::string::npos) {
            EXPECT_EQ(o.thrown, text) << "row " << i;
            // A handler that throws has consumed both operands and pushed no result.
            EXPECT_EQ(o.bytes, 0) << "row " << i;
            continue;
        }
        EXPECT_EQ(o.thrown, "") << "row " << i;
        // Stops the test, because without 16 bytes o.value was never filled and the checks below
        // would read its default.
        ASSERT_EQ(o.bytes, 16) << "row " << i;
        if (std::isnan(c.number)) {
            EXPECT_EQ(Text(o.value), text) << "row " << i;
        } else {
            EXPECT_EQ(o.value.Kind(), kKindNumber) << "row " << i;
            EXPECT_EQ(o.value.real, c.number) << "row " << i;
            // -0.0 and 0.0 compare equal, so the row with -0.0 mod 3 needs the sign looked at
            // separately.
            EXPECT_EQ(std::signbit(o.value.real), std::signbit(c.number)) << "row " << i;
        }
        // The result belongs to the test once it is read off the stack, and text results such as
        // "12" have to be released.
        RValue_FreeIfNeeded(&o.value);
    }
    // int64 typed operands become reals.
    Outcome o = Run(DoAdd, 0x0C, 1, kVMTypeLong, Num(2), kVMTypeLong, Num(3));
    EXPECT_EQ(o.value.Kind(), kKindNumber);
    EXPECT_EQ(o.value.real, 5);
    // A mode without a variant runs the typed handler.
    o = Run(DoSub, 0x0D, 2, kVMTypeDouble, Num(7), kVMTypeDouble, Num(2));
    // Run reads back only 16-byte and 4-byte results, so this looks just at whether anything was
    // thrown.
    EXPECT_EQ(o.thrown, "");
    ReleaseHeld();
}

// Comparisons leave a 4-byte truth where arithmetic leaves a 16-byte value, and the unary handlers
// do one or the other depending on their mode. Both the size and the content are therefore
// checked.
TEST_F(ObjectOperators, ComparisonsUnaryAndConversions) {
    // {kind, left, right, truth}
    const struct {
        // Goes into the byte that holds the mode for other operators. Kinds 12 and 14 get the same
        // operands, "1" and 1, and must differ: 12 answers 1 and 14 answers 0.
        int kind;
        RValue l, r;
        int truth;
    } compares[] = {
        {7, Num(NAN), Num(1), 0}, {10, Num(NAN), Num(1), 0}, {7, Str("ab"), Str("abc"), 1}, {8, Num(2), Num(1), 1},
        {9, Num(1), Num(1), 1},   {12, Str("1"), Num(1), 1}, {13, Null(), Undef(), 0},      {14, Str("1"), Num(1), 0},
        {15, Num(1), Num(2), 1},  {11, Str("toString"), Obj(JS_NewPlainObject()), 1},
    };
    for (size_t i = 0; i < std::size(compares); ++i) {
        const auto& c = compares[i];
        Outcome o = Run(DoSet, 0x15, c.kind, V, c.l, V, c.r);
        EXPECT_EQ(o.thrown, "") << "row " << i;
        EXPECT_EQ(o.bytes, 4) << "row " << i;
        EXPECT_EQ(o.truth, c.truth) << "row " << i;
    }
    // Kind 11 looks for the left operand as a property name, inherited ones included, as the
    // toString row shows; a number on the right has no properties to search, so it throws.
    EXPECT_EQ(Run(DoSet, 0x15, 11, V, Str("x"), V, Num(1)).thrown, "TypeError: right-hand side of in operator must be an object");

    Outcome plus = Unary(DoNeg, 0x11, 2, Str("3.5"));
    EXPECT_EQ(plus.bytes, 16);
    EXPECT_EQ(plus.value.real, 3.5);
    // The bits are compared because NaN is unequal to itself. Flipping only the sign of the usual
    // quiet NaN would give 0x7FF8000000000000, so the expected pattern asks for more than a sign
    // flip.
    Outcome minus = Unary(DoNeg, 0x11, 1, Num(-NAN));
    uint64_t bits;
    std::memcpy(&bits, &minus.value.real, 8);
    EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFull);
    Outcome notOp = Unary(DoNot, 0x12, 1, Str(""));
    EXPECT_EQ(notOp.bytes, 4);
    EXPECT_EQ(notOp.truth, 1);
    // Mode 2 is the bitwise form and leaves a number: the complement of 5 is -6. Mode 1 above is
    // the logical form and leaves a bool.
    EXPECT_EQ(Unary(DoNot, 0x12, 2, Num(5)).value.real, -6);
    Outcome toBool = Unary(DoConv, 0x07, 1, Obj(JS_NewPlainObject()));
    EXPECT_EQ(toBool.bytes, 4);
    EXPECT_EQ(toBool.truth, 1);
    // Mode 2 converts to a number and reads the text as hexadecimal, while mode 1 above makes a
    // bool of 4 bytes.
    EXPECT_EQ(Unary(DoConv, 0x07, 2, Str("0x10")).value.real, 16);
    RValue unset;
    JS_SetUnset(&unset);
    EXPECT_EQ(Unary(DoNeg, 0x11, 1, unset).thrown, "ReferenceError: could not find lhs variable in unary-");
    ReleaseHeld();
}

// ---- Exceptions through bytecode ---------------------------------------------------------------------

class VMExceptions : public VMScriptGame {
protected:
    // Bytes of the code before a label: the prefix assembled on its own.
    static int32_t OffsetOf(const std::string& prefix) {
        FormCode code;
        std::vector<std::string> strings;
        std::string why;
        // The prefix must assemble by itself, so it cannot branch to a label that comes after it.
        // A failure is reported with its reason, and the function still returns a size.
        EXPECT_TRUE(Bytecode_Assemble(prefix, &code, &strings, &why)) << why;
        return int32_t(code.bytecode.size());
    }
    static void Replace(std::string& text, const std::string& what, int32_t value) {
        // Replaces the first occurrence only. The text has to contain it, since
        // std::string::replace throws when find returns npos.
        text.replace(text.find(what), what.size(), std::to_string(value));
    }
};

// The message after the throw would be printed if @@throw@@ ever returned to its caller.
const char* kThrower = R"(
    push.s "deep"
    conv.s.v
    call.i @@throw@@ 1
    popz.v
    push.s "after the throw"
    conv.s.v
    call.i show_debug_message 1
    popz.v
)";

// The try is hooked in main while the throw happens one call deeper, so the handler is reached
// only by abandoning thrower and the rest of head. Missing "not reached" in the output proves the
// second part.
TEST_F(VMExceptions, ACatchInTheCallerReceivesTheValueThrownInANestedCall) {
    std::string head = R"(
    push.i -1
    conv.i.v
    push.i CATCH
    conv.i.v
    call.i @@try_hook@@ 2
    popz.v
    call.i thrower 0
    popz.v
    push.s "not reached"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    // The catch starts with the thrown value on the stack. The result of @@try_unhook@@ is dropped
    // first, which leaves that value on top for show_debug_message.
    const std::string tail = R"(
    call.i @@try_unhook@@ 0
    popz.v
    call.i show_debug_message 1
    popz.v
    call.i @@finish_catch@@ 0
    popz.v
    push.s "after"
    conv.s.v
    call.i show_debug_message 1
    popz.v
)";
    std::string probe = head;
    // The offset is needed inside the code whose length it is. Any number takes the same room in
    // push.i, so a copy with 0 has the final length, and that length is where tail begins.
    Replace(probe, "CATCH", 0);
    Replace(head, "CATCH", OffsetOf(probe));
    Assemble({{"main", head + tail}, {"thrower", kThrower}});
    ASSERT_TRUE(LoadGame());
    EXPECT_EQ(RunProgram(), (std::vector<std::string>{"deep", "after"}));
    EXPECT_EQ(LastError(), "");
    // The exception has been dealt with by now and must not surface in later code.
    EXPECT_FALSE(JS_ExceptionPending());
}

// With -1 in place of the catch, the finally code runs and the exception then goes on. No outer
// try exists here, so the game ends with the report for "deep".
TEST_F(VMExceptions, AFinallyWithoutCatchRunsAndRethrows) {
    std::string head = R"(
    push.i FINALLY
    conv.i.v
    push.i -1
    conv.i.v
    call.i @@try_hook@@ 2
    popz.v
    call.i thrower 0
    popz.v
    exit.i
)";
    // The finally code also begins with a value on the stack; it discards it and leaves the
    // rethrow to @@finish_finally@@.
    const std::string tail = R"(
    popz.v
    call.i @@try_unhook@@ 0
    popz.v
    push.s "finally"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    call.i @@finish_finally@@ 0
    popz.v
)";
    std::string probe = head;
    Replace(probe, "FINALLY", 0);
    Replace(head, "FINALLY", OffsetOf(probe));
    Assemble({{"main", head + tail}, {"thrower", kThrower}});
    ASSERT_TRUE(LoadGame());
    const std::vector<std::string> lines = RunProgram();
    // Guards the index below. Only the first line is fixed, so further output is not a failure.
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0], "finally");
    EXPECT_EQ(LastError(), "Unable to find a handler for exception deep");
}

// No try is hooked at all: the thrown text must come out unchanged in the report.
TEST_F(VMExceptions, AnUncaughtThrowEndsTheGameWithItsText) {
    Assemble({{"main", kThrower}});
    ASSERT_TRUE(LoadGame());
    RunProgram();
    EXPECT_EQ(LastError(), "Unable to find a handler for exception deep");
}


// ---- What a caught exception unwinds --------------------------------------------------------------------

// Each call leaves texts and arrays on its stack, in its locals and in its callee's arguments when the
// innermost one throws a text made at run time.
const char* kMiddle = R"(
    push.s "mid"
    conv.s.v
    push.s "dle"
    conv.s.v
    add.v.v
    pushi 3
    pushi 0
    pop.v.i local.arr[]
    push.v local.arr
    push.v local.arr
    push.s "a"
    conv.s.v
    push.s "rg"
    conv.s.v
    add.v.v
    call.i inner 2
    popz.v
)";
// At the throw this call still has an array, its own text and its argument on the stack, and
// middle has a text and an array beneath the arguments it passed. The texts are joined from two
// halves so that each is allocated during the run and a missed release shows as an extra block.
const char* kInner = R"(
    push.s "in"
    conv.s.v
    push.s "ner"
    conv.s.v
    add.v.v
    pop.v.v local.text
    pushi 7
    pushi 0
    pop.v.i local.arr[]
    push.v local.arr
    push.v local.text
    push.v arg.0
    push.s "thr"
    conv.s.v
    push.s "own"
    conv.s.v
    add.v.v
    call.i @@throw@@ 1
    popz.v
)";

// Below the try: a text the handler's frame keeps. Above it: one the throw leaves behind.
const char* kKept = "push.s \"kept\"\nconv.s.v\npush.s \"below\"\nconv.s.v\nadd.v.v\n";
// The two pops at the end are for the result of middle and for "above". They run only if nothing
// was thrown, so after a throw the unwinding has to remove that text.
const char* kAbove = "push.s \"ab\"\nconv.s.v\npush.s \"ove\"\nconv.s.v\nadd.v.v\ncall.i middle 0\npopz.v\npopz.v\n";
// The path no throw takes: the try's records removed.
const char* kUnhook = "call.i @@try_unhook@@ 0\npopz.v\n";
// Prints the thrown value and closes the catch, then falls through to the code placed behind it.
const char* kCatchTail = "call.i @@try_unhook@@ 0\npopz.v\ncall.i show_debug_message 1\npopz.v\ncall.i @@finish_catch@@ 0\npopz.v\n";
// Prints whatever is on top of the stack. That is "keptbelow" only when the stack was cut back
// exactly to its level at the try.
const char* kDone = "done:\ncall.i show_debug_message 1\npopz.v\n";

// Writes the code that hooks a try, finally operand first and catch operand second. An empty label
// becomes -1, and a name becomes a marker for Resolve: a catch alone gives push.i -1 followed by
// push.i @CATCH@.
std::string Hook(const char* catchLabel, const char* finallyLabel) {
    auto operand = [](const char* label) { return *label ? std::string("@") + label + "@" : std::string("-1"); };
    return "push.i " + operand(finallyLabel) + "\nconv.i.v\npush.i " + operand(catchLabel) +
           "\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n";
}

// Calls its function value as a native caller does: in a run of its own.
void CallInANewRun(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0 && args[0].Kind() == kKindObject && args[0].obj) {
        // The throw in the called function has to leave this inner run and pass through native
        // code before the catch in the outer run gets it. The argument must be a function, as the
        // cast does not test for one.
        JS_CallFunction(nullptr, result, static_cast<CScriptRef*>(args[0].obj), 0, nullptr);
    }
}

class CaughtExceptionRelease : public VMExceptions {
protected:
    // "@LABEL@" becomes the offset of the line "LABEL:"; every such operand assembles to one size.
    static std::string Resolve(std::string text) {
        // The probe is the same program with 0 in each marker. It assembles to the same length as
        // the result, so offsets measured in it hold for the real text.
        std::string probe = text;
        for (size_t at; (at = probe.find("push.i @")) != std::string::npos;) {
            // The marker starts 7 characters after the match. For @CATCH@ the closing sign is at +
            // 13, so the length is 13 - 6 = 7, both signs included.
            probe.replace(at + 7, probe.find('@', at + 8) - at - 6, "0");
        }
        for (size_t at; (at = text.find("push.i @")) != std::string::npos;) {
            const size_t start = at + 8;
            const size_t end = text.find('@', start);
            const std::string label = text.substr(start, end - start);
            // A label is found only on a line of its own with a line break before it, so a program
            // cannot start with one.
            const size_t line = probe.find("\n" + label + ":\n");
            EXPECT_NE(line, std::string::npos) << label;
            // A branch ahead needs its label to assemble.
            std::string prefix = probe.substr(0, line + 1);
            if (prefix.find("\ndone:\n") == std::string::npos) prefix += "done:\n";
            // Each pass removes one marker, which ends the loop. A label line adds no bytes, so
            // the size of the code before it is the handler's address.
            text.replace(start - 1, end - start + 2, std::to_string(OffsetOf(prefix)));
        }
        return text;
    }
    static int32_t LiveBlocks() {
        // Unreachable objects are collected first, so that the count shows what is really held and
        // not garbage that is still waiting.
        GC_Collect();
        return MemoryManager_GetTotals().blocksInUse;
    }
};

// Each case throws the same text out of nested calls and checks two things: "keptbelow" printed
// last shows that the handler's frame kept its own stack, and a steady block count shows that the
// abandoned calls released theirs.
TEST_F(CaughtExceptionRelease, LeavesNothingOfTheUnwoundCallsAndKeepsTheHandlersLevel) {
    struct Case {
        const char* what;
        std::string main;
        std::vector<std::string> printed;
    };
    const std::string kept = kKept;
    const Case cases[] = {
        {"a catch in the outermost call", kept + Hook("CATCH", "") + kAbove + kUnhook + "b done\nCATCH:\n" + kCatchTail + kDone,
         {"thrown", "keptbelow"}},
        {"a finally that rethrows to an outer catch",
         kept + Hook("OUTER", "") + Hook("", "FIN") + kAbove + kUnhook + kUnhook +
             "b done\nFIN:\npopz.v\ncall.i @@try_unhook@@ 0\npopz.v\npush.s \"finally\"\nconv.s.v\ncall.i show_debug_message 1\n"
             "popz.v\ncall.i @@finish_finally@@ 0\npopz.v\n" + kUnhook + "b done\nOUTER:\n" + kCatchTail + kDone,
         {"finally", "thrown", "keptbelow"}},
        {"a catch that throws again with more on its stack",
         kept + Hook("OUTER", "") + Hook("INNER", "") + kAbove + kUnhook + kUnhook +
             "b done\nINNER:\ncall.i @@try_unhook@@ 0\npopz.v\npop.v.v local.caught\npush.s \"x\"\nconv.s.v\npush.s \"y\"\n"
             "conv.s.v\nadd.v.v\npush.v local.caught\ncall.i @@throw@@ 1\npopz.v\npopz.v\n" + kUnhook + "b done\nOUTER:\n" + kCatchTail + kDone,
         {"thrown", "keptbelow"}},
        {"a catch of a throw inside a with-block",
         kept + Hook("CATCH", "") + "call.i @@NewObject@@ 0\npushenv.object leave\nbody:\n" + kAbove +
             "leave:\npopenv body\n" + kUnhook + "b done\nCATCH:\ncall.i @@try_unhook@@ 0\npopz.v\n"
             "call.i show_debug_message 1\npopz.v\ncall.i @@This@@ 0\ncall.i show_debug_message 1\npopz.v\n"
             "call.i @@finish_catch@@ 0\npopz.v\n" + kDone,
         {"thrown", "null", "keptbelow"}},
        {"a catch of a throw in a run that a built-in started",
         kept + Hook("CATCH", "") +
             "push.s \"ab\"\nconv.s.v\npush.s \"ove\"\nconv.s.v\nadd.v.v\npush.i 100000\nconv.i.v\n"
             "call.i @@script_ref@@ 1\ncall.i test_call 1\npopz.v\npopz.v\n" + kUnhook + "b done\nCATCH:\n" + kCatchTail + kDone,
         {"thrown", "keptbelow"}},
    };
    // Lets the last case start a nested run from bytecode; 100000 in that case is middle, the
    // first code after main.
    Builtin_Register("test_call", CallInANewRun, 1, 0);
    // Remembered so that the setting can be put back after the loops.
    const bool pools = MemoryManager_PoolsEnabled();
    // Only blocks outside the pools are counted.
    MemoryManager_SetPoolsEnabled(false);
    // Both settings of VM_DebugLoopOn must print the same lines and release the same blocks, so
    // the whole table runs under each.
    for (bool handlersOnly : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (handlersOnly ? " (handlers only)" : ""));
            game = FormWriter();
            game.header.infoFlags |= kHeaderFlagScriptObjects;
            Assemble({{"main", Resolve(c.main)}, {"middle", kMiddle}, {"inner", kInner, 2}});
            ASSERT_TRUE(LoadGame()) << GameData_RefusalReason();
            VM_DebugLoopOn = handlersOnly;
            // A run, a collection and a run first: what the object table keeps after them is no leak.
            EXPECT_EQ(RunProgram(), c.printed);
            LiveBlocks();
            RunProgram();
            // The baseline comes after two runs, when one-time allocations have been made.
            const int32_t before = LiveBlocks();
            // Collected after each run: garbage left for a later collection would grow the object table.
            for (int i = 0; i < 20; ++i) {
                // Twenty rounds turn a leak of a single block per run into a difference of 20.
                RunProgram();
                GC_Collect();
            }
            // Fewer blocks than before are accepted; only growth is a failure.
            EXPECT_LE(LiveBlocks(), before);
            // Runs once more to show that the repeated unwinding has not changed what the program
            // does.
            EXPECT_EQ(RunProgram(), c.printed);
            // A global, so it is reset before the next case loads and before other tests run.
            VM_DebugLoopOn = false;
            EXPECT_EQ(LastError(), "");
            EXPECT_FALSE(JS_ExceptionPending());
            JS_ClearException();
            Error_ResetState();
            Script_ClearTable();
        }
    }
    MemoryManager_SetPoolsEnabled(pools);
}


// ---- Roots on the VM stack and the safe forms ----------------------------------------------------------

bool ProbeAlive = false;
// Called from bytecode, it forces a collection at a point where calls are still active.
void CollectNow(RValue*, CInstance*, CInstance*, int, RValue*) { GC_Collect(); }
void ProbeObject(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    const VxObjectBase* o = argc > 0 && args[0].Kind() == kKindObject ? args[0].obj : nullptr;
    // An object counts as alive while its slot in the object table still points back to it. The
    // index is tested for a negative value before it is used.
    ProbeAlive = o && o->tableIndex >= 0 && GlobalObjectTable.entries[o->tableIndex] == o;
}

// The new object is stored in no variable: it lies on main's stack while inner runs the
// collection. Once inner's result is popped, the object is on top and becomes the argument of
// test_probe, so the collector must have found it through the frame of a caller that is not the
// current one.
TEST_F(VMExceptions, AnObjectHeldOnlyByTheStackOfARunningCallerSurvivesACollection) {
    Builtin_Register("test_collect", CollectNow, 0, 0);
    Builtin_Register("test_probe", ProbeObject, 1, 0);
    Assemble({{"main", R"(
    call.i @@NewObject@@ 0
    call.i inner 0
    popz.v
    call.i test_probe 1
    popz.v
)"},
              {"inner", "call.i test_collect 0\npopz.v\n"}});
    ASSERT_TRUE(LoadGame());
    // Reset first, so that a program that never reaches the probe fails the test.
    ProbeAlive = false;
    RunProgram();
    EXPECT_EQ(LastError(), "");
    EXPECT_TRUE(ProbeAlive);
}

// The function stored in global.f is again, and it calls global.f itself, so the recursion goes
// through script_execute and a function value and not through a direct call. It has to end in a
// report that names the script, not in a crash of the process.
TEST_F(VMExceptions, EndlessRecursionThroughFunctionValuesEndsInTheStackOverflowReport) {
    Assemble({{"main", R"(
    push.i 100000
    conv.i.v
    call.i @@script_ref@@ 1
    pop.v.v global.f
    push.v global.f
    call.i script_execute 1
    popz.v
)"},
              {"again", "push.v global.f\ncall.i script_execute 1\npopz.v\n"}});
    ASSERT_TRUE(LoadGame());
    RunProgram();
    EXPECT_EQ(LastError(), "Stack overflow detected - again");
}

// Allocates objects for ever, each holding the one before; a catch that swallows the error and goes
// on when `swallow` is set. Runs it under a low object limit; the report it ended with.
class RunawayAllocation : public VMExceptions {
protected:
    std::string Run(bool swallow) {
        // Each new object gets the previous one as the value of "next" and then replaces it in
        // global.keep. The whole chain stays reachable from a global, so a collection can free
        // none of it and the limit must be reached.
        std::string text = R"(
    push.s "start"
    pop.v.s global.keep
top:
    TRY
more:
    push.v global.keep
    push.s "next"
    conv.s.v
    call.i @@NewObject@@ 2
    pop.v.v global.keep
    b more
)";
        const std::string hook = "push.i -1\nconv.i.v\npush.i CATCH\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n";
        // Without swallowing, the marker line is simply emptied and the error has no handler.
        text.replace(text.find("TRY"), 3, swallow ? hook : "");
        if (swallow) {
            std::string sized = text;
            Replace(sized, "CATCH", 0);
            // The catch code is appended after this point, so the size of the text so far is its
            // offset.
            Replace(text, "CATCH", OffsetOf(sized));
            // The catch drops the error, removes its try and goes back to top, where the try is
            // hooked again. The chain is kept, so the next allocations meet the same limit.
            text += "popz.v\ncall.i @@try_unhook@@ 0\npopz.v\ncall.i @@finish_catch@@ 0\npopz.v\nb top\n";
        }
        Assemble({{"main", text}});
        EXPECT_TRUE(LoadGame());
        const JSHeapLimits saved = JS_HeapLimit;
        // Relative to the objects that exist after loading, so that the program gets about 2000 of
        // its own however many the setup made.
        JS_HeapLimit.objects = GlobalObjectTable.count + 2000;
        RunProgram();
        // The limit is global and must be back before any other test allocates.
        JS_HeapLimit = saved;
        return LastError();
    }
};

TEST_F(RunawayAllocation, EndsInARangeError) {
    // Nothing catches the error, so it ends the game as an ordinary uncaught exception and the
    // report names its type.
    EXPECT_EQ(Run(false), "Unable to find a handler for exception RangeError: Out of memory: too many script objects or properties");
}

TEST_F(RunawayAllocation, IsStoppedWhenTheScriptSwallowsTheError) {
    // The report has neither the text about a missing handler nor the error type: the game is
    // ended directly and not through an exception the script could catch again. Otherwise this
    // program would loop for ever.
    EXPECT_EQ(Run(true), "Out of memory: too many script objects or properties");
}

}  // namespace
