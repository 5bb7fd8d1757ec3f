// tests/room/action_commands_test.cpp: the action workers the compiled game calls: moves, relative alarms, lives and health crossing zero, creation and kills.
#include <string>

#include "core/code.h"
#include "core/runner_globals.h"
#include "core/script.h"
#include "core/shell_hooks.h"
#include "resources/background_table.h"
#include "room/action_builtins.h"
#include "room/action_commands.h"
#include "resources/fonts/text.h"
#include "room/instance_commands.h"
#include "tests/room/room_fixture.h"

namespace {

using namespace room_test;
using Strings = std::vector<std::string>;

// Each of these is a code index that SetUp ties to one event of obj_a and to one log name, so a
// run appears in Log as name and instance id, for example "destroy:100002". They must differ from
// each other, or two events would log under the same name.
constexpr int32_t kDestroy = 11;
constexpr int32_t kNoMoreLives = 12;
constexpr int32_t kNoMoreHealth = 13;

class ActionCommands : public RoomFixture {
protected:
    // Loads a game of one object and one room and starts it, then empties Log so that a test sees
    // only what it causes itself. The globals are copied last, after the restart, so TearDown puts
    // back the state of the freshly started game.
    void SetUp() override {
        RoomFixture::SetUp();
        FormObject a = LoggingObject("obj_a");
        a.events.push_back({kEventDestroy, 0, kDestroy});
        a.events.push_back({kEventOther, 6, kNoMoreLives});
        a.events.push_back({kEventOther, 9, kNoMoreHealth});
        Load(Game({a}, {Room("rm_a")}, {0}));
        LogAs(kDestroy, "destroy");
        LogAs(kNoMoreLives, "nolives");
        LogAs(kNoMoreHealth, "nohealth");
        Game_Restart();
        Log.clear();
        savedGlobals_ = RunnerGlobals;
    }
    // The relative flag is a global that some tests here leave at 1. Without the reset the next
    // test's moves, alarms or lives would be added instead of set.
    void TearDown() override {
        ActionRelativeFlag = 0;
        RunnerGlobals = savedGlobals_;
        RoomFixture::TearDown();
    }

private:
    RunnerGlobalsData savedGlobals_;
};

// Each of the nine characters stands for one cell of a 3 by 3 grid, with index 4 as the centre.
// Each pass sets a single "1", so there is only one direction to draw and the result does not
// depend on chance.
TEST_F(ActionCommands, MoveTakesTheDirectionOfItsOnlyPositionAndTheCentreStops) {
    CInstance* self = Instance_FindById(Instance_CreateAt(0, 0, 0));
    const float kDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
    for (int position = 0; position < 9; ++position) {
        SCOPED_TRACE(position);
        std::string text(9, '0');
        text[position] = '1';
        // 10 is none of the expected angles, so a call that leaves the direction alone fails. This
        // covers the centre too, which must give direction 0 as well as speed 0.
        self->SetDirection(10);
        Action_Move(self, text.c_str(), 3);
        EXPECT_FLOAT_EQ(self->direction, kDirections[position]);
        EXPECT_FLOAT_EQ(self->speed, position == 4 ? 0 : 3);
    }
    // Relative: the speed is added before the draw.
    ActionRelativeFlag = 1;
    // This builds on the loop: its last pass, position 8, left the speed at 3, and 3 + 2 gives 5.
    // The later checks expect that same 5.
    Action_Move(self, "100000000", 2);
    EXPECT_FLOAT_EQ(self->speed, 5);
    ActionRelativeFlag = 0;
    // Nothing to choose: not even the speed changes; a malformed text is reported.
    Action_Move(self, "000000000", 9);
    EXPECT_FLOAT_EQ(self->speed, 5);
    // Four characters instead of nine. The call must report this and not store the 9 it was given.
    Action_Move(self, "0001", 9);
    EXPECT_EQ(TakeFatal(), "Wrong argument to action_move().");
    EXPECT_FLOAT_EQ(self->speed, 5);
}

TEST_F(ActionCommands, RelativeAlarmsAddOnlyToRunningOnes) {
    CInstance* self = Instance_FindById(Instance_CreateAt(0, 0, 0));
    struct Case {
        bool relative;
        int32_t holding, steps, expected;
    };
    // The first row is the telling one: an alarm that is not running holds -1, and plain adding
    // would give 9 instead of 10. A running alarm adds, 5 + 10 = 15, and without the flag the new
    // value replaces the old one, so 5 becomes 10.
    const Case kCases[] = {{true, -1, 10, 10}, {true, 5, 10, 15}, {true, 0, 4, 4}, {false, 5, 10, 10}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.holding);
        // Each row sets both the alarm and the flag itself, so the rows do not depend on their
        // order.
        self->SetAlarm(3, c.holding);
        ActionRelativeFlag = c.relative ? 1 : 0;
        Action_SetAlarm(self, c.steps, 3);
        EXPECT_EQ(self->GetAlarm(3), c.expected);
    }
}

