// tests/core/variable_names_test.cpp: variable ids, the built-in variable table, and user and local variable names.
#include "core/variable_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine_globals.h"
#include "core/game_header.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "host/system/system.h"

namespace {

// Stands in for a real getter, as these tests look only at registration and naming.
bool GetNothing(CInstance*, int32_t, RValue* out) {
    RValue_AssignReal(out, 0.0);
    return true;
}
// Passing this rather than nullptr is what makes a registered variable settable.
bool SetNothing(CInstance*, int32_t, RValue*) { return true; }

// The name tables are global state, so each test gets fresh ones with room for three global and
// three instance names. The flat name list is not reset here, so tests on it compare ids with each
// other instead of with fixed numbers.
class VariableNames : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_InitNameTables(3, 3);
        ScriptObjectsEnabled = false;
    }
    void TearDown() override {
        BuiltinVariable_FreeAll();
        Variable_FreeNameArrays();  // as at exit, then as at start
        Variable_CreateNameArrays();
        ScriptObjectsEnabled = false;
        // Clearing the pointer after the free keeps the next test from comparing against or
        // freeing an object that is gone. The pool is released last, after this object.
        if (GlobalScriptObject) {
            VxObjectBase_Free(GlobalScriptObject);
            GlobalScriptObject = nullptr;
        }
        VxObjectBase_FreePool();
    }
};

TEST_F(VariableNames, BuiltinVariablesRegisterInOrderAndAreFoundByName) {
    EXPECT_EQ(BuiltinVariable_Register("x", GetNothing, SetNothing), 0);
    EXPECT_EQ(BuiltinVariable_Register("id", GetNothing, nullptr), 1);
    std::string transient = "room";  // the table keeps its own copy of the name
    EXPECT_EQ(BuiltinVariable_Register(transient.c_str(), GetNothing, SetNothing), 2);
    // Changing the string after registration shows that the table does not point into the caller's
    // text: "room" must still be found below.
    transient = "gone";

    EXPECT_EQ(BuiltinVariable_Find("x"), 0);
    EXPECT_EQ(BuiltinVariable_Find("room"), 2);
    EXPECT_EQ(BuiltinVariable_Find("y"), -1);
    EXPECT_EQ(BuiltinVariable_Find(nullptr), -1);
    EXPECT_EQ(BuiltinVariable_Get(0)->settable, 1);
    EXPECT_EQ(BuiltinVariable_Get(1)->settable, 0);
    EXPECT_STREQ(BuiltinVariable_GetName(1), "id");
    // Indices on both sides of the valid range 0 to 2 give a placeholder text, not null.
    EXPECT_STREQ(BuiltinVariable_GetName(-1), "<unknown built-in variable>");
    EXPECT_STREQ(BuiltinVariable_GetName(3), "<unknown built-in variable>");
    // Ids below 100000 name built-in variables whatever the scope.
    EXPECT_STREQ(Variable_GetName(nullptr, kVariableScopeGlobal, 2), "room");
    // A built-in name is matched first and returns its index; an unmatched name would be added to
    // the flat list and get a user id.
    EXPECT_EQ(Variable_FindIndex("room"), 2);

    // After the shutdown step no stale index is handed out for a record that is gone.
    BuiltinVariable_FreeAll();
    EXPECT_EQ(BuiltinVariable_Count(), 0);
    EXPECT_EQ(BuiltinVariable_Find("x"), -1);
    EXPECT_EQ(BuiltinVariable_Get(0), nullptr);
    EXPECT_EQ(BuiltinVariable_Register("x", GetNothing, nullptr), 0);
    EXPECT_EQ(BuiltinVariable_Find("x"), 0);
}

// The message box handler is a plain function and can capture no locals, so it leaves what it
// receives in these globals.
std::string LastMessage, LastCaption;
void CaptureMessage(const char* caption, const char* text) {
    // Assigning a null pointer to a std::string is undefined, hence the check on the caption.
    LastCaption = caption ? caption : "";
    LastMessage = text;
}

