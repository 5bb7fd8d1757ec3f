// tests/game/link_records_test.cpp: the link records after loading: the ids the runner gives their names, again on a reload.
#include "tests/game/game_fixture.h"

#include "core/variable_names.h"
#include "game/unit_support.h"
#include "tests/core/builtin_call.h"

namespace game_test {
namespace {

using LinkRecords = GameFixture;

TEST_F(LinkRecords, TakeTheRunnersIdsForTheirNamesAndKeepThemOnAReload) {
    std::vector<int32_t> ids;
    for (const LinkRecord& r : VariableLinks) {
        EXPECT_EQ(r.id, Variable_FindIndex(r.name)) << r.name;
        EXPECT_GE(r.id, 0) << r.name;
        ids.push_back(r.id);
    }
    for (const LinkRecord& r : FunctionLinks) {
        int id = -2;
        Builtin_ResolveName(r.name, &id);
        EXPECT_EQ(r.id, id) << r.name;
        EXPECT_GE(r.id, 0) << r.name;
        ids.push_back(r.id);
    }
    Test_ReleaseGameData();
    ActiveCompiledCode = &descriptor();
    BuiltinVariable_ClearLinks();
    ASSERT_TRUE(ProcessChunks(bytes().data(), uint32_t(bytes().size())));
    // The records mark the built-in variables the game names: the room is drawn into the application
    // surface, which the game resizes.
    EXPECT_TRUE(BuiltinVariable_IsLinked(BuiltinVariable_Find("application_surface")));
    EXPECT_FALSE(BuiltinVariable_IsLinked(BuiltinVariable_Find("fps")));
    std::vector<int32_t> again;
    for (const LinkRecord& r : VariableLinks) again.push_back(r.id);
    for (const LinkRecord& r : FunctionLinks) again.push_back(r.id);
    EXPECT_EQ(again, ids);
}

TEST_F(LinkRecords, AGlobalOfTheUnitsIsTheSameVariableByName) {
    RValue name;
    RValue_InitString(&name, "level_completed");
    auto exists = [&] {
        RValue answer = builtin_test::Call("variable_global_exists", {name});
        return Truth(&answer);
    };
    EXPECT_FALSE(exists());
    SetGlobal(g_level_completed, 4);
    EXPECT_TRUE(exists());
    RValue_FreeIfNeeded(&name);

    // The menu's creation code sets the progress only on the first visit.
    StartRoom(rm_menu);
    quill_Room_rm_menu_Create(nullptr, nullptr);
    EXPECT_EQ(Global(g_level_completed)->real, 4.0);
}

}  // namespace
}  // namespace game_test

namespace game_test {
namespace {

// The game data names units by these code indices.
TEST(EntryTable, HoldsEveryUnitAtItsCodeIndexUnderItsName) {
    struct Row {
        int index;
        const char* name;
    };
    const Row rows[] = {
        {0, "quill_Script_scr_rules"},
        {8, "quill_Script_scr_levelcompletecheck"},
        {9, "quill_Object_obj_levelicon_Create_0"},
        {11, "quill_Object_obj_levelicon_Mouse_11"},
        {15, "quill_Object_btn_par_Step_0"},
        {28, "quill_Object_btn_restart_Create_0"},
        {31, "quill_Object_btn_close_Mouse_7"},
        {35, "quill_Object_obj_food_Mouse_7"},
        {37, "quill_Object_obj_beef_Create_0"},
        {48, "quill_Object_obj_carrot_Mouse_7"},
        {52, "quill_Object_obj_bottomhalffood_Step_0"},
        {60, "quill_Object_obj_chop7_Draw_0"},
        {65, "quill_Object_obj_cheatsheet_Alarm_0"},
        {71, "quill_Object_obj_music_Other_4"},
        {72, "quill_Room_rm_menu_Create"},
        {75, "quill_Room_rm_lev1_Create"},
        {89, "quill_Room_rm_lev15_Create"},
    };
    for (const Row& r : rows) EXPECT_STREQ(CompiledEntryTable[r.index].name, r.name) << r.index;
    for (int i = 0; i < kUnitCount; ++i) {
        const CompiledEntry& e = CompiledEntryTable[i];
        const bool script = i < kScriptCount;
        EXPECT_EQ(e.script != nullptr, script) << e.name;
        EXPECT_EQ(e.event != nullptr, !script) << e.name;
    }
}

}  // namespace
}  // namespace game_test