TEST_F(ActionCommands, LivesAndHealthRunTheirEventOnlyWhenCrossingZero) {
    // The events need an instance to run for. This one gets id 100001, which the expected log
    // lines carry, and the log entries of its creation are dropped.
    Instance_CreateAt(0, 0, 0);
    Log.clear();
    RunnerGlobals.lives = 1;
    Action_SetLives(0);
    // No event, but the -1 is stored: the relative steps below go -1 + 3 = 2, then 2 - 2 = 0. Had
    // the value been held at 0, they would end at 1 and the second event would be missing.
    Action_SetLives(-1);  // already at zero
    ActionRelativeFlag = 1;
    Action_SetLives(3);   // 2: no event
    Action_SetLives(-2);  // 0 again
    EXPECT_EQ(RunnerGlobals.lives, 0);
    RunnerGlobals.health = 10;
    // The relative flag is still set, so this takes 10 down to 0 instead of setting the health to
    // -10.
    Action_SetHealth(-10);
    EXPECT_EQ(Log, (Strings{"nolives:100001", "nolives:100001", "nohealth:100001"}));
}

TEST_F(ActionCommands, CreationIsRelativeAndKillsRunTheirEventsOnce) {
    CInstance* self = Instance_FindById(Instance_CreateAt(10, 20, 0));
    Log.clear();
    ActionRelativeFlag = 1;
    float seen = -1;
    // Records the speed at the moment Pre-Create runs. The lambda holds a reference to the local
    // variable, so it may only be called while this test is running.
    Behaviour[kPreCreate] = [&seen](CInstance* i, CInstance*) { seen = i->speed; };
    // With the flag set, the offsets 1 and 2 count from self at (10, 20), which puts the new
    // instance at (11, 22). The last two values are the speed 4 and the direction 90.
    Action_CreateObjectMotion(self, 0, 1, 2, 4, 90);
    EXPECT_FLOAT_EQ(seen, 4);  // the motion is set before Pre-Create
    // Ids are handed out in sequence: self took 100001, so the new instance is 100002.
    CInstance* made = Instance_FindById(100002);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->x, 11);
    EXPECT_FLOAT_EQ(made->y, 22);
    EXPECT_TRUE(made->created);

    Log.clear();
    Action_KillObject(made);
    // The second kill uses the same pointer, so the test relies on a killed instance staying in
    // memory for now. Its destroy and cleanup events must not run again.
    Action_KillObject(made);
    EXPECT_EQ(Log, (Strings{"destroy:100002", "cleanup:100002"}));
    // The loaded game has only object 0, so index 7 names nothing and the message repeats it.
    Action_CreateObject(self, 7, 0, 0);
    EXPECT_EQ(TakeFatal(), "Creating instance for non-existing object: 7");
}

TEST_F(ActionCommands, FontActionSetsFontAndAlignmentAndAMissingSpriteIsReported) {
    RValue args[4];
    RValue_SetReal(&args[0], -1);  // the default font
    RValue_SetReal(&args[1], 2);
    F_ActionFont(nullptr, nullptr, nullptr, 2, args);
    EXPECT_EQ(TextState.font, -1);
    EXPECT_EQ(TextState.halign, 2);
    GR_Text_Shutdown();  // frees the default font the setter made

    CInstance* self = Instance_FindById(Instance_CreateAt(0, 0, 0));
    RValue_SetReal(&args[0], 99);  // no such sprite
    // args[1] still holds the alignment from above and the last two have not been set yet, so all
    // three get a defined value before the sprite action reads them.
    for (int i = 1; i < 4; ++i) RValue_SetReal(&args[i], 0);
    F_ActionDrawSprite(nullptr, self, self, 4, args);
    EXPECT_EQ(TakeFatal(), "Trying to draw a non-existing sprite.");
}