TEST_F(VariableNames, TheFiveHundredAndFirstRegistrationIsRefusedWithAMessage) {
    for (int i = 0; i < kMaxBuiltinVariables; ++i) {
        // ASSERT stops at the first index out of step, since the refusal below means something
        // only with a full table.
        ASSERT_EQ(BuiltinVariable_Register(("v" + std::to_string(i)).c_str(), GetNothing, nullptr), i);
    }
    // Cleared first, so that the text checked afterwards can come only from the refused
    // registration.
    LastMessage.clear();
    System_SetMessageBoxHandler(CaptureMessage);
    EXPECT_EQ(BuiltinVariable_Register("one_too_many", GetNothing, nullptr), -1);
    // The handler is removed before the checks, so no later message box reaches this capture
    // function.
    System_SetMessageBoxHandler(nullptr);
    EXPECT_EQ(LastMessage, "INTERNAL ERROR: Adding too many variables");
    EXPECT_EQ(LastCaption, "Made with Lumora: Atelox");
    // A refusal leaves the table as it was: the count stays at the limit, the new name is absent
    // and the last accepted entry is still found.
    EXPECT_EQ(BuiltinVariable_Count(), kMaxBuiltinVariables);
    EXPECT_EQ(BuiltinVariable_Find("one_too_many"), -1);
    EXPECT_EQ(BuiltinVariable_Find("v499"), 499);
}

TEST_F(VariableNames, DefineNameStoresByScopeAndResolvesOpenScope) {
    ASSERT_EQ(BuiltinVariable_Register("x", GetNothing, SetNothing), 0);
    // The id is 100000 plus the position, so position 1 gives 100001. Global and instance names
    // count their positions separately.
    EXPECT_EQ(Variable_DefineName("score", kVariableScopeGlobal, 1), 100001);
    EXPECT_EQ(Variable_DefineName("hp", kVariableScopeInstance, 2), 100002);
    EXPECT_EQ(Variable_DefineName("loose", -7, 4), 100004);  // other scopes store nothing

    struct Case {
        const char* name;
        int32_t id;
    };
    // Open scope searches for a name and ignores the position passed. "score" is found among the
    // globals, "hp" among the instance names and "x" among the built-ins; "loose" was stored
    // nowhere.
    const Case kOpen[] = {{"score", 100001}, {"hp", 100002}, {"x", 0}, {"loose", -1}, {"nothing", -1}};
    for (const Case& c : kOpen) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Variable_DefineName(c.name, kVariableScopeOpen, 0), c.id);
    }

    // These finders return the bare position, not the id, and each looks at one scope only.
    EXPECT_EQ(Variable_FindGlobalName("score"), 1);
    EXPECT_EQ(Variable_FindGlobalName("hp"), -1);
    EXPECT_EQ(Variable_FindNameSlot("hp"), 2);
    EXPECT_EQ(Variable_FindNameSlot("score"), -1);
    EXPECT_STREQ(Variable_GetName(nullptr, kVariableScopeGlobal, 100001), "score");
    EXPECT_STREQ(Variable_GetName(nullptr, kVariableScopeInstance, 100002), "hp");
    EXPECT_STREQ(Variable_GetName(nullptr, -9, 100002), "hp");
    EXPECT_STREQ(Variable_GetName(nullptr, 100005, 100002), "hp");  // a scope above 100000 is an instance
    // Position 2 is taken in the instance names but empty in the globals, so the same id has a
    // name in one scope and none in the other.
    EXPECT_STREQ(Variable_GetName(nullptr, kVariableScopeGlobal, 100002), "<unknown variable>");
    EXPECT_STREQ(Variable_GetName(nullptr, kVariableScopeInstance, 100000), "<unknown variable>");
    EXPECT_STREQ(Variable_GetName(nullptr, -2, 100001), "<unknown variable>");

    // An instance name past the arrays' room lives only in the map, where the name is still found.
    EXPECT_EQ(Variable_DefineName("arguments", kVariableScopeInstance, 10000000), 10100000);
    EXPECT_EQ(InstanceVariableNames.capacity, 3);
    EXPECT_EQ(Variable_FindNameSlot("arguments"), 10000000);
    EXPECT_STREQ(Variable_GetName(nullptr, kVariableScopeInstance, 10100000), "arguments");
    // The same for a global position past the room: the id is given, nothing grows.
    EXPECT_EQ(Variable_DefineName("far", kVariableScopeGlobal, 50000000), 50100000);
    EXPECT_EQ(GlobalVariableNames.capacity, 3);
    // Global names have no map to fall back on, so unlike "arguments" this one cannot be found
    // again.
    EXPECT_EQ(Variable_FindGlobalName("far"), -1);

    // Redefining a position replaces the name there.
    Variable_DefineName("lives", kVariableScopeGlobal, 1);
    EXPECT_EQ(Variable_FindGlobalName("score"), -1);
    EXPECT_EQ(Variable_FindGlobalName("lives"), 1);
}

