// tests/resources/gamedata_test.cpp: the container's two passes, the compiled code's link-up, the Prepare steps and refused containers.
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

#include "tests/resources/gamedata_fixture.h"

namespace {

// A game with one script, one object and one texture page, so that every kind of list is non-empty.
FormWriter SmallGame() {
    FormWriter game;
    game.texturePages.push_back({0, 0, GameDataTest_Png(2, 2)});
    // The entry covers the whole 2 x 2 page; its last number, 0, names the only texture page.
    game.pageEntries.push_back({0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0});
    game.scripts.push_back(FormScript{"scr_one", 0});
    FormObject object;
    object.name = "obj_one";
    game.objects.push_back(object);
    game.stringTable = {"hello"};
    return game;
}

using GameDataPasses = GameDataTest;

TEST_F(GameDataPasses, BothPassesLogTheirLinesAndTheFullPassHandsEveryChunkOn) {
    FormLayout layout;
    const std::vector<uint8_t> bytes = SmallGame().Build(&layout);
    ASSERT_TRUE(Load(bytes));

    const std::vector<std::string> lines = LogLines();
    // A line that is not in the log gets the position lines.size(), beyond every found one, so a
    // missing line on the left of a comparison makes it fail.
    auto position = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(position("Get Header Information"), position("InitQuillFunctions"));
    EXPECT_LT(position("InitQuillFunctions"), position("ID_STRG"));
    EXPECT_LT(position("ID_STRG"), position("initialise everything!"));

    // One line per chunk, in container order, chunks of size 0 (DAFL) included.
    std::vector<std::string> expected;
    // The layout comes from the writer, so the loader's log is checked against tags and sizes it
    // did not work out itself.
    for (const FormChunkSpan& chunk : layout.chunks) {
        expected.push_back("Process Chunk: " + chunk.tag + "   " + std::to_string(chunk.size));
    }
    EXPECT_EQ(LogLinesStartingWith("Process Chunk: "), expected);
    EXPECT_EQ(LogLinesStartingWith("Game data refused"), std::vector<std::string>{});

    EXPECT_EQ(Script_Count(), 1);
    EXPECT_STREQ(Script_NameOf(0), "scr_one");
    EXPECT_EQ(Object_Find("obj_one"), 0);
    // ASSERT, since the next line goes through the pointer. The global object has to end its scope
    // chain with null.
    ASSERT_NE(GlobalScriptObject, nullptr);
    EXPECT_EQ(GlobalScriptObject->scopeNext, nullptr);

    // Texts stay inside the block: the end counts as inside, one past it does not.
    EXPECT_TRUE(GameData_ContainsPointer(Script_NameOf(0)) || GameData_ContainsPointer(Script_At(0)->name));
    EXPECT_TRUE(GameData_ContainsPointer(bytes.data()));
    EXPECT_TRUE(GameData_ContainsPointer(bytes.data() + bytes.size()));
    EXPECT_FALSE(GameData_ContainsPointer(bytes.data() + bytes.size() + 1));
    // The address of a local variable, which lies outside the loaded block.
    EXPECT_FALSE(GameData_ContainsPointer(&expected));
}

TEST_F(GameDataPasses, AnEmptyContainerIsAcceptedAndNoBlockIsNot) {
    // The size after the tag counts only what follows these eight bytes, so 0 is right for a
    // container without chunks.
    const std::vector<uint8_t> empty = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    EXPECT_TRUE(Load(empty));
    EXPECT_EQ(LogLinesStartingWith("Process Chunk"), std::vector<std::string>{});
    // The global object does not depend on any chunk: it is there even when nothing was processed.
    EXPECT_NE(GlobalScriptObject, nullptr);

    EXPECT_FALSE(ProcessChunks(nullptr, 0));
}

TEST_F(GameDataPasses, AnUnknownChunkFailsTheLoadAfterEveryOtherChunkWasRead) {
    FormLayout layout;
    FormWriter game = SmallGame();
    std::vector<uint8_t> bytes = game.Build(&layout);
    // dataOffset points past the chunk's tag and size, four bytes each, so the tag begins eight
    // bytes earlier.
    const uint32_t audo = FormLayout_Find(layout, "AUDO")->dataOffset - 8;
    // Only the tag changes. The size stays correct, so the chunk is well formed and fails for its
    // name alone.
    std::memcpy(&bytes[audo], "ABCD", 4);
    // The last chunk; TXTR before it is read all the same.
    EXPECT_FALSE(Load(bytes));
    EXPECT_EQ(TextureSlots.length, 1);
    const std::vector<std::string> unknown = LogLinesStartingWith("unknown Chunk ");
    ASSERT_EQ(unknown.size(), 1u);
    // The line gives the same four bytes twice, as text and as a signed decimal number.
    EXPECT_EQ(unknown[0], "unknown Chunk ABCD:" + std::to_string(int32_t(Form_Read32(bytes, audo))));

    ClearLog();
    // PrepareGame takes no argument: the failure of the last load is remembered, and it stops here
    // before its own first log line.
    EXPECT_FALSE(PrepareGame());
    EXPECT_EQ(LogLinesStartingWith("Failed to load the game").size(), 1u);
    EXPECT_EQ(LogLinesStartingWith("PrepareGame()").size(), 0u);
}

// ---- The compiled code's link records -------------------------------------------------------------

bool ReadNothing(CInstance*, int32_t, RValue*) { return true; }
void DoNothing(RValue*, CInstance*, CInstance*, int, RValue*) {}

// Follows link records through a load. A variable record comes in holding its slot, or -1 for
// none, and leaves holding the id of its name; a function record leaves with the built-in's id, or
// with -1 if no built-in has that name.
TEST_F(GameDataPasses, LinkRecordsGetTheirSlotsBeforeAndTheirIdsAfterTheChunks) {
    const int32_t x = BuiltinVariable_Register("x", ReadNothing, nullptr);
    const int floorId = Builtin_Register("floor", DoNothing, 1, 0) - 1;  // the count after it

    LinkRecord beef{"beef", 0}, lemon{"lemon", 1}, alpha{"alpha", 2}, builtinX{"x", -1}, fresh{"never_seen", -1};
    // The null ends the list. The descriptor's two counts cannot serve as its length, as they are
    // 2 and 3 for five records.
    LinkRecord* variables[] = {&beef, &lemon, &alpha, &builtinX, &fresh, nullptr};
    LinkRecord floorCall{"floor", 0}, unknownCall{"no_such_function", 0};
    LinkRecord* functions[] = {&floorCall, &unknownCall, nullptr};
    CompiledCodeDescriptor descriptor{};
    descriptor.globalVariableCount = 2;    // beef, lemon
    // Counts the globals too: slots 0 and 1 are global and slot 2 belongs to alpha alone.
    descriptor.instanceVariableCount = 3;  // beef, lemon, alpha
    descriptor.variableLinks = variables;
    descriptor.functionLinks = functions;
    // Has to be set before Load, because the records are filled in during the passes.
    ActiveCompiledCode = &descriptor;

    const std::vector<uint8_t> bytes = FormWriter{}.Build();
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(GlobalVariableCount, 2);
    EXPECT_EQ(InstanceVariableCount, 3);
    EXPECT_EQ(Variable_FindGlobalName("lemon"), 1);
    // alpha has slot 2, which is not below the global count of 2, so the global lookup misses it
    // while the lookup over all slots finds it.
    EXPECT_EQ(Variable_FindGlobalName("alpha"), -1);
    EXPECT_EQ(Variable_FindNameSlot("alpha"), 2);
    // The global object gets room for all three slots, not just for the two globals.
    EXPECT_EQ(GlobalScriptObject->slotCount, 3);

    EXPECT_EQ(builtinX.id, x);
    // A name not known before gets a new id from the user range, apart from the built-in ones.
    EXPECT_GE(fresh.id, kUserVariableIdBase);
    EXPECT_EQ(beef.id, Variable_FindIndex("beef"));
    EXPECT_EQ(floorCall.id, floorId);
    // An unknown function is marked in its record; the load itself still succeeds.
    EXPECT_EQ(unknownCall.id, -1);

    // A restart gives every record the same id again.
    const int32_t ids[] = {beef.id, lemon.id, alpha.id, builtinX.id, fresh.id};
    // On this run the records come in holding ids where they first held slots, and the result must
    // not depend on that.
    ASSERT_TRUE(ProcessChunks(bytes.data(), uint32_t(bytes.size())));
    const int32_t again[] = {beef.id, lemon.id, alpha.id, builtinX.id, fresh.id};
    EXPECT_TRUE(std::equal(std::begin(ids), std::end(ids), std::begin(again)));
}

// ---- Prepare steps --------------------------------------------------------------------------------

TEST_F(GameDataPasses, ThePrepareStepsRunInOrderOnALoadedGame) {
    ASSERT_TRUE(Load(FormWriter{}.Build()));
    ClearLog();
    ASSERT_TRUE(RunPrepareSteps());
    const std::vector<std::string> expected = {
        "Extension_Prepare() ", "Code_Constant_Prepare() ", "Script_Prepare() ", "TimeLine_Prepare() ",
        "Object_Prepare() ",    "Room_Prepare() ",          "Sound_Prepare() ", "InitGraphics() ",
        "Finished PrepareGame() ",
    };
    std::vector<std::string> steps;
    // Keeps only the expected lines, so other output may come between them, while a step that is
    // missing, repeated or out of order still shows. The trailing spaces belong to the lines, as
    // the comparison is exact.
    for (const std::string& line : LogLines()) {
        if (std::find(expected.begin(), expected.end(), line) != expected.end()) steps.push_back(line);
    }
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(Messages.empty());
}

// At namespace level because a step is a plain function without arguments and has nowhere else to
// leave its trace.
std::vector<int> StepsRun;
// The number and the result are template arguments, so each instance is a separate function that
// fits the step table.
template <int N, bool Result>
bool Step() {
    StepsRun.push_back(N);
    return Result;
}

TEST_F(GameDataPasses, TheFirstFailingStepShowsItsMessageAndStopsTheRest) {
    const PrepareStep steps[] = {
        {"one\n", Step<1, true>, "first failed"},
        {"two\n", Step<2, false>, "second failed"},
        {"three\n", Step<3, false>, "third failed"},
    };
    // The vector outlives a single test, so it is emptied before use.
    StepsRun.clear();
    EXPECT_FALSE(GameData_RunSteps(steps, std::size(steps)));
    // Step 2 is recorded although it fails, and step 3 is not reached. Step 3 would fail as well,
    // so its missing message shows that the run ended at the first failure.
    EXPECT_EQ(StepsRun, (std::vector<int>{1, 2}));
    EXPECT_EQ(Messages, std::vector<std::string>{"second failed"});
    EXPECT_EQ(LogLinesStartingWith("three").size(), 0u);
}

TEST_F(GameDataPasses, AGameConstantThatIsNoNameStopsThePrepareSteps) {
    FormWriter game;
    // Starts with a digit, so it cannot be a name. The load accepts it; only the constants step
    // turns it down.
    game.options.constants.push_back({"9lives", "0"});
    ASSERT_TRUE(Load(game.Build()));
    EXPECT_FALSE(RunPrepareSteps());
    ASSERT_FALSE(Messages.empty());
    // The last message is the step's own; others may have been shown before it.
    EXPECT_EQ(Messages.back(), "Failed to define the constants.");
    EXPECT_EQ(LogLinesStartingWith("Script_Prepare").size(), 0u);
}

TEST_F(GameDataPasses, AScriptWithoutCodeStopsThePrepareSteps) {
    const CompiledEntry entries[] = {{"quill_Object_obj_Create_0", nullptr, nullptr}};
    CompiledCodeDescriptor descriptor{};
    // One entry makes 0 the only valid index, so the script's 5 points past the table. As with the
    // bad constant, this shows up in the prepare steps and not in the load.
    descriptor.entryCount = 1;
    descriptor.entryTable = entries;
    ActiveCompiledCode = &descriptor;
    FormWriter game;
    game.scripts.push_back(FormScript{"scr_missing", 5});  // no compiled entry 5
    ASSERT_TRUE(Load(game.Build()));
    EXPECT_FALSE(RunPrepareSteps());
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages.back(), "Failed to compile the scripts.");
}

