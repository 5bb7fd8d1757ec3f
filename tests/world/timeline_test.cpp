// tests/world/timeline_test.cpp: timelines: the moment list, the table and its built-ins, the TMLN reader and the per-frame pass.
#include "world/timeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/script.h"
#include "resources/game_data.h"
#include "tests/core/builtin_call.h"
#include "tests/world/world_fixture.h"
#include "core/code.h"
#include "world/event.h"
#include "world/event_passes.h"
#include "world/timeline_builtins.h"
#include "world/timeline_table.h"

namespace {

using world_test::Behaviour;
using world_test::Def;

using Builtin = void (*)(RValue*, CInstance*, CInstance*, int, RValue*);

// Calls a routine with number arguments; the caller frees the result.
RValue Call(Builtin routine, std::vector<double> numbers = {}) { return builtin_test::CallWithNumbers(routine, numbers); }

// A number owns no storage, so nothing is freed here. A wrong kind is reported, but the test goes
// on.
double Real(Builtin routine, std::vector<double> numbers = {}) {
    RValue r = Call(routine, std::move(numbers));
    EXPECT_EQ(r.Kind(), kKindNumber);
    return r.real;
}

// The text is copied before the value is freed. The kind is tested again because EXPECT_EQ does
// not stop the function, and reading str from another kind would be invalid.
std::string Text(Builtin routine, std::vector<double> numbers) {
    RValue r = Call(routine, std::move(numbers));
    EXPECT_EQ(r.Kind(), kKindString);
    std::string text = r.Kind() == kKindString && r.str->text ? r.str->text : "";
    RValue_FreeIfNeeded(&r);
    return text;
}

std::vector<int32_t> Steps(const CTimeLine* t) {
    std::vector<int32_t> steps;
    for (int32_t i = 0; i < t->GetCount(); ++i) steps.push_back(t->GetStep(i));
    return steps;
}

// Scripts 0 and 1 run these; code indices 16 and 17 of the compiled entries.
std::function<void(CInstance*)> ScriptBehaviour[2];
// A compiled entry is a plain function pointer and cannot carry captured state, so each
// instantiation finds its behaviour through its own N. An empty slot does nothing.
template <int N>
RValue* ScriptEntry(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    if (ScriptBehaviour[N]) ScriptBehaviour[N](self);
    return result;
}

// The two script entries go after the shared handlers, so the handlers keep their indices. The
// first script's index equals kHandlerCount only while kEntries holds exactly that many entries.
std::vector<CompiledEntry> MakeEntries() {
    std::vector<CompiledEntry> entries(world_test::kEntries.begin(), world_test::kEntries.end());
    entries.push_back({"quill_Script_scr_first", nullptr, ScriptEntry<0>});
    entries.push_back({"quill_Script_scr_second", nullptr, ScriptEntry<1>});
    return entries;
}
const std::vector<CompiledEntry> kEntriesWithScripts = MakeEntries();
constexpr uint32_t kFirstScriptCode = world_test::kHandlerCount;

class TimeLines : public world_test::WorldFixture {
protected:
    // The extended entry table is put in place after the base set-up, so it is the one the test
    // runs with. The descriptor only points into kEntriesWithScripts, which must therefore stay
    // unchanged.
    void SetUp() override {
        WorldFixture::SetUp();
        descriptor_.entryCount = int32_t(kEntriesWithScripts.size());
        descriptor_.entryTable = kEntriesWithScripts.data();
        ActiveCompiledCode = &descriptor_;
        for (auto& b : ScriptBehaviour) b = nullptr;
        TimeLine_ResetTable();
        GameData_ClearRefusal();
    }
    // Timelines and scripts go before the game data block is dropped, because timeline names can
    // point into it. The behaviours are global and may capture a finished test's locals, so they
    // are emptied too.
    void TearDown() override {
        TimeLine_Free();
        Script_Shutdown();
        GameData_SetBlock(nullptr, 0);
        for (auto& b : ScriptBehaviour) b = nullptr;
        GameData_ClearRefusal();
        WorldFixture::TearDown();
    }

