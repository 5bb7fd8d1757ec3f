// tests/core/builtin_registry_test.cpp: registration, growth, name resolution and calls by id.
#include "core/builtin_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"

namespace {

// The test routines below record what they saw here. SetUp zeroes Calls alone; LastArgc and
// SeenName keep their values from one test to the next, so read them only after a call made in the
// same test.
int Calls = 0;
int LastArgc = -1;
std::string SeenName;

// Sums the arguments by reading `real` without looking at their kind, so pass numbers only. The
// name is copied during the call because CurrentBuiltin is null again once the outermost call
// returns.
void F_Count(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    ++Calls;
    LastArgc = argc;
    SeenName = CurrentBuiltin ? CurrentBuiltin->name : "";
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += args[i].real;
    RValue_SetReal(result, sum);
}

// Leaves the result alone, so whatever a test finds there afterwards was put there by
// Builtin_CallByIndex itself.
void F_Nothing(RValue*, CInstance*, CInstance*, int, RValue*) { ++Calls; }

int InnerId = -1;
std::string NameAfterInner;
// Needs InnerId set first. It reads CurrentBuiltin after the nested call, which shows whether that
// call put the outer record back.
void F_Outer(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue inner{};
    Builtin_CallByIndex(nullptr, nullptr, &inner, 0, InnerId, nullptr);
    NameAfterInner = CurrentBuiltin->name;
    RValue_SetReal(result, 1);
}

class BuiltinRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty registry makes the first name a test registers id 0, which the literal ids
        // below rely on.
        Builtin_FreeAll();
        Calls = 0;
        RunnerHeadless = true;
    }
    void TearDown() override {
        Builtin_FreeAll();
        Error_ResetState();
        // Resolution switches this off for one of its cases, so it is put back for the tests that
        // follow.
        CompiledCodeMode = true;
    }
};

TEST_F(BuiltinRegistry, IdsAreDenseAndSurviveGrowth) {
    for (int i = 0; i < 500; ++i) {
        // Registering returns the new count, one more than the id: "f0" returns 1 and resolves to
        // 0.
        EXPECT_EQ(Builtin_Register(("f" + std::to_string(i)).c_str(), F_Nothing, 1, 0), i + 1);
    }
    const BuiltinFunctionRecord* before = Builtin_Record(0);
    EXPECT_EQ(Builtin_Register("f500", F_Count, -1, 1), 501);
    int id = -1;
    ASSERT_TRUE(Builtin_ResolveName("f7", &id));
    EXPECT_EQ(id, 7);
    ASSERT_TRUE(Builtin_ResolveName("f500", &id));
    EXPECT_EQ(id, 500);
    (void)before;

    const char* name = nullptr;
    BuiltinRoutine routine = nullptr;
    int argc = 0, flag = 0;
    Builtin_GetInfo(500, &name, &routine, &argc, &flag);
    EXPECT_STREQ(name, "f500");
    EXPECT_EQ(routine, F_Count);
    EXPECT_EQ(argc, -1);
    EXPECT_EQ(flag, 1);
    name = "unchanged";
    // The ids run from 0 to 500, so 501 is the first one past the end and the outputs must stay as
    // they were.
    Builtin_GetInfo(501, &name, &routine, &argc, &flag);
    EXPECT_STREQ(name, "unchanged");
}

