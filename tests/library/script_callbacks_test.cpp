// tests/library/script_callbacks_test.cpp: the per-frame drain of the script-callback queue and its lock.
#include "library/script_callbacks.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/compiled_code.h"
#include "core/error_report.h"
#include "core/mutex.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "library/ds/ds_queue.h"
#include "library/ds/ds_tables.h"
#include "runner/thread.h"
#include "tools/packer/formwriter.h"

namespace {

// Runs on a second thread and blocks for as long as another thread holds the lock. The guard
// releases it on return, and the 1 becomes the thread's exit code.
int32_t TakeAndLeave(CThread*) {
    MutexGuard guard(ScriptCallbacks_Lock());
    return 1;
}

// Every call the scripts saw: "script: self other arguments...".
std::vector<std::string> Calls;

std::string Text(const RValue* v) {
    if (v->Kind() == kKindNumber) return std::to_string(int(v->real));
    if (v->Kind() == kKindString) return v->str ? v->str->text : "";
    return "?";
}

// The template gives each script a plain function of its own, as the entry table needs. "self" and
// "other" are added only for non-null pointers, so a bare "a:" shows that both were null and no
// argument came.
template <char Name>
RValue* Record(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
    std::string call = std::string(1, Name) + ":" + (self ? " self" : "") + (other ? " other" : "");
    for (int i = 0; i < argc; ++i) call += " " + Text(args[i]);
    Calls.push_back(call);
    return result;
}

// Fails the way a run-time error does: the flag set and the text pending.
RValue* Fail(CInstance*, CInstance*, RValue* result, int, RValue**) {
    Calls.push_back("f");
    Code_SetPendingErrorText("callback went wrong");
    ErrorState.codeError = true;
    return result;
}

// The scripts in SetUp are listed in the same order, and the tests queue them by position: 0 for
// scr_a, 1 for scr_b and 2 for scr_fail. Reordering one list means changing the other and the
// pushed numbers.
const CompiledEntry kEntries[] = {
    {"quill_Script_scr_a", nullptr, Record<'a'>},
    {"quill_Script_scr_b", nullptr, Record<'b'>},
    {"quill_Script_scr_fail", nullptr, Fail},
};

class ScriptCallbacks : public ::testing::Test {
protected:
    // The compiled entries and the mode are set before the script chunk is read and prepared. The
    // form data lives in a member, so the pointers given to Script_ReadChunk stay valid for the
    // whole test. The queue is reached both by its id, as the drain does, and by the fixture's
    // pointer.
    void SetUp() override {
        descriptor.entryCount = int32_t(std::size(kEntries));
        descriptor.entryTable = kEntries;
        ActiveCompiledCode = &descriptor;
        CompiledCodeMode = true;
        CodeChunk = {false, 0};
        RunnerHeadless = true;
        Error_ResetState();
        Calls.clear();
        FormWriter writer;
        writer.scripts = {FormScript{"scr_a", 0}, FormScript{"scr_b", 1}, FormScript{"scr_fail", 2}};
        FormLayout layout;
        bytes = writer.Build(&layout);
        const FormChunkSpan scpt = *FormLayout_Find(layout, "SCPT");
        ASSERT_TRUE(Script_ReadChunk(bytes.data() + scpt.dataOffset, scpt.size, bytes.data()));
        ASSERT_TRUE(Script_Prepare());
        ScriptCallbackQueue = DsQueues.Alloc();
        DsQueues.slots[size_t(ScriptCallbackQueue)] = queue = new CDS_Queue();
    }
    void TearDown() override {
        // The id is dropped before the tables are freed, so it does not name a slot that is gone.
        // ActiveCompiledCode points at a member of the fixture and must be cleared before the
        // fixture is destroyed.
        ScriptCallbackQueue = -1;
        Ds_FreeAll();
        Script_Shutdown();
        ActiveCompiledCode = nullptr;
        Error_ResetState();
    }
    void Push(double real) {
        RValue v;
        RValue_SetReal(&v, real);
        queue->Enqueue(&v);
    }
    void PushText(const char* text) {
        RValue v;
        RValue_InitString(&v, text);
        v.flags = 0;
        queue->Enqueue(&v);
        // The queue holds the text on its own after Enqueue, so this releases just the local
        // value; "seven" is still readable when the drain runs.
        RValue_FreeIfNeeded(&v);
    }