    // Builds the container and reads its TMLN chunk (and its scripts); the bytes stay alive here,
    // since names of the table point into them.
    bool Load(FormWriter game) {
        // Any scripts set by the caller are replaced: script 0 runs ScriptEntry<0> and script 1
        // runs ScriptEntry<1>.
        game.scripts = {FormScript{"scr_first", kFirstScriptCode}, FormScript{"scr_second", kFirstScriptCode + 1}};
        bytes = game.Build(&layout);
        return LoadBytes();
    }
    // Separate from Load so that a test can alter bytes and read them again with the same layout.
    // Scripts are read and prepared before the timelines. Only the timeline reader's answer is
    // returned; a script failure shows up as a failed expectation.
    bool LoadBytes() {
        const FormChunkSpan* tmln = FormLayout_Find(layout, "TMLN");
        const FormChunkSpan* scpt = FormLayout_Find(layout, "SCPT");
        GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
        EXPECT_TRUE(Script_ReadChunk(bytes.data() + scpt->dataOffset, scpt->size, bytes.data()));
        EXPECT_TRUE(Script_Prepare());
        return TimeLine_Load(bytes.data() + tmln->dataOffset, tmln->size, bytes.data());
    }
    uint32_t Tmln() const { return FormLayout_Find(layout, "TMLN")->dataOffset; }
    // The chunk starts with a 4-byte count followed by 4-byte offsets, so entry 1 is read at
    // Tmln() + 8. The value is an offset from the start of the container, not of the chunk.
    uint32_t Entry(uint32_t i) const { return Form_Read32(bytes, Tmln() + 4 + 4 * i); }

    // An instance of a plain object running `timeline` from position 0.
    CInstance* Runner(int32_t timeline, float speed = 1.0f, bool loop = false) {
        // Objects are loaded for the first runner only, so a second one shares object 0 and leaves
        // the first instance's object in place. That index is the leading 0 in the recorded
        // strings.
        if (Object_Count() == 0) LoadObjects({Def("obj_clock")});
        CInstance* i = Make(0);
        i->EditSchedule().timeline_index = timeline;
        i->EditSchedule().timeline_speed = speed;
        i->EditSchedule().timeline_loop = loop;
        i->EditSchedule().timeline_running = true;
        return i;
    }
    // Handler `code` records the event context it ran under.
    void Record(int code) {
        // The record reads "object:type:number", so "0:100000:2" is object 0 at step 2. The code
        // that ran is not part of it, so two handlers at the same step leave equal text.
        Behaviour[code] = [this](CInstance*, CInstance*) {
            seen.push_back(std::to_string(EventContext.objectIndex) + ":" + std::to_string(EventContext.type) + ":" +
                           std::to_string(EventContext.number));
        };
    }
    // Clearing first means the result holds this pass alone. It is returned as a copy, so a later
    // pass does not change it.
    std::vector<std::string> Pass() {
        seen.clear();
        Timelines_Perform();
        return seen;
    }

    FormLayout layout;
    std::vector<uint8_t> bytes;
    std::vector<std::string> seen;

private:
    CompiledCodeDescriptor descriptor_{};
};

using Seen = std::vector<std::string>;

TEST_F(TimeLines, ScriptMomentsStayInStepOrderAndClearByStep) {
    ASSERT_EQ(Real(F_TimelineAdd), 0.0);
    EXPECT_EQ(Real(F_TimelineMaxMoment, {0}), 0.0);
    // Steps arrive as 10, 5, 20 and must be stored as 5, 10, 20, since the position searches below
    // rely on that order.
    for (double step : {10, 5, 20}) Call(F_TimelineMomentAddScript, {0, step, 1});
    // A moment at a step that has one keeps what it runs.
    Call(F_TimelineMomentAddScript, {0, 10, 0});
    const CTimeLine* t = TimeLine_Get(0);
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{5, 10, 20}));
    EXPECT_EQ(Real(F_TimelineSize, {0}), 3.0);
    // Entry 1 is step 10 and still runs script 1, although script 0 was added there later.
    EXPECT_EQ(TimeLineEntry_Script(t->GetEntry(1)), 1);
    EXPECT_EQ(t->FindMoment(20), 2);
    EXPECT_EQ(t->FindMoment(7), -1);

    struct Search { double position; int32_t first, last; };
    // At 10.5 the next moment is index 2 (step 20) and the previous one is index 1 (step 10). Past
    // either end the answer falls outside the list: -1 before the first moment and the count, 3,
    // after the last.
    for (const Search& c : {Search{10.5, 2, 1}, Search{4, 0, -1}, Search{5, 0, 0}, Search{20, 2, 2}, Search{21, 3, 2}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(t->FirstAtOrAfter(c.position), c.first);
        EXPECT_EQ(t->LastAtOrBefore(c.position), c.last);
    }

    // No moment sits at step 7, so nothing goes; the clear does not fall on a neighbouring step.
    Call(F_TimelineMomentClear, {0, 7});
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{5, 10, 20}));
    Call(F_TimelineMomentClear, {0, 10});
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{5, 20}));
    Call(F_TimelineMomentClear, {0, 25});  // past the last moment: the last one is looked at, and kept
    EXPECT_EQ(Real(F_TimelineMaxMoment, {0}), 20.0);
    Call(F_TimelineClear, {0});
    EXPECT_EQ(Real(F_TimelineSize, {0}), 0.0);

    // A negative script index is kept as given, for the script table to refuse when it runs.
    Call(F_TimelineMomentAddScript, {0, 3, -1});
    EXPECT_EQ(TimeLineEntry_Script(t->GetEntry(0)), -1);
}