// The first three rows fail on the resource index 99. The last one names background 0, which
// exists, so the action gets as far as the file and reports that instead.
TEST_F(ActionCommands, MissingResourcesAndFilesAreReported) {
    using Routine = void (*)(RValue*, CInstance*, CInstance*, int, RValue*);
    struct Case {
        Routine routine;
        int argc;
        double resource;
        const char* file;
        std::string message;
    };
    const Case kCases[] = {
        {F_ActionDrawBackground, 4, 99, nullptr, "Trying to draw a non-existing background."},
        {F_ActionReplaceSprite, 3, 99, "x.png", "Trying to replace non-existing resource."},
        {F_ActionReplaceBackground, 2, 99, "x.png", "Trying to replace non-existing resource."},
        {F_ActionReplaceBackground, 2, 0, "no_such_file.png", "File does not exist."},
    };
    // The last row depends on this background having index 0, so the test stops here if it gets
    // another one.
    ASSERT_EQ(Background_AddEmpty(), 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        RValue args[4];
        for (RValue& arg : args) RValue_SetReal(&arg, 0);
        RValue_SetReal(&args[0], c.resource);
        // Rows without a file keep the real 0 in this argument.
        if (c.file) RValue_InitString(&args[1], c.file);
        c.routine(nullptr, nullptr, nullptr, c.argc, args);
        EXPECT_EQ(TakeFatal(), c.message);
        RValue_FreeIfNeeded(&args[1]);
    }
    Background_DeleteAll();
}

TEST_F(ActionCommands, ShellActionsGoThroughTheShellHooks) {
    // The hooks are global, so the whole set is copied here and put back at the end of the test.
    // The replacements below record calls in static locals, which a lambda can use without
    // capturing them.
    const ShellHooks saved = Shell_Hooks;
    static std::string shown;
    static int clears;
    static bool fullscreen;
    static bool leftHeld;
    // Static locals keep their values if the test runs again in the same process, so they are set
    // afresh here.
    shown.clear();
    clears = 0;
    fullscreen = false;
    leftHeld = false;
    Shell_Hooks.showMessageBox = [](const char* text) { shown = text; return 1; };
    Shell_Hooks.clearInput = [] { ++clears; };
    Shell_Hooks.setFullscreen = [](bool on) { fullscreen = on; };
    Shell_Hooks.getFullscreen = [] { return fullscreen; };
    Shell_Hooks.mouseButtonDown = [](int32_t button, int32_t device) { return leftHeld && button == 1 && device == 0; };

    RValue arg;
    // In C++ source "\\#" is a backslash and a "#". The plain "#" becomes a carriage return, and
    // the escaped one loses its backslash and stays a "#".
    RValue_InitString(&arg, "Hello#world \\#1");
    F_ActionMessage(nullptr, nullptr, nullptr, 1, &arg);
    RValue_FreeIfNeeded(&arg);
    EXPECT_EQ(shown, "Hello\rworld #1");
    EXPECT_EQ(clears, 1);

    // 1 windowed, 2 full screen, anything else toggles.
    const struct { double mode; bool after; } kModes[] = {{2, true}, {0, false}, {7, true}, {1, false}};
    for (const auto& c : kModes) {
        RValue_SetReal(&arg, c.mode);
        F_ActionFullscreen(nullptr, nullptr, nullptr, 1, &arg);
        EXPECT_EQ(fullscreen, c.after) << c.mode;
    }

    // Button 1 held answers 1 and makes "no button" 0; an idle mouse the other way round.
    const struct { bool held; double button, answer; } kMouse[] = {{true, 1, 1}, {true, 0, 0}, {false, 1, 0}, {false, 0, 1}, {true, 2, 0}};
    for (const auto& c : kMouse) {
        leftHeld = c.held;
        RValue result;
        RValue_SetReal(&arg, c.button);
        F_ActionIfMouse(&result, nullptr, nullptr, 1, &arg);
        EXPECT_EQ(result.real, c.answer) << c.button << " held " << c.held;
    }
    Shell_Hooks = saved;
}

// Sums its arguments; a sum of 13 leaves an error text pending, as a failed run does.
RValue* ScrSumOrFail(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += args[i]->real;
    // The sum is stored before the error is raised, which is why the failing case can expect both
    // the result 13 and the report.
    RValue_AssignReal(result, sum);
    if (sum == 13) Code_SetPendingErrorText("scr_sum failed");
    return result;
}

