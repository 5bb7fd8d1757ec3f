// tests/core/script_test.cpp: the script table: SCPT and GLOB chunks from the container writer, preparation, runs.
#include "core/script.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/compiled_code.h"
#include "core/error_report.h"
#include "core/pending_room.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "runner/shell_services.h"
#include "tools/packer/formwriter.h"

namespace {

CInstance* const kSelf = reinterpret_cast<CInstance*>(0x1000);

// What the compiled scripts saw while they ran.
struct Seen {
    RValue* values = nullptr;
    int32_t count = -1;
    int argc = -1;
    bool nestedRestored = false;
};
Seen LastSum, LastNest;
std::vector<int> GlobalInitOrder;

// Sums its number arguments.
RValue* ScrSum(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    LastSum = {ScriptArguments.values, ScriptArguments.count, argc, false};
    double sum = 0;
    for (int i = 0; i < argc; ++i) {
        if (args[i]->Kind() == kKindNumber) sum += args[i]->real;
    }
    RValue_AssignReal(result, sum);
    return result;
}

// Runs scr_sum (index 0) with one argument of its own, then checks its own arguments are back.
RValue* ScrNest(CInstance* self, CInstance* other, RValue* result, int argc, RValue**) {
    LastNest = {ScriptArguments.values, ScriptArguments.count, argc, false};
    RValue inner;
    RValue_SetReal(&inner, 5);
    Script_Run(0, self, other, 1, result, &inner);
    LastNest.nestedRestored = ScriptArguments.values == LastNest.values && ScriptArguments.count == LastNest.count;
    return result;
}

template <int N>
void GlobalInit(CInstance*, CInstance*) {
    GlobalInitOrder.push_back(N);
}

const CompiledEntry kEntries[] = {
    {"quill_Script_scr_sum", nullptr, ScrSum},
    {"quill_Script_scr_nest", nullptr, ScrNest},
    {"quill_Object_obj_a_Create_0", GlobalInit<2>, nullptr},
    {"quill_Object_obj_b_Create_0", GlobalInit<3>, nullptr},
};

class Scripts : public ::testing::Test {
protected:
    void SetUp() override {
        descriptor = {};
        descriptor.entryCount = int32_t(std::size(kEntries));
        descriptor.entryTable = kEntries;
        ActiveCompiledCode = &descriptor;
        CompiledCodeMode = true;
        CodeChunk = {false, 0};
        RunnerHeadless = true;
        LastSum = {};
        LastNest = {};
        GlobalInitOrder.clear();
        Reset();
    }
    void TearDown() override {
        Script_Shutdown();
        ActiveCompiledCode = nullptr;
        CompiledCodeMode = true;
        Reset();
    }
    static void Reset() {
        Error_ResetState();
        PendingRoom = kPendingNone;
        QuitPosted = false;
    }

    // Builds the container and reads its SCPT and GLOB chunks; the bytes stay alive in the fixture
    // because the table points into them.
    bool Load(const FormWriter& writer) {
        FormLayout layout;
        bytes = writer.Build(&layout);
        scpt = *FormLayout_Find(layout, "SCPT");
        glob = *FormLayout_Find(layout, "GLOB");
        return Script_ReadChunk(bytes.data() + scpt.dataOffset, scpt.size, bytes.data()) &&
               Script_ReadGlobChunk(bytes.data() + glob.dataOffset, glob.size, bytes.data());
    }
    static FormWriter Game(std::vector<std::optional<FormScript>> scripts, std::vector<uint32_t> globalInit = {}) {
        FormWriter writer;
        writer.scripts = std::move(scripts);
        writer.globalInitCodes = std::move(globalInit);
        return writer;
    }