// ---- Refused containers ---------------------------------------------------------------------------

// One field of a valid container changed; the loader must refuse it without reading past the block.
struct BadField {
    const char* what;
    // Changes overwrite bytes in place and must not resize the vector, as the layout describes the
    // unchanged container.
    std::function<void(std::vector<uint8_t>&, const FormLayout&)> change;
};

// The result of the lookup is used unchecked, so the tag must be one the container has.
uint32_t DataOf(const FormLayout& layout, const char* tag) { return FormLayout_Find(layout, tag)->dataOffset; }
// Gives the block offset of item i of a list chunk: the word at i = 0 follows directly after the
// count.
uint32_t EntryOf(const std::vector<uint8_t>& b, const FormLayout& layout, const char* tag, uint32_t i) {
    return Form_Read32(b, DataOf(layout, tag) + 4 + 4 * i);
}

// Offsets follow one pattern: DataOf - 4 is the chunk's size, DataOf its count, DataOf + 4 its
// first list word, and EntryOf the start of the item itself. Some values miss by little on
// purpose: a page entry needs 22 bytes, and placing it at size - 10 leaves it 10.
const BadField kBadFields[] = {
    {"tag is not FORM", [](auto& b, auto&) { b[3] = 'X'; }},
    {"FORM size one too large", [](auto& b, auto&) { Form_Write32(b, 4, Form_Read32(b, 4) + 1); }},
    {"FORM size one too small", [](auto& b, auto&) { Form_Write32(b, 4, Form_Read32(b, 4) - 1); }},
    {"header chunk past the end", [](auto& b, auto& l) { Form_Write32(b, DataOf(l, "GEN8") - 4, 0x7FFFFFF0); }},
    {"last chunk one word past the end",
     [](auto& b, auto& l) { Form_Write32(b, DataOf(l, "AUDO") - 4, Form_Read32(b, DataOf(l, "AUDO") - 4) + 4); }},
    {"configuration name outside", [](auto& b, auto& l) { Form_Write32(b, DataOf(l, "GEN8") + 8, uint32_t(b.size())); }},
    {"room order count past the header",
     [](auto& b, auto& l) { Form_Write32(b, DataOf(l, "GEN8") + 128, 0x40000000); }},
    {"script count past the chunk", [](auto& b, auto& l) { Form_Write32(b, DataOf(l, "SCPT"), 0xFFFFFFFF); }},
    {"script entry outside",
     [](auto& b, auto& l) { Form_Write32(b, DataOf(l, "SCPT") + 4, uint32_t(b.size()) - 2); }},
    {"script name outside",
     [](auto& b, auto& l) { Form_Write32(b, EntryOf(b, l, "SCPT", 0), uint32_t(b.size()) + 100); }},
    {"object name without its end",
     [](auto& b, auto& l) {
         // The name now starts at the last byte of the block, and that byte is made non-zero, so
         // no terminator comes before the end.
         Form_Write32(b, EntryOf(b, l, "OBJT", 0), uint32_t(b.size()) - 1);
         b.back() = 'x';
     }},
    {"page entry cut by the end", [](auto& b, auto& l) { Form_Write32(b, DataOf(l, "TPAG") + 4, uint32_t(b.size()) - 10); }},
    {"texture count past the chunk", [](auto& b, auto& l) { Form_Write32(b, DataOf(l, "TXTR"), 1000); }},
    {"texture entry 0", [](auto& b, auto& l) { Form_Write32(b, DataOf(l, "TXTR") + 4, 0); }},
    {"texture image outside",
     [](auto& b, auto& l) { Form_Write32(b, EntryOf(b, l, "TXTR", 0) + 4, uint32_t(b.size())); }},
    {"string count past the chunk", [](auto& b, auto& l) { Form_Write32(b, DataOf(l, "STRG"), 0x10000000); }},
};