TEST_F(TimeLines, AddDeleteKeepIndicesAndMissingTimelinesAnswerDefaults) {
    EXPECT_EQ(Real(F_TimelineAdd), 0.0);
    EXPECT_EQ(Text(F_TimelineName, {0}), "__newtimeline0");
    EXPECT_EQ(Real(F_TimelineAdd), 1.0);
    EXPECT_EQ(TimeLine_Find("__newtimeline1"), 1);

    EXPECT_EQ(Real(F_TimelineDelete, {0}), 1.0);
    EXPECT_EQ(ErrorState.lastError, nullptr);
    // Deleting again answers 0 and leaves an error behind, whereas the first delete left lastError
    // null.
    EXPECT_EQ(Real(F_TimelineDelete, {0}), 0.0);
    ASSERT_NE(ErrorState.lastError, nullptr);
    EXPECT_NE(std::string(ErrorState.lastError->text).find("Trying to delete non-existing timeline."), std::string::npos);

    // A deleted index, a negative one and one past the end all get the same answers. The last
    // three calls return nothing to compare; they must simply cope with a missing timeline.
    for (double missing : {0.0, -1.0, 7.0}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(Real(F_TimelineExists, {missing}), 0.0);
        EXPECT_EQ(Text(F_TimelineGetName, {missing}), "<undefined>");
        EXPECT_EQ(Real(F_TimelineSize, {missing}), -1.0);
        EXPECT_EQ(Real(F_TimelineMaxMoment, {missing}), -1.0);
        Call(F_TimelineMomentAddScript, {missing, 1, 0});
        Call(F_TimelineMomentClear, {missing, 1});
        Call(F_TimelineClear, {missing});
    }
    // The later timeline keeps its index and the next addition goes after it.
    EXPECT_EQ(Real(F_TimelineExists, {1}), 1.0);
    EXPECT_EQ(Text(F_TimelineGetName, {1}), "__newtimeline1");
    EXPECT_EQ(Real(F_TimelineAdd), 2.0);
    // The count includes the emptied slot 0, so it is the upper bound of the indices and not the
    // number of live timelines.
    EXPECT_EQ(TimeLine_Count(), 3);
}

TEST_F(TimeLines, ReaderRoundTripsTheWritersTimelines) {
    FormWriter game;
    // The nullopt takes up index 1 without a timeline, so later ones keep their places. Two
    // moments at step 30 are both kept by the reader, unlike a repeated script add.
    game.timelines = {FormTimeline{"tl_intro", {{0, 1}, {30, 2}, {30, 3}}}, std::nullopt, FormTimeline{"tl_empty", {}},
                      FormTimeline{"", {{4, 5}}}};
    ASSERT_TRUE(Load(game));
    EXPECT_EQ(GameData_RefusalReason(), nullptr);
    ASSERT_EQ(TimeLine_Count(), 4);
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_EQ(TimeLine_GetName(0), std::string("tl_intro"));
    EXPECT_EQ(TimeLine_GetName(3), std::string(""));
    EXPECT_EQ(TimeLine_Find("tl_empty"), 2);
    EXPECT_EQ(TimeLine_Find("tl_other"), -1);

    const CTimeLine* intro = TimeLine_Get(0);
    EXPECT_EQ(Steps(intro), (std::vector<int32_t>{0, 30, 30}));
    const CEvent* event = TimeLineEntry_Event(intro->GetEntry(1));
    ASSERT_NE(event, nullptr);
    ASSERT_NE(event->code, nullptr);
    EXPECT_EQ(event->code->codeIndex, 2);
    EXPECT_EQ(TimeLine_Get(2)->GetCount(), 0);

    // Prepare names each timeline and step in the event context as it compiles.
    EXPECT_TRUE(TimeLine_Prepare());
    // The context is left at the last moment compiled, which is step 4 of timeline 3.
    EXPECT_EQ(EventContext.objectIndex, 3);
    EXPECT_EQ(EventContext.type, 100000);
    EXPECT_EQ(EventContext.number, 4);

    // The names are the table's own: deleting frees nothing of the game data (the sanitizer watches).
    EXPECT_TRUE(TimeLine_Delete(0));
    EXPECT_FALSE(TimeLine_Exists(0));
}