TEST_F(BuiltinRegistry, Resolution) {
    Builtin_Register("abs", F_Nothing, 1, 0);
    Builtin_Register("dup", F_Nothing, 1, 0);
    Builtin_Register("dup", F_Count, 1, 0);
    Builtin_Register("script_execute", F_Nothing, -1, 0);
    const std::string longName(64, 'x');  // one more byte than a 64-byte field holds
    Builtin_Register(longName.c_str(), F_Nothing, 0, 0);

    struct Case {
        const char* name;
        bool compiled;
        bool found;
        int id;
    };
    const Case cases[] = {
        {"abs", true, true, 0},           {"dup", true, true, 1},  // the first registration wins
        {"ABS", true, false, -1},         {"", true, false, -1},
        {nullptr, true, false, -1},       {"script_execute", true, true, 3},
        {"script_execute", false, true, kScriptExecuteId}, {longName.c_str(), true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        CompiledCodeMode = c.compiled;
        // A starting value that no case expects, so a failed lookup passes only if it writes -1
        // itself.
        int id = 12345;
        EXPECT_EQ(Builtin_ResolveName(c.name, &id), c.found);
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(BuiltinRegistry, CallByIdPassesBorrowedArgumentsAndResetsResult) {
    Builtin_Register("sum", F_Count, -1, 0);
    RValue a{}, b{};
    RValue_SetReal(&a, 2);
    RValue_SetReal(&b, 40);
    RValue* argv[] = {&a, &b};
    RValue result{};
    RValue_InitString(&result, "old");
    result.flags = 0;
    EXPECT_EQ(Builtin_CallByIndex(nullptr, nullptr, &result, 2, 0, argv), &result);
    EXPECT_EQ(result.Kind(), kKindNumber);
    EXPECT_EQ(result.real, 42);
    EXPECT_EQ(SeenName, "sum");
    EXPECT_EQ(CurrentBuiltin, nullptr);

    Builtin_Register("nothing", F_Nothing, 0, 0);
    // The routine writes nothing, so the old string can only have given way to undefined through
    // the call's own reset.
    RValue_InitString(&result, "old");
    Builtin_CallByIndex(nullptr, nullptr, &result, 0, 1, nullptr);
    EXPECT_EQ(result.Kind(), kKindUndefined);
}

TEST_F(BuiltinRegistry, AnyArgumentCountFromOutsideIsCopiedWhole) {
    Builtin_Register("sum", F_Count, -1, 0);
    for (int argc : {16, 17, 100000}) {
        SCOPED_TRACE(argc);
        std::vector<RValue> values(static_cast<size_t>(argc));
        std::vector<RValue*> argv;
        for (RValue& v : values) {
            // With every argument 1 the sum equals the count, so a lost argument would show as a
            // smaller result. `values` is never resized, which keeps the pointers in `argv` good.
            RValue_SetReal(&v, 1);
            argv.push_back(&v);
        }
        RValue result{};
        Builtin_CallByIndex(nullptr, nullptr, &result, argc, 0, argv.data());
        EXPECT_EQ(LastArgc, argc);
        EXPECT_EQ(result.real, argc);
    }
}

TEST_F(BuiltinRegistry, NestedCallsRestoreTheOuterName) {
    Builtin_Register("outer", F_Outer, 0, 0);
    // Register returns 2 here, so the id is 1; "outer" holds id 0.
    InnerId = Builtin_Register("inner", F_Count, 0, 0) - 1;
    RValue result{};
    Builtin_CallByIndex(nullptr, nullptr, &result, 0, 0, nullptr);
    EXPECT_EQ(NameAfterInner, "outer");
    EXPECT_EQ(SeenName, "inner");
}

TEST_F(BuiltinRegistry, UnknownIdReportsAndRunsNothing) {
    Builtin_Register("sum", F_Count, -1, 0);
    testing::internal::CaptureStdout();
    // Only id 0 exists: these are one below, one past the end and far past it. The result starts
    // as 7 to show that even a refused call resets it.
    for (int id : {-1, 1, 1000000}) {
        RValue result{};
        RValue_SetReal(&result, 7);
        Builtin_CallByIndex(nullptr, nullptr, &result, 0, id, nullptr);
        EXPECT_EQ(result.Kind(), kKindUndefined);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Calls, 0);
    EXPECT_TRUE(ErrorState.errorOccurred);
}

TEST_F(BuiltinRegistry, ReplaceRoutine) {
    Builtin_Register("ds_grid_get", F_Nothing, 3, 0);
    Builtin_ReplaceRoutine("ds_grid_get", F_Count);
    // An unknown name must neither add a record nor disturb the one replaced just before.
    Builtin_ReplaceRoutine("no_such_name", F_Nothing);
    EXPECT_EQ(Builtin_Record(0)->routine, F_Count);
}

}  // namespace