TEST_F(GameDataPasses, AContainerWithOneFieldOutOfBoundsIsRefused) {
    FormLayout layout;
    const std::vector<uint8_t> valid = SmallGame().Build(&layout);
    for (const BadField& bad : kBadFields) {
        SCOPED_TRACE(bad.what);
        // Each case starts from the valid bytes, so exactly one change is under test.
        std::vector<uint8_t> bytes = valid;
        bad.change(bytes, layout);
        ClearLog();
        // An exact-size heap copy, so that a read one byte past the block is caught.
        std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
        std::memcpy(block.get(), bytes.data(), bytes.size());
        LoadGameHeader(block.get(), uint32_t(bytes.size()));
        EXPECT_FALSE(ProcessChunks(block.get(), uint32_t(bytes.size())));
        // Both passes ran since the log was cleared, yet the refusal may be logged only once.
        EXPECT_EQ(LogLinesStartingWith("Game data refused: ").size(), 1u);
        // Even a refused load leaves a global object behind.
        EXPECT_NE(GlobalScriptObject, nullptr);
        EXPECT_FALSE(PrepareGame());
        EXPECT_EQ(LogLinesStartingWith("Failed to load the game").size(), 1u);
    }
    // The valid container itself loads.
    ClearLog();
    // Also shows that the refusals before it leave nothing that would make a good container fail.
    EXPECT_TRUE(Load(valid));
}

TEST_F(GameDataPasses, ARefusedContainerGivesTheHeaderPassNothing) {
    FormWriter game;
    game.header.windowWidth = 1234;
    std::vector<uint8_t> bytes = game.Build();
    // A size one too small is enough to refuse the container, although the header chunk itself is
    // intact.
    Form_Write32(bytes, 4, Form_Read32(bytes, 4) - 1);
    LoadGameHeader(bytes.data(), uint32_t(bytes.size()));
    // 800 is the default width; the 1234 in the file must not get through.
    EXPECT_EQ(GameHeader.windowWidth, 800);
    EXPECT_EQ(LogLinesStartingWith("Get Header Information").size(), 0u);
}

}  // namespace
