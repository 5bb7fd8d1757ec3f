// tests/core/code_test.cpp: code objects: the code table's growth, binding to compiled entries and running.
#include "core/code.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/compiled_code.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/runner_settings.h"

namespace {

// Distinct non-null addresses with no object behind them: the tests only pass and compare them, so
// nothing that runs here may dereference self or other.
CInstance* const kSelf = reinterpret_cast<CInstance*>(0x1000);
CInstance* const kOther = reinterpret_cast<CInstance*>(0x2000);

// One run of a recorder below. The entry is the N of Event<N>, or -1 for Script, which stores null
// for self and other.
struct Call {
    int entry;
    CInstance* self;
    CInstance* other;
};
std::vector<Call> Calls;

// Each N makes a separate function with its own address, so the number left in Calls proves which
// table entry was run.
template <int N>
void Event(CInstance* self, CInstance* other) {
    Calls.push_back({N, self, other});
}

// Records -1, a value none of the bound events uses, so a script that ran by mistake would show up
// in Calls.
RValue* Script(CInstance*, CInstance*, RValue* result, int, RValue**) {
    Calls.push_back({-1, nullptr, nullptr});
    return result;
}

// 90 entries like the game's: entry 0 a script, the others events; 1 and 2 record which ran.
class Code : public ::testing::Test {
protected:
    // Also called between the cases of TableWithoutCodeUnits, so it has to restore every setting a
    // case changes. The entries are complete before their address goes into the descriptor; a
    // later resize of the vector could leave entryTable dangling.
    void SetUp() override {
        entries.assign(90, CompiledEntry{"quill_Object_obj_test_Step_0", Event<0>, nullptr});
        entries[0] = {"quill_Script_scr_test", nullptr, Script};
        entries[1] = {"quill_Object_obj_a_Create_0", Event<1>, nullptr};
        entries[2] = {"quill_Room_rm_a_Create", Event<2>, nullptr};
        descriptor = {};
        descriptor.entryCount = int32_t(entries.size());
        descriptor.entryTable = entries.data();
        ActiveCompiledCode = &descriptor;
        CompiledCodeMode = true;
        CodeChunk = {false, 0};
        CodeExecutionOn = true;
        RunnerHeadless = true;
        Calls.clear();
        Error_ResetState();
    }
    // The objects go before the storage, because deleting one also clears its slot in the table,
    // as the list test checks. Zeroing CodeTable afterwards makes the next Code_Add size a table
    // afresh. The globals that point into this fixture must not outlive it.
    void TearDown() override {
        for (int32_t i = 0; i < CodeTable.count; ++i) delete CodeTable.storage[i];
        MemoryManager_Free(CodeTable.storage);
        CodeTable = {};
        ActiveCompiledCode = nullptr;
        CompiledCodeMode = true;
        CodeExecutionOn = true;
        Error_ResetState();
    }

