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
    ASSERT_TRUE(ProcessChunks(bytes().data(), uint32_t(bytes().size())));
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