    CompiledCodeDescriptor descriptor;
    std::vector<uint8_t> bytes;
    FormChunkSpan scpt, glob;
};

TEST_F(Scripts, ChunkRoundTrip) {
    ASSERT_TRUE(Load(Game({FormScript{"scr_sum", 0}, std::nullopt, FormScript{"scr_nest", 1}, FormScript{"scr_sum", 7}})));
    EXPECT_EQ(Script_Count(), 4);

    struct Case {
        int32_t index;
        bool valid;
        const char* name;
        int32_t codeIndex;
    };
    const Case cases[] = {
        {0, true, "scr_sum", 0},         {1, false, "<undefined>", 0}, {2, true, "scr_nest", 1},
        {3, true, "scr_sum", 7},         {-1, false, "<undefined>", 0}, {4, false, "<undefined>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Script_IsValid(c.index), c.valid);
        EXPECT_STREQ(Script_NameOf(c.index), c.name);
        CScript* script = Script_At(c.index);
        EXPECT_EQ(script != nullptr, c.valid);
        if (!script) continue;
        EXPECT_EQ(script->codeIndex, c.codeIndex);
        // Names stay inside the game data; the table keeps its own copies.
        EXPECT_GE(reinterpret_cast<const uint8_t*>(script->name), bytes.data());
        EXPECT_LT(reinterpret_cast<const uint8_t*>(script->name), bytes.data() + bytes.size());
        EXPECT_NE(Script_NameOf(c.index), script->name);
    }

    EXPECT_EQ(Script_IndexOf("scr_sum"), 3);  // the higher of two equal names
    EXPECT_EQ(Script_IndexOf("scr_nest"), 2);
    EXPECT_EQ(Script_IndexOf("scr_Nest"), -1);
    EXPECT_EQ(Script_IndexOf(nullptr), -1);
    int id = 0;
    ASSERT_TRUE(Builtin_ResolveName("scr_nest", &id));
    EXPECT_EQ(id, kScriptIdBase + 2);

    // Reading again replaces the whole table.
    ASSERT_TRUE(Load(Game({FormScript{"scr_only", 3}})));
    EXPECT_EQ(Script_Count(), 1);
    EXPECT_STREQ(Script_NameOf(0), "scr_only");
    EXPECT_EQ(Script_IndexOf("scr_sum"), -1);
}

// Every count and offset comes from a file: a bad one refuses the chunk and leaves the table as it was.
TEST_F(Scripts, BadChunkIsRefused) {
    const FormWriter game = Game({FormScript{"scr_sum", 0}, FormScript{"scr_nest", 1}});
    ASSERT_TRUE(Load(game));
    const std::vector<uint8_t> good = bytes;
    const uint32_t at = scpt.dataOffset;
    const uint32_t chunkEnd = scpt.dataOffset + scpt.size;
    const uint32_t entry0 = Form_Read32(good, at + 4);
    const uint32_t last = uint32_t(good.size()) - 4;

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        uint32_t size;  // chunk size handed to the reader
    };
    const Case cases[] = {
        {"count past the chunk", [&](auto& b) { Form_Write32(b, at, scpt.size / 4); }, scpt.size},
        {"huge count", [&](auto& b) { Form_Write32(b, at, 0xFFFFFFFF); }, scpt.size},
        {"entry across the chunk's end", [&](auto& b) { Form_Write32(b, at + 4, chunkEnd - 4); }, scpt.size},
        {"entry before the chunk", [&](auto& b) { Form_Write32(b, at + 4, 8); }, scpt.size},
        {"entry far outside", [&](auto& b) { Form_Write32(b, at + 8, 0xFFFFFFF0); }, scpt.size},
        {"name past the container", [&](auto& b) { Form_Write32(b, entry0, uint32_t(b.size())); }, scpt.size},
        {"no name", [&](auto& b) { Form_Write32(b, entry0, 0); }, scpt.size},
        {"name without an end",
         [&](auto& b) {
             for (uint32_t i = last; i < b.size(); ++i) Form_Write8(b, i, 'x');
             Form_Write32(b, entry0, last);
         },
         scpt.size},
        {"chunk without a count", [](auto&) {}, 3},
        {"chunk past the container", [](auto&) {}, scpt.size + uint32_t(good.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.change(bad);
        EXPECT_FALSE(Script_ReadChunk(bad.data() + at, c.size, bad.data()));
        EXPECT_EQ(Script_Count(), 2);
        EXPECT_STREQ(Script_NameOf(1), "scr_nest");
    }
    EXPECT_FALSE(Script_ReadChunk(good.data() + at, scpt.size, nullptr));

    std::vector<uint8_t> badGlob = good;
    Form_Write32(badGlob, glob.dataOffset, 2);  // the chunk holds no list
    EXPECT_FALSE(Script_ReadGlobChunk(badGlob.data() + glob.dataOffset, glob.size, badGlob.data()));
    EXPECT_FALSE(Script_ReadGlobChunk(badGlob.data() + glob.dataOffset, 0, badGlob.data()));
}

TEST_F(Scripts, RunWithArgumentsConsumesThemAndGivesTheResult) {
    ASSERT_TRUE(Load(Game({FormScript{"scr_sum", 0}, FormScript{"scr_nest", 1}, std::nullopt})));
    ASSERT_TRUE(Script_Prepare());

    RValue args[2];
    RValue_SetReal(&args[0], 40);
    RValue_InitString(&args[1], "two");
    args[1].flags = 0;
    RValue result;
    RValue_InitString(&result, "old");  // released by the script's result
    result.flags = 0;
    ASSERT_TRUE(Script_Run(0, kSelf, kSelf, 2, &result, args));
    EXPECT_EQ(result.Kind(), kKindNumber);
    EXPECT_EQ(result.real, 40);
    EXPECT_EQ(LastSum.values, args);  // installed for "argument0" and the rest while it ran
    EXPECT_EQ(LastSum.count, 2);
    EXPECT_EQ(LastSum.argc, 2);
    EXPECT_EQ(args[0].Kind(), kKindUndefined);
    EXPECT_EQ(args[1].Kind(), kKindUndefined);
    EXPECT_EQ(ScriptArguments.values, nullptr);
    EXPECT_EQ(ScriptArguments.count, 0);

    // More arguments than the pointers kept on the stack.
    std::vector<RValue> many(20);
    for (int i = 0; i < 20; ++i) RValue_SetReal(&many[i], i);
    ASSERT_TRUE(Script_Run(0, kSelf, kSelf, 20, &result, many.data()));
    EXPECT_EQ(result.real, 190);
    EXPECT_EQ(many[19].Kind(), kKindUndefined);

    // A nested run sees its own arguments, and the outer ones come back after it.
    RValue outer;
    RValue_SetReal(&outer, 1);
    ASSERT_TRUE(Script_Run(1, kSelf, kSelf, 1, &result, &outer));
    EXPECT_EQ(LastNest.values, &outer);
    EXPECT_EQ(LastSum.count, 1);
    EXPECT_NE(LastSum.values, &outer);
    EXPECT_TRUE(LastNest.nestedRestored);
    EXPECT_EQ(result.real, 5);

    // No result value: the script still gets one to write into.
    ASSERT_TRUE(Script_Run(0, kSelf, kSelf, 0, nullptr, nullptr));
}

TEST_F(Scripts, RunOfAMissingScriptChangesNothing) {
    ASSERT_TRUE(Load(Game({FormScript{"scr_sum", 0}, std::nullopt})));
    ASSERT_TRUE(Script_Prepare());
    RValue arg;
    RValue_InitString(&arg, "kept");
    arg.flags = 0;
    RValue result;
    RValue_SetReal(&result, 9);
    for (int32_t index : {-1, 1, 2, kScriptIdBase}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(Script_Run(index, kSelf, kSelf, 1, &result, &arg));
        EXPECT_EQ(arg.Kind(), kKindString);
        EXPECT_EQ(result.real, 9);
        EXPECT_EQ(LastSum.argc, -1);
    }
    RValue_Free(&arg);
}

TEST_F(Scripts, PrepareRunsGlobalInitialisationInOrder) {
    struct Case {
        std::vector<uint32_t> codes;
        std::vector<int> ran;
    };
    // Code index 500 has no compiled entry: it runs as nothing instead of reading past the table.
    const Case cases[] = {{{}, {}}, {{3, 2}, {3, 2}}, {{2, 500, 3}, {2, 3}}};
    for (const Case& c : cases) {
        GlobalInitOrder.clear();
        ASSERT_TRUE(Load(Game({FormScript{"scr_sum", 0}}, c.codes)));
        EXPECT_TRUE(Script_Prepare());
        EXPECT_EQ(GlobalInitOrder, c.ran);
    }
}

// A script whose code index has no compiled script stops start-up with a compilation error rather
// than reading outside the entry table or calling an event with a script's arguments.
TEST_F(Scripts, ScriptWithoutCompiledEntryFailsToPrepare) {
    struct Case {
        uint32_t codeIndex;
        const char* reason;
    };
    const Case cases[] = {
        {4, "code index 4 has no compiled script (4 entries)"},
        {0x7FFFFFFF, "code index 2147483647 has no compiled script (4 entries)"},
        {2, "code index 2 has no compiled script (4 entries)"},  // an event entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeIndex);
        ASSERT_TRUE(Load(Game({FormScript{"scr_sum", 0}, FormScript{"scr_bad", c.codeIndex}}, {3})));
        GlobalInitOrder.clear();
        EXPECT_FALSE(Script_Prepare());
        ASSERT_NE(ErrorState.lastError, nullptr);
        EXPECT_EQ(std::string(ErrorState.lastError->text), std::string("COMPILATION ERROR in Script: scr_bad\n") + c.reason);
        EXPECT_EQ(PendingRoom, kPendingQuitAfterError);
        EXPECT_TRUE(GlobalInitOrder.empty());
        RValue result;
        RValue_SetUndefined(&result);
        EXPECT_TRUE(Script_Run(1, kSelf, kSelf, 0, &result, nullptr));  // runs as nothing
        EXPECT_EQ(result.Kind(), kKindUndefined);
        Reset();
    }
}

// Without compiled code or a CODE chunk the second word of an entry is the script's text.
TEST_F(Scripts, SourceTextForm) {
    CompiledCodeMode = false;
    FormWriter game = Game({FormScript{"scr_text", 0}});
    FormLayout layout;
    bytes = game.Build(&layout);
    scpt = *FormLayout_Find(layout, "SCPT");
    const uint32_t entry = Form_Read32(bytes, scpt.dataOffset + 4);
    Form_Write32(bytes, entry + 4, Form_Read32(bytes, entry));  // the name doubles as the text

    ASSERT_TRUE(Script_ReadChunk(bytes.data() + scpt.dataOffset, scpt.size, bytes.data()));
    char* text = Script_At(0)->GetText();
    EXPECT_STREQ(text, "scr_text");
    MemoryManager_Free(text);
    EXPECT_FALSE(Script_Prepare());  // no CODE chunk to make code from

    // Offset 0 is no text: the chunk is read, and the script step is what fails.
    Form_Write32(bytes, entry + 4, 0);
    Reset();
    ASSERT_TRUE(Script_ReadChunk(bytes.data() + scpt.dataOffset, scpt.size, bytes.data()));
    text = Script_At(0)->GetText();
    EXPECT_STREQ(text, "");
    MemoryManager_Free(text);
    EXPECT_FALSE(Script_Prepare());
    ASSERT_NE(ErrorState.lastError, nullptr);
    EXPECT_EQ(std::string(ErrorState.lastError->text).rfind("COMPILATION ERROR in Script: scr_text\n", 0), 0u);

    // An offset past the data is refused with the chunk.
    Form_Write32(bytes, entry + 4, uint32_t(bytes.size()));
    EXPECT_FALSE(Script_ReadChunk(bytes.data() + scpt.dataOffset, scpt.size, bytes.data()));
    EXPECT_STREQ(Script_LastChunkRefusal(), "script text outside the game data");
}

}  // namespace
