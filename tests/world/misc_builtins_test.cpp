// tests/world/misc_builtins_test.cpp: the game speed, alarms of self and debug messages cut to the console's size.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/console.h"
#include "core/frame_timer.h"
#include "core/object_base.h"
#include "core/vm_switches.h"
#include "tests/core/fatal_capture.h"
#include "world/instance.h"
#include "world/misc_functions.h"

namespace {

// Exercises process-wide state through the calls that change it: the clock's rate, the alarm slots
// of an instance, the debug log and the virtual machine switches. Each test writes through one
// function and reads the effect back through another, or from the log file itself. That state
// outlives a single test, so whatever a test changes has to be put back. The fixture resets the
// clock, the log test detaches its file, and the switch test ends by assigning the default
// switches.
class MiscBuiltins : public FatalCapture {
protected:
    // The clock is global, so the 40 left by the speed test would otherwise carry over into later
    // tests of the same process.
    void TearDown() override {
        GameClock.SetRate(0);
        FatalCapture::TearDown();
    }
};

TEST_F(MiscBuiltins, GameSpeedSetsAndReadsTheClockRate) {
    struct Case {
        double value;
        int type;
        int readType;
        double read;
    };
    // Type 0 counts frames per second and type 1 microseconds per frame: 20000 set as type 1 reads
    // back as 1000000 / 20000 = 50. The rows run in order on one clock, and the row of type 2
    // expects the 50 left by the row before it.
    const Case kCases[] = {
        {60, 0, 1, 1000000.0 / 60}, {60, 0, 0, 60}, {20000, 1, 0, 50},
        {30, 2, 0, 50},             // an unknown type keeps the rate before
        {0, 1, 0, 0},               // no fixed rate
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        GameSpeed_Set(c.value, c.type);
        EXPECT_DOUBLE_EQ(GameSpeed_Get(c.readType), c.read);
    }
    GameSpeed_Set(40, 0);
    // A negative speed is reported as fatal and must leave the 40 in force.
    GameSpeed_Set(-1, 0);
    EXPECT_NE(TakeFatal().find("game time can't run backwards"), std::string::npos);
    EXPECT_DOUBLE_EQ(GameSpeed_Get(0), 40);
}

TEST_F(MiscBuiltins, AlarmsOfSelfOutsideTheRangeReadMinusOne) {
    CInstance self(0, 0, 100001, 0);
    RValue args[2];
    RValue_SetReal(&args[0], 3);
    RValue_SetReal(&args[1], 7);
    RValue result;
    F_AlarmSet(&result, &self, nullptr, 2, args);
    F_AlarmGet(&result, &self, nullptr, 1, args);
    EXPECT_EQ(result.real, 7);
    // The result still holds 7 from the read before, so -1 proves that the call wrote it even for
    // an index out of range.
    RValue_SetReal(&args[0], 12);
    F_AlarmGet(&result, &self, nullptr, 1, args);
    EXPECT_EQ(result.real, -1);
}

TEST_F(MiscBuiltins, LongDebugMessagesGoInPiecesWithOneLineBreak) {
    const std::string log = ::testing::TempDir() + "debug_message.log";
    // A log left by an earlier run would upset the comparison of the whole file.
    std::remove(log.c_str());
    Console_SetLogFile(TConsole::kDebugLog, log.c_str());
    const std::string text(2500, 'x');
    Debug_WriteMessage(text.c_str());
    Debug_WriteMessage("short");
    Console_SetLogFile(TConsole::kDebugLog, nullptr);
    // Binary mode keeps line breaks as they were written, so the comparison is byte for byte.
    std::ifstream in(log, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, text + "\nshort\n");
    std::remove(log.c_str());
}

}  // namespace

namespace {

// Each command is known by its first characters; an object base made while tracing keeps the
// call stack of its creation.
TEST(DebugEvent, CommandsSetTheVirtualMachineSwitches) {
    const VMSwitchesData off{}, allOn{false, true, true, true};
    struct Case {
        const char* text;
        VMSwitchesData before, after;
    };
    // Each switching command starts from the opposite state, which makes its change visible and
    // shows that the other two switches stay put. The first field is false in every row and is not
    // compared.
    const Case cases[] = {
        {"VMTraceOn", off, {false, true, false, false}},
        {"VMTraceOff", allOn, {false, false, true, true}},
        {"VMBadRefsIgnore", off, {false, false, true, false}},
        {"VMBadRefsCrash", allOn, {false, true, false, true}},
        {"MultithreadGCOn", off, {false, false, false, true}},
        {"MultithreadGCOff", allOn, {false, true, true, false}},
        {"VMTraceOnly", off, {false, true, false, false}},  // the first nine characters decide
        {"SaveGif", allOn, allOn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VM_Switches = c.before;
        Debug_Command(c.text);
        EXPECT_EQ(VM_Switches.vmTrace, c.after.vmTrace);
        EXPECT_EQ(VM_Switches.ignoreBadRefs, c.after.ignoreBadRefs);
        EXPECT_EQ(VM_Switches.multithreadGC, c.after.multithreadGC);
    }

    VM_Switches = VMSwitchesData{};
    Debug_Command("VMTraceOn");
    VxObjectBase* traced = VxObjectBase_Alloc(1, kKindUnset, false);
    Debug_Command("VMTraceOff");
    // Tracing counts at the moment of allocation: this object is made after the switch went off,
    // so it must have no stack text while the earlier one keeps its own.
    VxObjectBase* plain = VxObjectBase_Alloc(1, kKindUnset, false);
    ASSERT_NE(traced->creationStackText, nullptr);
    EXPECT_NE(std::string(traced->creationStackText).find("0x"), std::string::npos);
    EXPECT_EQ(plain->creationStackText, nullptr);
    VxObjectBase_Free(traced);
    VxObjectBase_Free(plain);
    VM_Switches = VMSwitchesData{};
}

}  // namespace
