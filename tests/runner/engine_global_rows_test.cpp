// tests/runner/engine_global_rows_test.cpp: the rows owned above the core make their real tables in the
// table's order, free them at exit and make them again empty for a restart.
#include "runner/engine_global_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_globals.h"
#include "graphics/surface.h"
#include "graphics/vertex_format.h"
#include "physics/physics_fixture.h"
#include "resources/sprites/sprite_table.h"
#include "room/camera_manager.h"
#include "room/highscore.h"
#include "room/room_switch.h"
#include "room/room_table.h"
#include "runner/input/gesture_internal.h"
#include "sound/audio_emitter.h"
#include "sound/audio_flags.h"
#include "sound/audio_voice.h"
#include "sound/legacy_samples.h"
#include "sound/legacy_sound_table.h"
#include "sound/mixer/alc.h"
#include "sound/sound_hardware.h"
#include "physics/physics_joint.h"
#include "world/instance_id_map.h"

namespace {

std::vector<std::string> Seen;
EngineGlobalRow RealFixtures, RealJoints;

// What exists of the watched tables when a row's routine runs.
std::string Tables() {
    return std::string(InstanceIdMap_Exists() ? "ids " : "") + (PhysicsFixture_TableExists() ? "fixtures " : "") +
           (PhysicsJoint_TableExists() ? "joints" : "");
}

TEST(EngineGlobalRows, RowsMakeTheirTablesInOrderFreeThemAndMakeThemAgainEmpty) {
    Runner_BindEngineGlobals();
    ASSERT_TRUE(EngineGlobals_Exist());
    EXPECT_EQ(Tables(), "ids fixtures joints");
    const int32_t kept = PhysicsFixture_Create()->id;

    // The real routines, watched: each sees the tables of the rows before it and none after.
    RealFixtures = EngineGlobals_Bind(
        kGlobalFixtureHash, [] { Seen.push_back("make fixtures after: " + Tables()); RealFixtures.create(); },
        [] { Seen.push_back("free fixtures after: " + Tables()); RealFixtures.release(); });
    RealJoints = EngineGlobals_Bind(
        kGlobalJointHash, [] { Seen.push_back("make joints after: " + Tables()); RealJoints.create(); },
        [] { Seen.push_back("free joints after: " + Tables()); RealJoints.release(); });
    EngineGlobals_Free();
    EXPECT_EQ(Tables(), "");
    EXPECT_EQ(PhysicsFixture_Find(kept), nullptr);
    EngineGlobals_Create();
    const std::vector<std::string> expected = {
        "free joints after: ids fixtures joints", "free fixtures after: ids fixtures ",
        "make fixtures after: ids ", "make joints after: ids fixtures "};
    EXPECT_EQ(Seen, expected);
    EXPECT_EQ(Tables(), "ids fixtures joints");
    EXPECT_EQ(PhysicsFixture_Find(kept), nullptr);
    EngineGlobals_Bind(kGlobalFixtureHash, RealFixtures.create, RealFixtures.release);
    EngineGlobals_Bind(kGlobalJointHash, RealJoints.create, RealJoints.release);
}

// The graphics rows: their tables go at exit with what they hold and come back empty.
TEST(EngineGlobalRows, GraphicsTablesAreFreedAtExitAndMadeAgainEmpty) {
    Runner_BindEngineGlobals();
    EXPECT_TRUE(Surface_TableExists());
    ASSERT_NE(VertexFormats.formats.buckets, nullptr);
    EXPECT_EQ(VertexFormats.formats.mask, kVertexFormatBuckets - 1);
    ASSERT_TRUE(VertexFormat_Begin());
    VertexFormat_AddToBuilder(1, 1);
    const int32_t format = VertexFormat_End();
    ASSERT_NE(VertexFormat_Get(format), nullptr);
    EngineGlobals_Free();
    EXPECT_FALSE(Surface_TableExists());
    EXPECT_EQ(VertexFormats.formats.buckets, nullptr);
    EXPECT_EQ(VertexFormat_Get(format), nullptr);
    EngineGlobals_Create();
    EXPECT_TRUE(Surface_TableExists());
    EXPECT_EQ(VertexFormats.formats.count, 0);
    EXPECT_EQ(VertexFormat_Get(format), nullptr);
}

// The room rows: the rooms in the tables and the cameras are deleted at exit.
TEST(EngineGlobalRows, RoomTablesAndCamerasAreEmptiedAtExit) {
    Runner_BindEngineGlobals();
    RoomTable.SetLength(2);
    RoomTable.Set(1, new CRoom());
    RoomNames.SetLength(2);
    RoomOrder.SetLength(3);
    LiveRooms.SetLength(1);
    LiveRooms.Set(0, new CRoom());
    CameraManager.CreateCamera();
    EngineGlobals_Free();
    EXPECT_EQ(RoomTable.GetLength(), 0);
    EXPECT_EQ(RoomNames.GetLength(), 0);
    EXPECT_EQ(RoomOrder.storage, nullptr);
    EXPECT_EQ(LiveRooms.GetLength(), 0);
    EXPECT_EQ(CameraManager.Count(), 0);
    EngineGlobals_Create();
    EXPECT_EQ(RoomTable.GetLength(), 0);
    EXPECT_EQ(LiveRooms.GetLength(), 0);
    EXPECT_EQ(CameraManager.CreateCamera()->id, 0);  // ids start again
    CameraManager.Reset();
}

// The sprite name map is made with its first capacity and freed at exit; the gesture lists give back
// their storage.
TEST(EngineGlobalRows, SpriteNamesAndGestureListsComeAndGoWithTheirRows) {
    Runner_BindEngineGlobals();
    EXPECT_EQ(SpriteTable.nameMap.capacity, kSpriteNameMapCapacity);
    Gestures.queue.resize(3);
    EngineGlobals_Free();
    EXPECT_EQ(SpriteTable.nameMap.entries, nullptr);
    EXPECT_EQ(Gestures.queue.capacity(), 0u);
    EngineGlobals_Create();
    EXPECT_EQ(SpriteTable.nameMap.capacity, kSpriteNameMapCapacity);
    EXPECT_EQ(SpriteTable.nameMap.count, 0);
    EXPECT_TRUE(Gestures.queue.empty());
}

// The sound rows at an exit in the middle of a run: the layer still runs with the new engine, so it
// is shut down, mixer and all, before the audio, legacy sound and hardware tables are freed.
TEST(EngineGlobalRows, SoundTablesAreFreedAfterTheLayerStopsAtAnExitMidRun) {
    Runner_BindEngineGlobals();
    AudioDisabled = false;
    NewAudioEngine = true;
    Sound_InitHardware();
    ASSERT_NE(alcGetCurrentContext(), nullptr);
    ASSERT_FALSE(AudioSources.empty());
    AudioVoices.push_back(new AudioVoice());
    ASSERT_GE(Audio_CreateEmitter(), 0);
    EXPECT_EQ(Sound_Add("no such sound.wav", 0, true), -1);  // the slot stays, with an empty record
    Slot_Add(3);
    EngineGlobals_Free();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(AudioVoices.capacity(), 0u);
    EXPECT_EQ(AudioSources.capacity(), 0u);
    EXPECT_EQ(AudioEmitters.capacity(), 0u);
    EXPECT_EQ(Sound_Count(), 0);
    EXPECT_EQ(Slot_Count(), 0);
    EngineGlobals_Create();
    EXPECT_TRUE(AudioVoices.empty());
    EXPECT_EQ(Sound_Count(), 0);
    EXPECT_EQ(Slot_Count(), 0);
    // A layer the shutdown has quit already is not quit again.
    Sound_InitHardware();
    Sound_Quit();
    EngineGlobals_Free();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EngineGlobals_Create();
    NewAudioEngine = false;
}

// The highscore texts are made by their row, before the entry function reads them.
TEST(EngineGlobalRows, HighscoreTextsAreMadeByTheirRow) {
    Runner_BindEngineGlobals();
    const HighscoreSettingsData& s = HighscoreTable.settings;
    EXPECT_EQ(s.nobody, "<nobody>");
    HighscoreTable.settings.caption = "changed";
    EngineGlobals_Free();
    EngineGlobals_Create();
    EXPECT_EQ(s.caption, "Top Ten Players");
    EXPECT_EQ(s.escape, "press <Escape> to close");
    EXPECT_EQ(s.fontName, "Times New Roman");
}

}  // namespace