// The load's resolutions of code names mark the built-in variables the game names; a look-up by name
// at run time (a debugger's watch, a script's name text) marks nothing.
TEST_F(VariableNames, OnlyTheLoadsResolutionsMarkABuiltinVariableAsNamedByTheGame) {
    // The order fixes the indices used below: x 0, y 1, room 2, fps 3 and hp 4.
    for (const char* name : {"x", "y", "room", "fps", "hp"}) ASSERT_GE(BuiltinVariable_Register(name, GetNothing, nullptr), 0);
    Variable_DefineName("hp", kVariableScopeInstance, 0);  // a user variable of the same name comes first
    EXPECT_EQ(BuiltinVariable_Find("fps"), 3);
    // This call, not the plain find before it, is what marks fps.
    EXPECT_EQ(Variable_ResolveName("fps", 0), 3);
    EXPECT_EQ(Variable_DefineName("x", kVariableScopeOpen, 0), 0);
    // The user variable at instance position 0 wins and gives 100000, so the built-in hp is not
    // marked.
    EXPECT_EQ(Variable_DefineName("hp", kVariableScopeOpen, 0), 100000);
    EXPECT_EQ(Variable_FindIndex("room"), 2);
    EXPECT_EQ(BuiltinVariable_Link("y"), 1);
    EXPECT_EQ(BuiltinVariable_Link("nothing"), -1);
    // x was marked through open scope, y by the direct link and fps by ResolveName. room was only
    // looked up, and hp resolved to the user variable.
    const bool kLinked[] = {true, true, true, false, false};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(BuiltinVariable_IsLinked(i), kLinked[i]) << BuiltinVariable_GetName(i);
    EXPECT_FALSE(BuiltinVariable_IsLinked(-1));
    EXPECT_FALSE(BuiltinVariable_IsLinked(5));

    BuiltinVariable_ClearLinks();
    for (int32_t i = 0; i < 5; ++i) EXPECT_FALSE(BuiltinVariable_IsLinked(i));
    // A table registered again starts with none.
    BuiltinVariable_Link("x");
    BuiltinVariable_FreeAll();
    ASSERT_EQ(BuiltinVariable_Register("x", GetNothing, nullptr), 0);
    EXPECT_FALSE(BuiltinVariable_IsLinked(0));
}

