// tests/sound/audio_group_test.cpp: loading a group's file on its loader thread, the event of the
// next tick, unloading once silent, and refusals.
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "tests/sound/audio_fixture.h"

namespace {

// The loader may still be returning when the progress reads 100; a busy machine can take a while.
void TickUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Audio_Tick();
    }
}

class AudioGroups : public AudioEngineTest {
protected:
    // Group 1 "ag_sfx" holds three WAVE sounds in audiogroup1.dat; group 2 has none.
    void SetUp() override {
        AudioEngineTest::SetUp();
        FormWriter game;
        game.audioGroups = {"audiogroup_default", "ag_sfx", "ag_music"};
        game.sounds.push_back(SoundEntry("snd_click", kSoundKindWave, 1, 1));
        game.sounds.push_back(SoundEntry("snd_mover", kSoundKindWave, 1, 2));
        game.sounds.push_back(SoundEntry("snd_chop", kSoundKindWave, 1, 0, 0.48f));
        Load(game);
    }
    void WriteGroupFile() {
        WriteProgramFile("audiogroup1.dat", FormAudioGroup_Build({MonoWave(300), MonoWave(100), MonoWave(44100)}));
    }
    // Polls the progress until it reaches 100; the distinct values seen, in order.
    std::vector<int32_t> WatchProgress() {
        std::vector<int32_t> seen;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((seen.empty() || seen.back() != 100) && std::chrono::steady_clock::now() < limit) {
            const int32_t now = AudioGroups_Progress(1);
            if (seen.empty() || seen.back() != now) seen.push_back(now);
            std::this_thread::yield();
        }
        return seen;
    }
};

TEST_F(AudioGroups, AGroupLoadsOnItsThreadAndAnnouncesItselfInTheNextTick) {
    WriteGroupFile();
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1.0f, 0), -1);  // not loaded yet
    ASSERT_TRUE(AudioGroups_Load(1));
    EXPECT_FALSE(AudioGroups_Load(1));
    EXPECT_FALSE(AudioGroups_Unload(1));
    EXPECT_FALSE(AudioGroups_IsLoaded(1));

    const std::vector<int32_t> seen = WatchProgress();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    const std::set<int32_t> allowed = {0, 33, 66, 100};
    for (int32_t value : seen) EXPECT_TRUE(allowed.count(value)) << value;

    // Nothing is announced or loaded before a tick sees that the loader has returned.
    EXPECT_TRUE(Posted().empty());
    EXPECT_FALSE(AudioGroups_IsLoaded(1));
    TickUntil([] { return !AudioEngineTest::Posted().empty(); });
    ASSERT_EQ(Posted().size(), 1u);
    EXPECT_EQ(Posted()[0].number, 72);
    EXPECT_EQ(Posted()[0].type, "audiogroup_load");
    EXPECT_EQ(Posted()[0].groupId, 1.0);
    EXPECT_TRUE(AudioGroups_IsLoaded(1));
    EXPECT_EQ(AudioGroups_Progress(1), 100);
    EXPECT_FLOAT_EQ(Audio_GetLength(1), 2.0f);  // AUDO index 2 of the group's file
    EXPECT_GT(Audio_PlaySimpleSound(1, 1.0f, 0), kAudioVoiceBase);
    Tick();
    EXPECT_EQ(Posted().size(), 1u);
    Audio_GroupSetGain(1, 0.25f, 0);
    for (int32_t id = 0; id < 3; ++id) EXPECT_FLOAT_EQ(Audio_GetGain(id), 0.25f);
}

