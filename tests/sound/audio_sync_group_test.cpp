// tests/sound/audio_sync_group_test.cpp: sync groups: the gain ramp of a mixed member, the member
// limit, and a group that opens, mixes and queues its first two blocks.
#include <chrono>
#include <thread>

#include "sound/audio_sync_group.h"
#include "tests/sound/audio_fixture.h"

namespace {

// Tests sync groups first as plain arithmetic, calling OggSync_MixRamp on vectors without any
// device, and then as playing groups. A group is filled through Audio_PlayInSyncGroup and then
// started, after which the mix of its members arrives as blocks in the buffer queue of the group's
// single source. Starting a group that has no members leaves it not playing.
TEST(SyncGroupMix, RampsGainLinearlyAndClampsTheSum) {
    struct Case {
        const char* name;
        std::vector<int16_t> out, in;
        float from, to;
        std::vector<int16_t> expected;
    };
    // The gain of sample i is from + (to - from) * i / count. Over four samples 0 to 1 gives 0,
    // 0.25, 0.5 and 0.75, so the end gain itself falls just past the block. Clamping is symmetric:
    // 32000 + 2000 gives 32767, and the negative sum stops at -32767, not -32768.
    const Case cases[] = {
        {"fade in over the block", {0, 0, 0, 0}, {1000, 1000, 1000, 1000}, 0.0f, 1.0f, {0, 250, 500, 750}},
        {"steady gain adds", {100, -100}, {1000, 1000}, 0.5f, 0.5f, {600, 400}},
        {"clamped both ways", {32000, -32000}, {2000, -2000}, 1.0f, 1.0f, {32767, -32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> out = c.out;
        OggSync_MixRamp(out.data(), c.in.data(), int32_t(out.size()), c.from, c.to);
        EXPECT_EQ(out, c.expected);
    }
}

class SyncGroups : public AudioEngineTest {
protected:
    // Groups hold OpenAL sources, so they are freed before the base class takes down what its
    // SetUp built.
    void TearDown() override {
        SyncGroups_Free();
        AudioEngineTest::TearDown();
    }
    void LoadOggs() {
        FormWriter game;
        game.sounds.push_back(SoundEntry("short", kSoundKindCompressed, 0, 0));
        game.sounds.push_back(SoundEntry("long", kSoundKindCompressed, 0, 1));
        game.sounds.push_back(SoundEntry("wave", kSoundKindWave, 0, 2));
        game.audio = {MakeOgg(3000, 1, 22050), MakeOgg(20000, 1, 22050), MonoWave(100)};
        ASSERT_FALSE(game.audio[0].empty());
        Load(game);
    }
};

TEST_F(SyncGroups, HoldsThirtyTwoMembersAndRefusesTheNext) {
    LoadOggs();
    const int32_t id = Audio_CreateSyncGroup(true);
    COggSyncGroup* group = SyncGroups_Get(id);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->members.size(), 32u);

    // Without members a start does nothing.
    Audio_StartSyncGroup(id);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(id));

    EXPECT_EQ(Audio_PlayInSyncGroup(id, 2), -1);   // not Ogg
    EXPECT_EQ(Audio_PlayInSyncGroup(id, 99), -1);  // no such sound
    // The first member's index is 0 too, so this result alone does not tell a missing group from a
    // success.
    EXPECT_EQ(Audio_PlayInSyncGroup(id + 1, 0), 0);  // no such group
    for (int32_t i = 0; i < 32; ++i) ASSERT_EQ(Audio_PlayInSyncGroup(id, 0), i);
    // The refused member gets the limit itself, not -1, and nextMember stays where it was.
    EXPECT_EQ(Audio_PlayInSyncGroup(id, 0), 32);
    EXPECT_EQ(group->nextMember, 32);
    EXPECT_EQ(Audio_SyncGroupGetTrackPos(id + 1), -1.0);
}

TEST_F(SyncGroups, StartMixesTheMembersIntoTwoQueuedBlocks) {
    LoadOggs();
    const int32_t id = Audio_CreateSyncGroup(false);
    ASSERT_EQ(Audio_PlayInSyncGroup(id, 0), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(id, 1), 1);
    Audio_StartSyncGroup(id);
    EXPECT_TRUE(Audio_SyncGroupIsPlaying(id));
    COggSyncGroup* group = SyncGroups_Get(id);
    bool queued = false;
    // Nothing ticks here, so both blocks have to be queued off this thread; the wait is at most
    // about a second.
    for (int32_t i = 0; i < 200 && !queued; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        queued = GetInt(group->source, AL_BUFFERS_QUEUED) == 2;
    }
    ASSERT_TRUE(queued);
    // Two blocks of mono 16-bit: 8192 samples each.
    EXPECT_EQ(group->queuedEnd.load(), 16384);
    EXPECT_EQ(GetInt(group->source, AL_SOURCE_STATE), AL_PLAYING);
    // The shorter member re-seeks onto the shared timeline: it is still open after its end.
    EXPECT_NEAR(Audio_SyncGroupGetTrackPos(id), 16384.0 / 22050.0, 1e-6);

    Audio_StopSyncGroup(id);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(id));
    Audio_DestroySyncGroup(id);
    EXPECT_EQ(SyncGroups_Get(id), nullptr);
}

}  // namespace