TEST_F(VariableNames, GlobalObjectUsesGlobalNamesOnlyWhileScriptObjectsAreOff) {
    // The two objects are created alike; what sets this one apart is that GlobalScriptObject
    // points to it.
    GlobalScriptObject = VxObjectBase_Alloc(3, kKindUnset, false);
    VxObjectBase* other = VxObjectBase_Alloc(3, kKindUnset, false);
    // Both names sit at position 0 of their own scope, so a slot of 0 or -1 tells which set of
    // names was searched.
    Variable_DefineName("score", kVariableScopeGlobal, 0);
    Variable_DefineName("hp", kVariableScopeInstance, 0);

    EXPECT_EQ(Variable_FindSlot(GlobalScriptObject, "score"), 0);
    EXPECT_EQ(Variable_FindSlot(other, "score"), -1);  // only a global name
    EXPECT_EQ(Variable_FindSlot(other, "hp"), 0);
    EXPECT_EQ(Variable_FindSlot(GlobalScriptObject, "hp"), -1);

    // New names go to the first free position of their array.
    EXPECT_EQ(Variable_FindOrAddSlot(GlobalScriptObject, "lives"), 1);
    EXPECT_EQ(Variable_FindOrAddSlot(GlobalScriptObject, "lives"), 1);
    EXPECT_EQ(Variable_FindGlobalName("lives"), 1);
    // Slots 0 and 1 are the script objects' internal slots: a new instance name starts at 2.
    EXPECT_EQ(Variable_FindOrAddSlot(other, "speed2"), 2);
    EXPECT_EQ(Variable_FindOrAddSlot(other, "speed2"), 2);
    EXPECT_STREQ(Variable_GetName(nullptr, kVariableScopeInstance, 100002), "speed2");
    EXPECT_STREQ(Variable_GetName(nullptr, kVariableScopeInstance, 100001), "<unknown variable>");
    EXPECT_EQ(Variable_FindOrAddSlot(other, nullptr), -1);

    // From here on the global object is treated like any other: "hp" is found and the global name
    // "score" is not.
    ScriptObjectsEnabled = true;
    EXPECT_EQ(Variable_FindSlot(GlobalScriptObject, "hp"), 0);
    EXPECT_EQ(Variable_FindSlot(GlobalScriptObject, "score"), -1);
    // Position 0 holds "hp", 1 is reserved and 2 holds "speed2", which leaves 3.
    EXPECT_EQ(Variable_FindOrAddSlot(GlobalScriptObject, "score"), 3);  // now an instance-map name
    // Only this object is released here; TearDown frees the one in GlobalScriptObject.
    VxObjectBase_Free(other);
}

TEST_F(VariableNames, FlatNameListGivesEachNewNameTheNextId) {
    // An unknown name is added by the look-up itself. The id it gets depends on the names already
    // in the list, so the test fixes only its lower bound.
    const int32_t first = Variable_FindIndex("flat_name_alpha");
    EXPECT_GE(first, kUserVariableIdBase);
    EXPECT_EQ(Variable_FindIndex("flat_name_alpha"), first);
    EXPECT_EQ(Variable_FindIndex("flat_name_beta"), first + 1);
    EXPECT_EQ(Variable_FindIndex("flat_name_beta"), first + 1);
    // Both functions work on the same list, so a name added through one keeps its id in the other.
    EXPECT_EQ(Variable_FindOrAddName("flat_name_alpha"), first);
    // The list lives across game-data reloads.
    Variable_InitNameTables(1, 1);
    EXPECT_EQ(Variable_FindIndex("flat_name_beta"), first + 1);
    EXPECT_EQ(Variable_FindIndex(nullptr), -1);
}

