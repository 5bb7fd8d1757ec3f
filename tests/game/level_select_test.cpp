// tests/game/level_select_test.cpp: the level icons' look from the progress, their hover and press frames, and starting a level.
#include "tests/game/game_fixture.h"

#include "game/unit_support.h"

namespace game_test {
namespace {

using LevelSelect = GameFixture;

TEST_F(LevelSelect, IconsShowTheProgressAndStartOnlyOpenLevels) {
    StartRoom(rm_levelselect);
    CInstance* icons[16] = {};
    for (int level = 1; level <= 15; ++level) icons[level] = Create(obj_levelicon1 + level - 1);
    SetGlobal(g_level_completed, 3);
    quill_Object_obj_levelicon_Create_0(icons[1], icons[1]);
    for (int level = 1; level <= 15; ++level) {
        const float look = level <= 3 ? 3.0f : level == 4 ? 0.0f : 6.0f;
        EXPECT_EQ(icons[level]->image_index, look) << level;
    }

    // A locked icon keeps its frame when pressed and starts nothing.
    quill_Object_obj_levelicon_Mouse_4(icons[6], icons[6]);
    EXPECT_EQ(icons[6]->image_index, 6.0f);
    quill_Object_obj_levelicon_Mouse_7(icons[6], icons[6]);
    EXPECT_EQ(PendingRoom, kPendingNone);

    // Hovering highlights and leaving restores; a pressed icon keeps its frame when left.
    quill_Object_obj_levelicon_Mouse_10(icons[4], icons[4]);
    EXPECT_EQ(icons[4]->image_index, 2.0f);
    quill_Object_obj_levelicon_Mouse_11(icons[4], icons[4]);
    EXPECT_EQ(icons[4]->image_index, 0.0f);
    quill_Object_obj_levelicon_Mouse_10(icons[2], icons[2]);
    EXPECT_EQ(icons[2]->image_index, 4.0f);
    quill_Object_obj_levelicon_Mouse_4(icons[2], icons[2]);
    EXPECT_EQ(icons[2]->image_index, 5.0f);
    quill_Object_obj_levelicon_Mouse_11(icons[2], icons[2]);
    EXPECT_EQ(icons[2]->image_index, 5.0f);
    quill_Object_obj_levelicon_Mouse_7(icons[2], icons[2]);
    EXPECT_EQ(PendingRoom, rm_lev2);
}

TEST_F(LevelSelect, TheRoomCodeGivesTheNextIconItsOwnSprite) {
    StartRoom(rm_levelselect);
    CInstance* next = Create(obj_levelicon5);
    next->sprite_index = spr_levelicon1;
    SetGlobal(g_level_completed, 4);
    quill_Room_rm_levelselect_Create(nullptr, nullptr);
    EXPECT_EQ(next->sprite_index, spr_levelicon5);
}

}  // namespace
}  // namespace game_test