    std::vector<CompiledEntry> entries;
    CompiledCodeDescriptor descriptor;
};

// The first add takes its capacity from the 90 compiled entries. The 91st add finds the table full
// and grows it by half: 90 * 3 / 2 = 135.
TEST_F(Code, TableGrowsFromTheGameCodeCount) {
    EXPECT_EQ(Code_Add(-1, 0), 0);  // a null slot still takes a position
    EXPECT_EQ(CodeTable.capacity, 90);
    EXPECT_EQ(Code_GetByIndex(0), nullptr);
    // The null slot already holds position 0, so index and position stay equal here, and index 89
    // fills the last free slot without growth.
    for (int i = 1; i < 90; ++i) ASSERT_EQ(Code_Add(i, 0), i);
    EXPECT_EQ(CodeTable.capacity, 90);
    // Index 5 is in the table already; adding it again makes a second object at the next position,
    // not a look-up of the first.
    EXPECT_EQ(Code_Add(5, 1), 90);
    EXPECT_EQ(CodeTable.capacity, 135);
    EXPECT_EQ(CodeTable.count, 91);

    // Positions handed out earlier still find their objects after the growth.
    ASSERT_NE(Code_GetByIndex(1), nullptr);
    EXPECT_EQ(Code_GetByIndex(1)->codeIndex, 1);
    EXPECT_STREQ(Code_GetByIndex(2)->name, "quill_Room_rm_a_Create");
    EXPECT_EQ(Code_GetByIndex(90)->kind, kCodeKindFlagged);
    EXPECT_EQ(Code_GetByIndex(1)->kind, kCodeKindPlain);
    // Position 91 lies inside the storage of 135 but just past the 91 used slots, so a check
    // against the capacity alone would not be enough to reject it.
    for (int32_t position : {-1, 91, 135}) EXPECT_EQ(Code_GetByIndex(position), nullptr) << position;
}

TEST_F(Code, TableWithoutCodeUnits) {
    // Code_Add answers 0 both for the first position and when there is no table. The second add
    // and the look-up of position 0 tell the two apart.
    struct Case {
        const char* what;
        bool compiled;
        int32_t entries;
        CodeChunkInfo chunk;
        int32_t secondPosition;
        bool holdsCode;
    };
    const Case cases[] = {
        {"a compiled game without entries makes no table", true, 0, {false, 0}, 0, false},
        {"bytecode mode without a CODE chunk makes no table", false, 90, {false, 0}, 0, false},
        {"bytecode mode sizes the table by the CODE chunk", false, 90, {true, 4}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompiledCodeMode = c.compiled;
        descriptor.entryCount = c.entries;
        CodeChunk = c.chunk;
        EXPECT_EQ(Code_Add(0, 0), 0);
        EXPECT_EQ(Code_Add(1, 0), c.secondPosition);
        // Holds for all three rows: the chunk count is 0 where no table is made and 4 where the
        // chunk sizes it.
        EXPECT_EQ(CodeTable.capacity, c.chunk.count);
        EXPECT_EQ(Code_GetByIndex(0) != nullptr, c.holdsCode);
        // The capacity is chosen when the table is first made, so each case has to start without
        // one. The closing SetUp leaves a valid state for the TearDown that the test framework
        // runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(Code, RunsTheBoundEntryWithSelfAndOther) {
    CCode* create = Code_GetByIndex(Code_Add(1, 0));
    CCode* room = Code_GetByIndex(Code_Add(2, 0));
    // Raised by hand so that finding it false afterwards proves that Code_Execute lowered it.
    ErrorState.codeError = true;
    EXPECT_TRUE(Code_Execute(kSelf, kOther, create, nullptr, 0));
    EXPECT_FALSE(ErrorState.codeError);  // cleared before any code runs
    // Self and other are swapped against the first call, so a mix-up of the two arguments cannot
    // pass in both.
    EXPECT_TRUE(Code_ExecuteChecked(kOther, kSelf, room, nullptr, 0));
    RValue result;
    RValue_SetReal(&result, 7);
    EXPECT_TRUE(Code_ExecuteScript(kSelf, kSelf, create, &result, 1));
    EXPECT_EQ(result.real, 7);  // events leave the result alone
    ASSERT_EQ(Calls.size(), 3u);
    EXPECT_EQ(Calls[0].entry, 1);
    EXPECT_EQ(Calls[0].self, kSelf);
    EXPECT_EQ(Calls[0].other, kOther);
    EXPECT_EQ(Calls[1].entry, 2);
    EXPECT_EQ(Calls[1].self, kOther);
    EXPECT_EQ(Calls[2].entry, 1);
}

TEST_F(Code, NothingRunsWhileExecutionIsOff) {
    CCode* code = Code_GetByIndex(Code_Add(1, 0));
    CodeExecutionOn = false;
    ErrorState.codeError = true;
    EXPECT_TRUE(Code_Execute(kSelf, kOther, code, nullptr, 0));
    EXPECT_TRUE(Calls.empty());
    EXPECT_TRUE(ErrorState.codeError);  // not even the flag is touched
}

// Three ways to have nothing to run: an entry without an event routine, a kind of 0 and a null
// code pointer. Each still reports success and leaves the result at 3.
TEST_F(Code, CodeThatRunsAsNothing) {
    CCode* script = Code_GetByIndex(Code_Add(0, 0));  // a script entry has no event routine
    CCode* zero = Code_GetByIndex(Code_Add(1, 0));
    zero->kind = 0;
    RValue result;
    RValue_SetReal(&result, 3);
    for (CCode* code : {script, zero, static_cast<CCode*>(nullptr)}) {
        EXPECT_TRUE(Code_Execute(kSelf, kOther, code, &result, 0));
    }
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(result.Kind(), kKindNumber);
    EXPECT_EQ(result.real, 3);
}

TEST_F(Code, ConstantCodeSharesItsStringWithTheResult) {
    CCode* code = Code_GetByIndex(Code_Add(1, 0));
    // The object is still bound to Event<1>. Calls staying empty below shows that the kind decides
    // first and the entry is not run.
    code->kind = kCodeKindConstant;
    RValue_InitString(&code->constant, "kept");
    code->constant.flags = 0;
    RValue result;
    RValue_InitString(&result, "old");  // released by the copy
    result.flags = 0;
    EXPECT_TRUE(Code_Execute(kSelf, kOther, code, &result, 0));
    EXPECT_EQ(result.Kind(), kKindString);
    EXPECT_EQ(result.str, code->constant.str);
    // One reference belongs to the code object and one to the result. Freeing the result must drop
    // just its own, or the next run would hand out a dead string.
    EXPECT_EQ(code->constant.str->refCount, 2);
    EXPECT_TRUE(Calls.empty());
    RValue_Free(&result);
    EXPECT_EQ(code->constant.str->refCount, 1);
}

TEST_F(Code, ListHoldsCodeWithAnIndexNewestFirst) {
    // The fixture does not reset this list, so the test compares with the count it found instead
    // of with zero.
    const int32_t before = CodeObjects.count;
    CCode* first = Code_GetByIndex(Code_Add(3, 0));
    CCode* second = Code_GetByIndex(Code_Add(4, 0));
    // Made without Code_Add, so it is in no table slot and TearDown would not find it; the test
    // deletes it itself. The later count also shows that its deletion took nothing off the list.
    auto* loose = new CCode(-5, 0);  // code without an index stays off the list
    EXPECT_EQ(CodeObjects.count, before + 2);
    EXPECT_EQ(CodeObjects.head, second);
    EXPECT_EQ(second->next, first);
    delete loose;

    // The two were added one after the other, so the deleted object's slot is the one after this
    // position.
    const int32_t position = first->tablePosition;
    delete second;
    EXPECT_EQ(CodeObjects.count, before + 1);
    EXPECT_EQ(CodeObjects.head, first);
    // The table forgets a deleted object instead of keeping a stale pointer.
    EXPECT_EQ(Code_GetByIndex(position + 1), nullptr);
    EXPECT_EQ(Code_GetByIndex(position), first);
}

// An index without a compiled entry must not be read outside the table: the object gets no
// entry, runs as nothing, and the debug console says why.
TEST_F(Code, IndexPastTheCompiledTableRunsAsNothingAndIsLogged) {
    const std::string path = testing::TempDir() + "code_test_debug.log";
    std::remove(path.c_str());
    Console_SetLogFile(TConsole::kDebugLog, path.c_str());
    // 90 is the first index past the table. Unlike -1, which stores a null slot, -5 still makes an
    // object, so code that walks the table meets it as an ordinary entry.
    for (int32_t index : {90, 1000000, -5}) {
        SCOPED_TRACE(index);
        CCode* code = Code_GetByIndex(Code_Add(index, 0));
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->compiledEntry, nullptr);
        EXPECT_EQ(code->name, nullptr);
        EXPECT_STREQ(code->source, "");
        EXPECT_TRUE(Code_Execute(kSelf, kOther, code, nullptr, 0));
    }
    // The code table was already made by the adds above, so this add still gets a position
    // although the entry count now reads as 0.
    ActiveCompiledCode = nullptr;  // no compiled game at all: the same
    CCode* orphan = Code_GetByIndex(Code_Add(1, 0));
    EXPECT_EQ(orphan->compiledEntry, nullptr);
    EXPECT_TRUE(Code_Execute(kSelf, kOther, orphan, nullptr, 0));
    EXPECT_TRUE(Calls.empty());
    // Detaches the file before it is read back and removed, so that later tests do not log into
    // it.
    Console_SetLogFile(TConsole::kDebugLog, nullptr);

    std::ifstream log(path);
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Code index 90 has no compiled entry (90 entries): it runs as nothing\n"),
              std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("Code index 1000000 has no compiled entry"), std::string::npos);
    EXPECT_NE(text.str().find("Code index 1 has no compiled entry (0 entries)"), std::string::npos);
    std::remove(path.c_str());
}

}  // namespace