TEST_F(VariableNames, ResolveNameByKind) {
    ASSERT_EQ(BuiltinVariable_Register("x", GetNothing, SetNothing), 0);
    // The same name at different positions lets the returned id show which scope won: 100002 is
    // the global and 100001 the instance variable.
    Variable_DefineName("both", kVariableScopeGlobal, 2);
    Variable_DefineName("both", kVariableScopeInstance, 1);
    Variable_DefineName("g_only", kVariableScopeGlobal, 0);
    struct Case {
        const char* name;
        int32_t kind;
        int32_t id;
    };
    // Kind 0 finds globals and built-ins, kind 1 instance names and kind 2 built-ins. Kind 3 tries
    // instance names before globals: "both" gives 100001, while "g_only", missing there, falls
    // through to 100000.
    const Case kCases[] = {
        {"x", 0, 0},           {"x", 2, 0},          {"both", 1, 100001}, {"both", 0, 100002},
        {"both", 3, 100001},   {"g_only", 1, -1},    {"g_only", 3, 100000}, {"g_only", 2, -1},
        {"missing", 3, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
        EXPECT_EQ(Variable_ResolveName(c.name, c.kind), c.id);
    }
}

// A container with the code-locals section at its end; texts are NUL-terminated at their offsets.
struct LocalsFixture {
    std::vector<uint8_t> bytes;
    size_t sectionStart = 0;

    // Returns where the text starts, counted from the beginning of the container, which is how the
    // section refers to names. The extra byte copied is the NUL.
    uint32_t AddText(const char* text) {
        const auto at = uint32_t(bytes.size());
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
        return at;
    }
    // Writes the low byte first whatever the host's byte order: 0x0102 becomes 02 01 00 00.
    void AddU32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
};

LocalsFixture MakeLocals() {
    LocalsFixture f;
    f.AddU32(0);  // offset 0 names no text in the container format
    const uint32_t code = f.AddText("quill_Script_walk");
    const uint32_t a = f.AddText("step");
    const uint32_t b = f.AddText("dir");
    const uint32_t other = f.AddText("quill_Object_draw");
    // The texts before it take 45 bytes after the first word, so the section starts at offset 49
    // and its words are not aligned to four bytes.
    f.sectionStart = f.bytes.size();
    // The section starts with the number of code entries. Each entry holds its count of locals and
    // the offset of its name, then an index and a name offset per local. The first entry has two
    // locals and the second none, nine words or 36 bytes in all.
    f.AddU32(2);
    f.AddU32(2);
    f.AddU32(code);
    f.AddU32(0);
    f.AddU32(a);
    f.AddU32(1);
    f.AddU32(b);
    f.AddU32(0);
    f.AddU32(other);
    return f;
}

TEST_F(VariableNames, CodeLocalsNameLocalIdsOfTheirCode) {
    // Checked before anything is read, so the names found afterwards must come from the section.
    EXPECT_STREQ(Variable_GetName("quill_Script_walk", kVariableScopeLocal, 100000), "<unknown variable>");
    LocalsFixture f = MakeLocals();
    // The section and the whole container are passed separately because name offsets count from
    // the container's start.
    ASSERT_TRUE(Variable_ReadCodeLocals(f.bytes.data() + f.sectionStart, f.bytes.size() - f.sectionStart,
                                        f.bytes.data(), f.bytes.size()));
    EXPECT_STREQ(Variable_GetName("quill_Script_walk", kVariableScopeLocal, 100000), "step");
    EXPECT_STREQ(Variable_GetName("quill_Script_walk", -12, 100001), "dir");
    // Four ways to have no name: an index past the last local, a code without locals, a code not
    // in the section, and no code name at all.
    EXPECT_STREQ(Variable_GetName("quill_Script_walk", kVariableScopeLocal, 100002), "<unknown variable>");
    EXPECT_STREQ(Variable_GetName("quill_Object_draw", kVariableScopeLocal, 100000), "<unknown variable>");
    EXPECT_STREQ(Variable_GetName("nobody", kVariableScopeLocal, 100000), "<unknown variable>");
    EXPECT_STREQ(Variable_GetName(nullptr, kVariableScopeLocal, 100000), "<unknown variable>");
}

TEST_F(VariableNames, CodeLocalsSectionCutShortOrPointingOutsideIsRefused) {
    LocalsFixture f = MakeLocals();
    const size_t sectionSize = f.bytes.size() - f.sectionStart;
    // Tries each length from 0 to 35 bytes, word boundaries included. The container is passed at
    // full size, so the reader must respect the section's length and not just the container's.
    for (size_t cut = 0; cut < sectionSize; ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(Variable_ReadCodeLocals(f.bytes.data() + f.sectionStart, cut, f.bytes.data(), f.bytes.size()));
    }
    // A name offset past the container, and one whose text has no NUL inside it.
    for (uint32_t offset : {uint32_t(f.bytes.size() + 100), uint32_t(f.bytes.size() - 1)}) {
        LocalsFixture bad = MakeLocals();
        // Byte 16 of the section is the first local's name offset, after the entry count, the
        // local count, the code name and the local's index. memcpy is used because the position is
        // not aligned.
        std::memcpy(&bad.bytes[bad.sectionStart + 16], &offset, 4);
        bad.bytes.back() = 'x';  // the last byte of the container is no NUL
        EXPECT_FALSE(Variable_ReadCodeLocals(bad.bytes.data() + bad.sectionStart, bad.bytes.size() - bad.sectionStart,
                                             bad.bytes.data(), bad.bytes.size()));
    }
    // A count far beyond the section.
    LocalsFixture huge = MakeLocals();
    const uint32_t many = 0x7FFFFFFF;
    // Byte 4 is the first entry's count of locals. At eight bytes each this many would take about
    // 17 GB, a size that does not fit in 32 bits, so the count must be checked against the bytes
    // left without overflowing.
    std::memcpy(&huge.bytes[huge.sectionStart + 4], &many, 4);
    EXPECT_FALSE(Variable_ReadCodeLocals(huge.bytes.data() + huge.sectionStart, huge.bytes.size() - huge.sectionStart,
                                         huge.bytes.data(), huge.bytes.size()));
}

TEST_F(VariableNames, SlotKindsAreTenThousandZeroBytes) {
    Variable_InitSlotKinds();
    ASSERT_EQ(VariableSlotFlags.length, kVariableSlotKindCount);
    // Byte 5 belongs to id 100005, as ids are offset by 100000 here too.
    VariableSlotFlags.storage[5] = 3;
    EXPECT_EQ(Variable_GetSlotKind(100005), 3);
    // 99999 and 110000 lie just outside the ten thousand ids. INT32_MIN would overflow if 100000
    // were subtracted in 32 bits before the range check.
    const int32_t kOutside[] = {99999, 110000, INT32_MIN, -1, 7};
    for (int32_t id : kOutside) EXPECT_EQ(Variable_GetSlotKind(id), 0) << id;
    // A second call must clear the byte set above, not merely keep the array's size.
    Variable_InitSlotKinds();
    EXPECT_EQ(Variable_GetSlotKind(100005), 0);
}

}  // namespace

namespace {

// Older bytecode has one name space: an id names the flat list's entry whatever its scope.
TEST(VariableNamesOlderFormat, IdsAreNamedFromTheFlatNameList) {
    const int32_t a = Variable_FindOrAddName("older_format_a");
    const int32_t b = Variable_FindOrAddName("older_format_b");
    // The format flag is global, so it is set back below for the tests that follow. The checks in
    // between are EXPECTs, which do not leave the function on failure, so the reset is reached.
    NewerBytecodeFormat = false;
    for (const int32_t scope : {kVariableScopeGlobal, kVariableScopeInstance, kVariableScopeLocal}) {
        SCOPED_TRACE(scope);
        EXPECT_STREQ(Variable_GetName(nullptr, scope, a), "older_format_a");
        EXPECT_STREQ(Variable_GetName(nullptr, scope, b), "older_format_b");
        EXPECT_STREQ(Variable_GetName(nullptr, scope, b + 1000000), "<unknown variable>");
    }
    NewerBytecodeFormat = true;
    // With the newer format back on, the same id is looked up among the global names, so the flat
    // list's text must no longer come back.
    EXPECT_STRNE(Variable_GetName(nullptr, kVariableScopeGlobal, a), "older_format_a");
}

}  // namespace