TEST_F(TimeLines, ReaderRefusesWhatDoesNotFitAndLeavesTheTableEmpty) {
    FormWriter game;
    game.timelines = {FormTimeline{"tl_a", {{1, 1}, {2, 2}}}};
    ASSERT_TRUE(Load(game));
    const std::vector<uint8_t> good = bytes;
    const uint32_t size = uint32_t(good.size());
    const uint32_t entry = Entry(0);
    // A timeline entry holds its name offset at +0, the moment count at +4, then 8 bytes for each
    // moment: step and event offset. The first event offset is thus at +12 and the second step at
    // +16.
    const uint32_t event = Form_Read32(good, entry + 12);

    struct Case { const char* what; uint32_t at; uint32_t value; };
    // Each case breaks one field. 0x40000000 offsets of 4 bytes come to 2^32, which wraps to 0 in
    // 32 bits, so a plain product would look small enough. An event at size - 2 starts inside the
    // container but has no room for a 4-byte field. A second step of 0 is below the first step, 1,
    // and 0xFFFFFFFF reads as -1.
    const Case cases[] = {
        {"count past the chunk", Tmln(), 0x40000000},
        {"entry outside", Tmln() + 4, size},
        {"name outside", entry, size + 8},
        {"moments past the container", entry + 4, size / 8},
        {"moment count overflowing", entry + 4, 0xFFFFFFFF},
        {"event entry outside", entry + 12, size - 2},
        {"action outside", event + 8, size},
        {"steps out of order", entry + 8 + 8, 0},
        {"negative step after a positive one", entry + 8 + 8, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from the good bytes keeps the damage of one case out of the next, and clearing
        // the refusal ties the reason to this load.
        bytes = good;
        Form_Write32(bytes, c.at, c.value);
        GameData_ClearRefusal();
        EXPECT_FALSE(LoadBytes());
        EXPECT_EQ(TimeLine_Count(), 0);
        // This must be an ASSERT, because the next line builds a string from the pointer. The
        // rfind from position 0 tests for a prefix.
        ASSERT_NE(GameData_RefusalReason(), nullptr);
        EXPECT_EQ(std::string(GameData_RefusalReason()).rfind("TMLN: ", 0), 0u);
    }
}

TEST_F(TimeLines, MomentsFireAtTheirStepsAndLoop) {
    FormWriter game;
    game.timelines = {FormTimeline{"tl_clock", {{0, 1}, {2, 2}}}};
    ASSERT_TRUE(Load(game));
    Record(1);
    Record(2);
    CInstance* i = Runner(0, 1.0f, true);
    // With speed 1 a pass runs the moments from the old position up to, but not including, the new
    // one. The first covers 0, the second covers 1 and finds nothing, and the third covers 2,
    // reaches 3 and wraps to 0.
    EXPECT_EQ(Pass(), Seen{"0:100000:0"});
    EXPECT_EQ(Pass(), Seen{});
    EXPECT_EQ(Pass(), Seen{"0:100000:2"});
    // Past the last moment a looping timeline starts again.
    EXPECT_EQ(i->Schedule().timeline_position, 0.0f);
    EXPECT_EQ(Pass(), Seen{"0:100000:0"});
    EXPECT_EQ(EventContext.type, 0);  // restored

    i->EditSchedule().timeline_running = false;
    EXPECT_EQ(Pass(), Seen{});
    // The pass after the wrap moved the position from 0 to 1, and a stopped timeline leaves it
    // there.
    EXPECT_EQ(i->Schedule().timeline_position, 1.0f);
}

TEST_F(TimeLines, BackwardsEveryMomentIsPassedOnce) {
    FormWriter game;
    game.timelines = {FormTimeline{"tl_back", {{0, 1}, {5, 2}}}};
    ASSERT_TRUE(Load(game));
    Record(1);
    Record(2);
    CInstance* i = Runner(0, -1.0f, true);
    i->EditSchedule().timeline_position = 5;
    Seen all;
    // Six passes go from 5 down to -1. The first leaves 5 and runs it, the fifth arrives at 0
    // without running it, and the sixth leaves 0 and runs it. Each moment therefore appears once.
    for (int n = 0; n < 6; ++n) {
        for (const std::string& s : Pass()) all.push_back(s);
    }
    EXPECT_EQ(all, (Seen{"0:100000:5", "0:100000:0"}));
    // Below 0 a looping timeline goes back to its last moment.
    EXPECT_EQ(i->Schedule().timeline_position, 5.0f);
}

TEST_F(TimeLines, ScriptMomentsAddedAtRunTimeRunAndClearedOnesDoNot) {
    FormWriter game;
    ASSERT_TRUE(Load(game));
    const int32_t t = int32_t(Real(F_TimelineAdd));
    Call(F_TimelineMomentAddScript, {double(t), 1, 1});
    std::vector<std::string> ran;
    // The behaviour holds references to locals of this test, which is why TearDown has to empty
    // the slot.
    ScriptBehaviour[1] = [&](CInstance* self) {
        ran.push_back(std::to_string(self->Schedule().timeline_index) + ":" + std::to_string(EventContext.type) + ":" +
                      std::to_string(EventContext.number));
    };
    CInstance* i = Runner(t);
    Pass();
    EXPECT_TRUE(ran.empty());
    Pass();
    EXPECT_EQ(ran, (Seen{"0:100000:1"}));

    Call(F_TimelineMomentClear, {double(t), 1});
    // Going back to 0 makes the two passes cross step 1 again, so a moment that was still there
    // would run a second time.
    i->EditSchedule().timeline_position = 0;
    Pass();
    Pass();
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(TimeLines, SpeedZeroCatchesUpWithAPositionMovedForward) {
    FormWriter game;
    game.timelines = {FormTimeline{"tl_jump", {{1, 1}, {2, 2}, {5, 3}}}};
    ASSERT_TRUE(Load(game));
    for (int code : {1, 2, 3}) Record(code);
    CInstance* i = Runner(0, 0.0f);
    EXPECT_EQ(Pass(), Seen{});
    i->EditSchedule().timeline_position = 3;
    // The jump from 0 to 3 crosses steps 1 and 2 but not 5, even though the speed adds nothing.
    // The following pass sees no further movement and runs nothing.
    EXPECT_EQ(Pass(), (Seen{"0:100000:1", "0:100000:2"}));
    EXPECT_EQ(Pass(), Seen{});
    EXPECT_EQ(i->Schedule().timeline_position, 3.0f);
}

TEST_F(TimeLines, MomentsThatChangeThePassAreFollowed) {
    FormWriter game;
    game.timelines = {FormTimeline{"tl_a", {{0, 1}, {1, 2}}}, FormTimeline{"tl_b", {{0, 3}, {1, 4}}}};
    ASSERT_TRUE(Load(game));
    Record(2);
    Record(4);
    // A moment that sets the position keeps it; one that deletes its own timeline ends the pass for it.
    Behaviour[1] = [](CInstance* self, CInstance*) { self->EditSchedule().timeline_position = 7; };
    Behaviour[3] = [](CInstance*, CInstance*) { TimeLine_Delete(1); };
    CInstance* a = Runner(0, 2.0f);
    CInstance* b = Runner(1, 2.0f);
    // Steps 0 and 1 both lie within one pass at speed 2. Timeline 0 still runs step 1 after its
    // first moment set the position, while timeline 1 is gone before its own step 1. Handlers 2
    // and 4 would record the same text, so the single record matters.
    EXPECT_EQ(Pass(), Seen{"0:100000:1"});
    // The 7 stays as set, without the speed added on top. The other runner still advances from 0
    // to 2 although its timeline was deleted during the pass.
    EXPECT_EQ(a->Schedule().timeline_position, 7.0f);
    EXPECT_EQ(b->Schedule().timeline_position, 2.0f);

    // Nothing runs while a room change is pending, but positions still move.
    a->EditSchedule().timeline_position = 0;
    PendingRoom = 3;
    EXPECT_EQ(Pass(), Seen{});
    EXPECT_EQ(a->Schedule().timeline_position, 2.0f);
    // PendingRoom is global, and while it is set no moments run, so it is put back before the test
    // ends.
    PendingRoom = kPendingNone;
}

}  // namespace
