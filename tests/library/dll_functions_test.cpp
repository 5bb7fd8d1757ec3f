// tests/library/dll_functions_test.cpp: native functions through "external_define" and "external_call": every argument shape, the refusals, freeing and the callbacks.
#include "library/dll_functions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/rvalue.h"
#include "host/dll/dll.h"
#include "library/async_requests.h"
#include "library/dll_builtins.h"
#include "library/ds/ds_map.h"
#include "tests/library/temp_root.h"

namespace {

// The type codes passed to the define built-ins for arguments and results.
constexpr int kReal = 0, kText = 1;

// Script values for a call's arguments, released at the end.
struct Args {
    std::vector<RValue> values;
    // Integers and doubles both become reals. Each value is pushed as it stands and the local is
    // not released, so the vector element is the one the destructor frees.
    Args(std::initializer_list<std::variant<double, int, const char*>> items) {
        for (const auto& item : items) {
            RValue v;
            if (const double* d = std::get_if<double>(&item)) {
                RValue_SetReal(&v, *d);
            } else if (const int* n = std::get_if<int>(&item)) {
                RValue_SetReal(&v, *n);
            } else {
                RValue_InitString(&v, std::get<const char*>(item));
            }
            values.push_back(v);
        }
    }
    // The source is emptied explicitly so that its destructor releases nothing. Copying is deleted
    // because two holders would free the same strings.
    Args(Args&& other) noexcept : values(std::move(other.values)) { other.values.clear(); }
    Args(const Args&) = delete;
    ~Args() {
        for (RValue& v : values) RValue_FreeIfNeeded(&v);
    }
    int Count() const { return int(values.size()); }
    RValue* Data() { return values.data(); }
};

using Builtin = void (*)(RValue*, CInstance*, CInstance*, int, RValue*);

// The result of one built-in call as text ("s:..." for a string, the number otherwise).
std::string Call(Builtin routine, Args args) {
    RValue result;
    RValue_SetReal(&result, 0.0);
    routine(&result, nullptr, nullptr, args.Count(), args.Data());
    std::string text;
    if (result.Kind() == kKindString) {
        const char* s = RValue_StringText(&result);
        text = s ? std::string("s:") + s : "s:<none>";
    } else {
        char number[64];
        // Seventeen digits identify a double exactly, while %g drops trailing zeros, so 5.0 reads
        // "5" and 3.75 stays "3.75".
        std::snprintf(number, sizeof number, "%.17g", result.real);
        text = number;
    }
    RValue_FreeIfNeeded(&result);
    return text;
}

double Define(Args args) { return std::stod(Call(F_ExternalDefine, std::move(args))); }

class DllFunctions : public TempRoot {
protected:
    // Each test starts with an empty function table, calls enabled and a fresh copy of the sample
    // library in the program folder. The library is freed before the table on the way out, and the
    // temporary folders go last.
    void SetUp() override {
        TempRoot::SetUp();
        DLL_FreeTable();
        Extension_CallsDisabled = false;
        std::filesystem::copy_file(NATIVE_SAMPLE_PATH, Bundle + "sample.so");
    }
    void TearDown() override {
        DLL_Free("sample.so");
        DLL_FreeTable();
        Extension_CallsDisabled = false;
        AsyncRequests_Clear();
        TempRoot::TearDown();
    }
};

TEST_F(DllFunctions, EveryArgumentShapeTravelsAndComesBack) {
    struct Case {
        const char* name;
        std::vector<int> types;
        int resultType;
        Args arguments;
        std::string expected;
    };
    // The sums weight arguments by position, so a swapped or lost one changes the result. In the
    // eight-argument row the last value, 8, lands in the ten-millions digit. With sixteen, fifteen
    // ones and a final 2 give 1 + 2 + ... + 16 = 136, plus another 16 = 152.
    Case cases[] = {
        {"sample_pi", {}, kReal, {}, "3.25"},
        {"sample_add", {kReal, kReal}, kReal, {1.5, 2.25}, "3.75"},
        {"sample_length", {kText}, kReal, {"four"}, "4"},
        {"sample_greet", {kText}, kText, {"cook"}, "s:hello, cook"},
        {"sample_mix", {kText, kReal, kText, kReal}, kText, {"a", 1.5, "b", 2.0}, "s:a1.5b2"},
        // A number given for a text argument passes no text; a text for a real is read as a number.
        {"sample_mix", {kText, kReal, kText, kReal}, kText, {7.0, "3", "c", 4.0}, "s:<null>3c4"},
        {"sample_sum8", std::vector<int>(8, kReal), kReal, {1, 2, 3, 4, 5, 6, 7, 8}, "87654321"},
        {"sample_sum16", std::vector<int>(16, kReal), kReal, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, "152"},
        {"sample_null_text", {}, kText, {}, "s:<none>"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After the library and function names come a 0, the result type and the argument count,
        // followed by one type for each argument.
        Args define{"sample.so", c.name, 0.0, double(c.resultType), double(c.types.size())};
        for (int type : c.types) {
            RValue v;
            RValue_SetReal(&v, type);
            define.values.push_back(v);
        }
        const double index = Define(std::move(define));
        ASSERT_GE(index, 0);
        Args call{index};
        for (RValue& v : c.arguments.values) {
            RValue copy;
            // Pushing the case's own value would leave two holders releasing it, so the call gets
            // one made through CopyFrom.
            copy.CopyFrom(v);
            call.values.push_back(copy);
        }
        EXPECT_EQ(Call(F_ExternalCall, std::move(call)), c.expected);
    }
}

TEST_F(DllFunctions, FixedCountFormsDefineAndCall) {
    const double add = std::stod(Call(F_ExternalDefine2, {"sample.so", "sample_add", kReal, kReal, kReal}));
    EXPECT_EQ(Call(F_ExternalCall2, {add, 2.0, 3.0}), "5");
    const double greet = std::stod(Call(F_ExternalDefine1, {"sample.so", "sample_greet", kText, kText}));
    EXPECT_EQ(Call(F_ExternalCall1, {greet, "pan"}), "s:hello, pan");
    // The eight-argument form takes only a result type, as its arguments are reals. Below, 1 in
    // the first place and 3 in the eighth give 1 + 3 * 10000000 = 30000001.
    const double sum = std::stod(Call(F_ExternalDefine8, {"sample.so", "sample_sum8", kReal}));
    EXPECT_EQ(Call(F_ExternalCall8, {sum, 1, 0, 0, 0, 0, 0, 0, 3}), "30000001");
    // Both functions share the library loaded for the first.
    EXPECT_EQ(add + 1, greet);
}

TEST_F(DllFunctions, RefusedDefinitionsReportAndReturnMinusOne) {
    struct Case {
        const char* what;
        Args args;
        const char* report;
    };
    // The mismatch row announces two arguments but lists one type. In the row with five arguments
    // the last type is 2, which is refused just like a text type, since above four arguments only
    // reals are accepted.
    Case cases[] = {
        {"too few", {"sample.so", "sample_add", 0.0, 0.0}, "Wrong number of arguments to external_define()"},
        {"count mismatch", {"sample.so", "sample_add", 0.0, 0.0, 2.0, 0.0}, "Wrong number of arguments to external_define()"},
        {"five with a type 2", {"sample.so", "sample_sum8", 0.0, 0.0, 5.0, 0.0, 0.0, 0.0, 0.0, 2.0},
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {"no such export", {"sample.so", "sample_missing", 0.0, 0.0, 0.0}, "Error defining an external function."},
        {"no such library", {"other.so", "sample_pi", 0.0, 0.0, 0.0}, "Error defining an external function."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Call(F_ExternalDefine, std::move(c.args)), "-1");
        EXPECT_EQ(TakeFatal(), c.report);
    }
    Args seventeen{"sample.so", "sample_sum16", 0.0, 0.0, 17.0};
    // Seventeen types are supplied to match the announced count, so the limit of 16 is what
    // refuses the definition and not the count check.
    for (int i = 0; i < 17; ++i) seventeen.values.push_back(RValue{{0.0}, 0, kKindNumber});
    EXPECT_EQ(Call(F_ExternalDefine, std::move(seventeen)), "-1");
    EXPECT_EQ(TakeFatal(), "DLL functions can have at most 16 arguments");
    // A refusal leaves no entry in the table, even when the library exists and only the export is
    // missing.
    EXPECT_EQ(DLL_Count(), 0);
}

// A valid call would return 3, so 0 shows that the function did not run. Only a negative index
// answers -1; a wrong count, an unknown index and disabled calls give 0. The disabling flag comes
// last because it blocks calls that are otherwise right.
TEST_F(DllFunctions, BadCallsYieldZeroAndANegativeIndexMinusOne) {
    const double add = Define({"sample.so", "sample_add", 0.0, 0.0, 2.0, 0.0, 0.0});
    EXPECT_EQ(Call(F_ExternalCall, {-1.0, 1.0, 2.0}), "-1");
    EXPECT_EQ(Call(F_ExternalCall, {add, 1.0, 2.0, 3.0}), "0");  // one argument too many
    EXPECT_EQ(Call(F_ExternalCall, {add + 7, 1.0, 2.0}), "0");   // no such index
    Extension_CallsDisabled = true;                                           // "-ext"
    EXPECT_EQ(Call(F_ExternalCall, {add, 1.0, 2.0}), "0");
}

// Both functions come from the same library, so one free stops both, and their old indices then
// yield 0. Defining the function again loads the library anew and returns a usable index.
TEST_F(DllFunctions, FreeingTheLibraryStopsItsFunctionsUntilDefinedAgain) {
    const double add = Define({"sample.so", "sample_add", 0.0, 0.0, 2.0, 0.0, 0.0});
    const double pi = Define({"sample.so", "sample_pi", 0.0, 0.0, 0.0});
    Call(F_ExternalFree, {"sample.so"});
    EXPECT_EQ(Call(F_ExternalCall, {add, 1.0, 2.0}), "0");
    EXPECT_EQ(Call(F_ExternalCall, {pi}), "0");
    const double again = Define({"sample.so", "sample_add", 0.0, 0.0, 2.0, 0.0, 0.0});
    EXPECT_EQ(Call(F_ExternalCall, {again, 1.0, 2.0}), "3");
    // The resolved path frees it too.
    Call(F_ExternalFree, {(Bundle + "sample.so").c_str()});
    EXPECT_EQ(Call(F_ExternalCall, {again, 1.0, 2.0}), "0");
}

TEST_F(DllFunctions, LibrariesLoadFromTheProgramFolderOnly) {
    // The copies really exist and one is even on the picked-file list, so each refusal below is
    // due to the place and not to a missing file. The last name tries to leave the program folder
    // through "..".
    std::filesystem::copy_file(NATIVE_SAMPLE_PATH, Save() + "saved.so");
    std::filesystem::copy_file(NATIVE_SAMPLE_PATH, At("elsewhere.so"));
    PathList_Add(&PickedFileList, At("elsewhere.so").c_str(), false);
    for (const std::string& name : {std::string("saved.so"), Save() + "saved.so", At("elsewhere.so"),
                                    std::string("../bundle/../data/game/saved.so")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DLL_ResolvePath(name.c_str()), "");
        EXPECT_EQ(Define({name.c_str(), "sample_pi", 0.0, 0.0, 0.0}), -1);
        // Takes the report of the failed definition; its wording is checked in the test of refused
        // definitions.
        TakeFatal();
    }
    EXPECT_EQ(DLL_ResolvePath("sample.so"), Bundle + "sample.so");
    EXPECT_EQ(DLL_ResolvePath((Bundle + "sample.so").c_str()), Bundle + "sample.so");
}

TEST_F(DllFunctions, ALibraryThatRegistersCallbacksPostsMapsAsEvents) {
    // The test defines this export and does not call it; defining alone is enough for the posting
    // below to work.
    ASSERT_GE(Define({"sample.so", "RegisterCallbacks", 0.0, 0.0, 4.0, 0.0, 0.0, 0.0, 0.0}), 0);
    const double post = Define({"sample.so", "sample_post", 0.0, 0.0, 2.0, 0.0, 0.0});
    const double map = std::stod(Call(F_ExternalCall, {post, 7.0, 70.0}));
    ASSERT_GE(map, 0);

    // The lambda captures nothing, so what it sees has to go into statics. They outlive the test
    // body, hence the clear before use.
    static std::map<std::string, std::string> Seen;
    static int SeenEvent;
    Seen.clear();
    AsyncRequests_Perform([](int32_t eventNumber, int32_t id) {
        SeenEvent = eventNumber;
        CDS_Map* m = DsMap_Get(id);
        // Walks the map by asking for the entry after the current key. A missing map gives no
        // entries, and numbers are stored as whole-number text so they can be compared with the
        // strings.
        for (DsMapEntry* e = m ? m->FindFirst() : nullptr; e; e = m->FindNext(&e->key)) {
            const char* text = RValue_StringText(&e->value);
            Seen[RValue_StringText(&e->key)] = e->value.Kind() == kKindString ? text : std::to_string(int(e->value.real));
        }
    });
    EXPECT_EQ(SeenEvent, 70);
    // The posted 7 comes back as the id and doubled as "extra", while 70 arrives as the event
    // number.
    EXPECT_EQ(Seen, (std::map<std::string, std::string>{{"id", "7"}, {"kind", "sample"}, {"extra", "14"}, {"note", "added"}}));
}

TEST_F(DllFunctions, TheNullBackEndLoadsNothingAndRecordsTheAsk) {
    // This back end refuses every load but notes the path it was asked for. The definition
    // therefore fails with -1, and the record shows that the bare name had already been resolved
    // to the program folder.
    ASSERT_TRUE(HostDll_Open("null", nullptr));
    EXPECT_EQ(Define({"sample.so", "sample_pi", 0.0, 0.0, 0.0}), -1);
    TakeFatal();
    int count = 0;
    const std::string* asked = HostDll_NullRequests(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(asked[0], Bundle + "sample.so");
    // Opening with no name brings back the default back end, which the teardown and later tests
    // need.
    ASSERT_TRUE(HostDll_Open(nullptr, nullptr));
}

}  // namespace