TEST_F(ActionCommands, ExecuteScriptGivesTheResultAndReportsOnlyItsOwnError) {
    const CompiledEntry entries[] = {{"quill_Script_scr_sum", nullptr, ScrSumOrFail}};
    CompiledCodeDescriptor scripts{};
    scripts.entryCount = 1;
    scripts.entryTable = entries;
    // The global will point at a local descriptor, so the old pointer has to be put back before
    // this function returns.
    const CompiledCodeDescriptor* saved = ActiveCompiledCode;
    ActiveCompiledCode = &scripts;
    FormWriter writer;
    writer.scripts = {FormScript{"scr_sum", 0}};
    FormLayout layout;
    const std::vector<uint8_t> bytes = writer.Build(&layout);
    const FormChunkSpan* scpt = FormLayout_Find(layout, "SCPT");
    ASSERT_NE(scpt, nullptr);
    // The script table is read from the built bytes first and prepared afterwards, while
    // ActiveCompiledCode already points at the entry for scr_sum.
    ASSERT_TRUE(Script_ReadChunk(bytes.data() + scpt->dataOffset, scpt->size, bytes.data()));
    ASSERT_TRUE(Script_Prepare());

    struct Case {
        double last;
        const char* pendingBefore;
        double result;
        std::string report;
    };
    // The script gets the four ones and the last value, so 5 gives 4 + 5 = 9 and 9 gives the
    // failing sum 13. In the second row an error is already pending before the call, and it must
    // not be reported as the script's own.
    const Case kCases[] = {{5, nullptr, 9, ""}, {5, "an earlier failure", 9, ""}, {9, nullptr, 13, "scr_sum failed"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.last);
        Code_SetPendingErrorText(c.pendingBefore);
        RValue args[6], result;
        // The leading 0 is the script's index. It picks the script and is not one of the summed
        // arguments.
        const double values[6] = {0, 1, 1, 1, 1, c.last};
        for (int i = 0; i < 6; ++i) RValue_SetReal(&args[i], values[i]);
        RValue_SetUndefined(&result);
        F_ActionExecuteScript(&result, nullptr, nullptr, 6, args);
        EXPECT_EQ(result.real, c.result);
        EXPECT_EQ(args[5].real, c.last);  // the caller's arguments stay
        EXPECT_EQ(TakeFatal(), c.report);
        // Nothing stays pending in any row, not even the text that was there before the call.
        EXPECT_STREQ(Code_PendingErrorText(), "");
    }
    Script_Shutdown();
    ActiveCompiledCode = saved;
}

TEST_F(ActionCommands, EndGameRequestsTheEnd) {
    // The call only leaves a request in PendingRoom, which is all that is checked here.
    Action_EndGame();
    EXPECT_EQ(PendingRoom, kPendingEndGame);
}

TEST_F(ActionCommands, FamilyRegistersItsNamesAndAnswersDiceAndAlignment) {
    // Ids follow the order of registration, so the registry must be empty for this family to start
    // at 0. The 136 names then take the ids 0 to 135, which the first and last name confirm.
    Builtin_FreeAll();
    RegisterActionFunctions();
    EXPECT_EQ(Builtin_Count(), 136);
    int id = -1;
    ASSERT_TRUE(Builtin_ResolveName("action_move", &id));
    EXPECT_EQ(id, 0);
    ASSERT_TRUE(Builtin_ResolveName("action_highscore", &id));
    EXPECT_EQ(id, 135);

    CInstance* self = Instance_FindById(Instance_CreateAt(0, 0, 0));
    struct Case {
        const char* name;
        double x, a, b, answer;
    };
    // Dice with one side or fewer answer 1 whatever is drawn, so no seed is needed. For the grid
    // of 32, x = 64.0005 still counts as aligned and 64.002 does not, so the tolerance lies
    // between 0.0005 and 0.002. A grid size of 0 accepts that same 64.002.
    const Case kCases[] = {
        {"action_if_dice", 0, 1, 0, 1},          {"action_if_dice", 0, 0.5, 0, 1},
        {"action_if_aligned", 64.0005, 32, 0, 1}, {"action_if_aligned", 64.002, 32, 0, 0},
        {"action_if_aligned", 64.002, 0, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.x);
        ASSERT_TRUE(Builtin_ResolveName(c.name, &id));
        self->x = float(c.x);
        RValue args[2], result;
        RValue_SetReal(&args[0], c.a);
        RValue_SetReal(&args[1], c.b);
        RValue_SetUndefined(&result);
        // Calls the routine through its registry record, so the lookup by name is tested along
        // with the action.
        Builtin_Record(id)->routine(&result, self, self, 2, args);
        EXPECT_EQ(result.real, c.answer);
    }
    Builtin_FreeAll();
}

}  // namespace