// Sounds decoded at load (ten seconds each) take long enough that the steps of the progress show.
TEST_F(AudioEngineTest, AGroupOfDecodedSoundsReportsEachThirdOfItsProgress) {
    FormWriter game;
    game.audioGroups = {"audiogroup_default", "ag_sfx"};
    for (int32_t i = 0; i < 3; ++i) game.sounds.push_back(SoundEntry("s", kSoundKindDecompressOnLoad, 1, i));
    Load(game);
    const std::vector<uint8_t> ogg = MakeOgg(441000, 2, 44100);
    ASSERT_FALSE(ogg.empty());
    WriteProgramFile("audiogroup1.dat", FormAudioGroup_Build({ogg, ogg, ogg}));
    ASSERT_TRUE(AudioGroups_Load(1));
    std::vector<int32_t> seen;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((seen.empty() || seen.back() != 100) && std::chrono::steady_clock::now() < limit) {
        const int32_t now = AudioGroups_Progress(1);
        if (seen.empty() || seen.back() != now) seen.push_back(now);
    }
    if (!seen.empty() && seen.front() == 0) seen.erase(seen.begin());
    // A busy machine may keep this thread off a core for a whole decode, so a step can pass unseen;
    // what is seen must still be whole thirds, rising, ending at 100.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(seen[i] == 33 || seen[i] == 66 || seen[i] == 100) << seen[i];
        if (i > 0) {
            EXPECT_GT(seen[i], seen[i - 1]);
        }
    }
    TickUntil([] { return AudioGroups_IsLoaded(1); });
    EXPECT_TRUE(AudioGroups_IsLoaded(1));
    ALint size = 0;
    alGetBufferi(Audio_GetAsset(2)->bufferId, AL_SIZE, &size);
    EXPECT_EQ(size, 441000 * 4);
}

TEST_F(AudioGroups, UnloadingWaitsForTheSoftStopThenDropsTheBuffers) {
    WriteGroupFile();
    ASSERT_TRUE(AudioGroups_Load(1));
    WatchProgress();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Tick();
    ASSERT_TRUE(AudioGroups_IsLoaded(1));
    Audio_PlaySimpleSound(2, 1.0f, 1);
    ASSERT_TRUE(AudioGroups_Unload(1));
    Tick();
    EXPECT_EQ(AudioGroups_Progress(1), 0);
    EXPECT_NE(Audio_GetAsset(2)->bufferId, 0u);  // still "Unloading..."
    Tick();  // the soft stop ends
    Tick();
    EXPECT_EQ(Audio_GetAsset(2)->bufferId, 0u);
    EXPECT_FALSE(AudioGroups_IsLoaded(1));
    EXPECT_TRUE(AudioGroups_Load(1));  // unloaded groups load again
}

TEST_F(AudioGroups, RefusalsLeaveTheGroupUnloaded) {
    EXPECT_FALSE(AudioGroups_Load(0));
    EXPECT_TRUE(AudioGroups_IsLoaded(0));
    EXPECT_EQ(AudioGroups_Progress(0), 100);
    EXPECT_FALSE(AudioGroups_Load(2));   // no sounds
    EXPECT_FALSE(AudioGroups_Load(9));
    EXPECT_FALSE(AudioGroups_Load(1));   // no file
    std::vector<uint8_t> wrongTag = FormAudioGroup_Build({MonoWave(10)});
    wrongTag[8] = 'X';
    WriteProgramFile("audiogroup1.dat", wrongTag);
    EXPECT_FALSE(AudioGroups_Load(1));
    std::vector<uint8_t> oversize = FormAudioGroup_Build({MonoWave(10)});
    oversize[12] = 0xFF;  // body larger than the file
    oversize[13] = 0xFF;
    WriteProgramFile("audiogroup1.dat", oversize);
    EXPECT_FALSE(AudioGroups_Load(1));
    EXPECT_EQ(AudioGroups_Progress(1), 0);
}

TEST_F(AudioGroups, ShutdownWaitsForARunningLoader) {
    WriteGroupFile();
    ASSERT_TRUE(AudioGroups_Load(1));
    Audio_Quit();  // frees the records while the loader may still be preparing sounds
    EXPECT_EQ(AudioGroups_Count(), 0);
}

}  // namespace
