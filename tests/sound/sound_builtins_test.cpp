// tests/sound/sound_builtins_test.cpp: the sound family's registration order and what its waiting workers answer.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/builtin_registry.h"
#include "sound/sound_builtins.h"
#include "tests/core/builtin_call.h"

namespace {

class SoundFamily : public ::testing::Test {
protected:
    void SetUp() override {
        Builtin_FreeAll();
        RegisterSoundFunctions();
    }
    void TearDown() override { Builtin_FreeAll(); }
};

TEST_F(SoundFamily, RegistersItsNamesInTheirFixedOrder) {
    ASSERT_EQ(Builtin_Count(), 135);
    struct Row {
        int id;
        const char* name;
        int argc;
        int flag;
    };
    // The sub-families' boundaries, both flag kinds, and every name the puzzle links.
    const Row rows[] = {
        {0, "sound_play", 1, 0},           {5, "sound_volume", 2, 0},
        {10, "sound_set_search_directory", 1, 0}, {11, "sound_effect_set", 2, 1},
        {22, "sound_3d_set_sound_cone", 7, 1}, {23, "cd_init", 0, 1},
        {40, "cd_close_door", 0, 1},       {41, "MCI_command", 1, 1},
        {42, "audio_listener_position", 3, 1}, {50, "audio_play_sound", 3, 1},
        {52, "audio_play_sound_at", 9, 1}, {54, "audio_stop_sound", 1, 1},
        {59, "audio_is_playing", 1, 1},    {69, "audio_play_music", 2, 0},
        {77, "audio_stop_all", 0, 1},      {98, "audio_group_load", 1, 0},
        {114, "audio_sound_get_listener_mask", 1, 1}, {121, "audio_get_listener_count", 0, 1},
        {122, "audio_create_sync_group", 1, 0}, {134, "audio_debug", 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = -2, flag = -2;
        Builtin_GetInfo(r.id, &name, &routine, &argc, &flag);
        EXPECT_STREQ(name, r.name);
        EXPECT_EQ(argc, r.argc);
        EXPECT_EQ(flag, r.flag);
        EXPECT_NE(routine, nullptr);
    }
    std::set<std::string> names;
    for (int id = 0; id < Builtin_Count(); ++id) names.insert(Builtin_Record(id)->name);
    EXPECT_EQ(names.size(), 135u);
}

TEST_F(SoundFamily, WaitingWorkersAnswerAsARunWithoutAudio) {
    // Queries with an answer without a device give 0; the others leave the result as it was.
    EXPECT_EQ(builtin_test::CallReal("audio_is_playing", {RValue{{3.0}, 0, kKindNumber}}), 0.0);
    EXPECT_EQ(builtin_test::CallReal("cd_number"), 0.0);
    for (const char* name : {"audio_play_sound", "sound_volume", "sound_isplaying", "audio_group_load", "cd_play"}) {
        SCOPED_TRACE(name);
        RValue args[3];
        for (RValue& a : args) RValue_SetReal(&a, 1.0);
        RValue result = builtin_test::Call(name, {args[0], args[1], args[2]});
        EXPECT_EQ(result.Kind(), kKindUndefined);
    }
}

}  // namespace