    CompiledCodeDescriptor descriptor{};
    std::vector<uint8_t> bytes;
    CDS_Queue* queue = nullptr;
};

// A queued call is a script index, an argument count and then the arguments. An entry that cannot
// be an index is dropped alone, and reading resumes at the next value. Index and count are
// truncated, so 0.9 and 1.7 mean scr_a with one argument.
TEST_F(ScriptCallbacks, EveryQueuedCallRunsInOrderWithItsArgumentsAndNoSelfOrOther) {
    Push(1), Push(2), Push(7), PushText("seven");  // scr_b (7, "seven")
    PushText("stray");                           // not a real: dropped
    Push(-1);                                  // negative: dropped
    Push(0), Push(0);                          // scr_a ()
    Push(0.9), Push(1.7), Push(3);             // truncated: scr_a (3)
    RunQueuedScriptCallbacks();
    EXPECT_EQ(Calls, (std::vector<std::string>{"b: 7 seven", "a:", "a: 3"}));
    EXPECT_EQ(queue->Size(), 0);
    EXPECT_FALSE(ErrorState.errorOccurred);
}

// The count 1e9 is cut to the two values present. An unknown script still uses up its count and
// arguments; otherwise the 1 and 5 behind 99 would be read as a new call. An index at the very end
// counts as a call without arguments. Calls is not cleared between the drains, so the second list
// repeats the first entry.
TEST_F(ScriptCallbacks, ACountPastTheQueuedValuesTakesOnlyWhatIsThere) {
    Push(0), Push(1e9), Push(4), Push(5);
    RunQueuedScriptCallbacks();
    EXPECT_EQ(Calls, (std::vector<std::string>{"a: 4 5"}));
    Push(99), Push(1), Push(5);  // no such script: its entry goes, nothing runs
    Push(1);                     // a script index with nothing behind it
    RunQueuedScriptCallbacks();
    EXPECT_EQ(queue->Size(), 0);
    EXPECT_EQ(Calls, (std::vector<std::string>{"a: 4 5", "b:"}));
}

TEST_F(ScriptCallbacks, AnErrorACallLeavesIsReportedAndTheNextCallsStillRun) {
    Push(2), Push(0), Push(0), Push(0);
    RunQueuedScriptCallbacks();
    EXPECT_EQ(Calls, (std::vector<std::string>{"f", "a:"}));
    EXPECT_TRUE(ErrorState.errorOccurred);
    ASSERT_NE(ErrorState.lastError, nullptr);
    EXPECT_NE(std::string(ErrorState.lastError->text).find("callback went wrong"), std::string::npos);
    // The drain has to clear this flag after reporting, so that an error from one callback does
    // not carry over into the next.
    EXPECT_FALSE(ErrorState.codeError);
}

TEST_F(ScriptCallbacks, WithoutAQueueTheDrainRunsNothingAndReleasesItsLock) {
    Push(0), Push(0);
    // The two values stay in the queue, but no id leads to it any more. Draining twice covers
    // repeated frames without a queue.
    ScriptCallbackQueue = -1;
    RunQueuedScriptCallbacks();
    RunQueuedScriptCallbacks();
    EXPECT_TRUE(Calls.empty());
    // Another thread can take the lock (a leaked entry would hang here until the test times out).
    CThread other;
    ASSERT_TRUE(other.Start(TakeAndLeave, nullptr, kThreadPriorityNormal));
    // The exit code is read only after the thread has ended, and the thread object must not go out
    // of scope while it still runs.
    other.Wait();
    EXPECT_EQ(other.ExitCode(), 1);
}

}  // namespace
