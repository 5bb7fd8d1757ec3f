// tests/runner/dialogs_test.cpp: the dialog built-ins where no dialog can be shown (headless): what
// each answers at once, and the "async_load" maps their requests deliver, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "host/dialogs/dialogs.h"
#include "library/async_requests.h"
#include "library/ds_map.h"
#include "runner/dialogs.h"
#include "runner/interaction_builtins.h"
#include "tests/core/builtin_call.h"
#include "tests/runner/map_entry.h"

namespace {

using builtin_test::Call;
using builtin_test::CallPrepared;
using builtin_test::Real;
using builtin_test::Text;

// Each delivered event as "event: key=value ..." over the keys asked for.
std::vector<std::string> Delivered;
std::vector<const char*> Keys;

void Record(int32_t eventNumber, int32_t map) {
    std::string line = std::to_string(eventNumber) + ":";
    for (const char* key : Keys) line += std::string(" ") + key + "=" + MapEntry(map, key);
    Delivered.push_back(line);
}

class HeadlessDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        HostDialogs_Select("null");
        Builtin_FreeAll();
        RegisterInteractionFunctions();
        Delivered.clear();
    }
    void TearDown() override {
        AsyncRequests_Clear();
        Builtin_FreeAll();
    }
    // The result's text; "<none>" for a string value with no text, "unset:N" for an untouched number.
    static std::string Answer(const char* name, std::vector<RValue> args) {
        RValue r = CallPrepared(name, 7, args);
        for (RValue& a : args) RValue_FreeIfNeeded(&a);
        std::string out;
        if (r.Kind() == kKindString) out = RValue_StringText(&r) ? RValue_StringText(&r) : "<none>";
        else out = (r.real == 7 ? "unset:" : "") + std::to_string(int(r.real));
        RValue_FreeIfNeeded(&r);
        return out;
    }
};

TEST_F(HeadlessDialogs, ModalDialogsCountAsCancelledOrNo) {
    const struct {
        const char* builtin;
        const char* answer;
    } kCases[] = {
        {"get_string", "<none>"},
        {"get_integer", "unset:7"},
        {"show_question", "0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.builtin);
        EXPECT_EQ(Answer(c.builtin, {Text("Prompt"), Text("12")}), c.answer);
    }
    EXPECT_EQ(Answer("get_open_filename", {Text("Text|*.txt"), Text("a.txt")}), "<none>");
    EXPECT_EQ(Answer("get_save_filename_ext", {Text("Text|*.txt"), Text("a"), Text("/tmp"), Text("Save")}), "<none>");
}

// The request id a built-in returns; the arguments are freed.
int Id(const char* name, std::vector<RValue> args) {
    const int id = int(builtin_test::CallReal(name, args));
    for (RValue& a : args) RValue_FreeIfNeeded(&a);
    return id;
}

TEST_F(HeadlessDialogs, AsynchronousRequestsAnswerInOrderWithTheirMaps) {
    const int first = Id("get_string_async", {Text("Name?"), Text("Ann")});
    const int second = Id("show_question_async", {Text("Sure?")});
    const int third = Id("show_message_async", {Text("Hello")});
    const int fourth = Id("get_login_async", {Text("user"), Text("secret")});
    EXPECT_EQ(second, first + 1);
    Keys = {"id", "result", "value", "status", "username", "password"};
    // One request answers per pass: each waits until the one before it has been delivered.
    for (int frame = 0; frame < 8; ++frame) {
        AsyncRequests_Perform(Record);
        DialogQueue_ShowPending();
    }
    ASSERT_EQ(Delivered.size(), 4u);
    EXPECT_EQ(Delivered[0], "63: id=" + std::to_string(first) + " result='' value=0 status=0 username=- password=-");
    EXPECT_EQ(Delivered[1], "63: id=" + std::to_string(second) + " result='' value=0 status=0 username=- password=-");
    EXPECT_EQ(Delivered[2], "63: id=" + std::to_string(third) + " result=- value=- status=1 username=- password=-");
    EXPECT_EQ(Delivered[3],
              "63: id=" + std::to_string(fourth) + " result=- value=- status=0 username='' password=''");
}

}  // namespace
