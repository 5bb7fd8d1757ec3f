// tests/game/game_audio_test.cpp: the puzzle's sounds as the audio engine finds them: the embedded container's
// sound and group tables, the effects' group file and the streamed music, read from beside the program
// (this test runs from the same folder as mincery).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/platform_paths.h"
#include "game/asset_ids.h"
#include "game/game_data_embedded.h"
#include "library/async_requests.h"
#include "library/ds/ds_async_maps.h"
#include "library/ds/ds_map.h"
#include "resources/game_data.h"
#include "sound/audio_flags.h"
#include "sound/audio_group.h"
#include "sound/audio_ogg.h"
#include "sound/audio_sound.h"
#include "sound/audio_tick.h"
#include "sound/audio_voice.h"
#include "tests/sound/mixer_fixture.h"

namespace {

using namespace mincery;

// Brings up the audio engine on the embedded container for each test. SetUp feeds the audio chunks
// to their loaders before initialising the engine, and TearDown shuts the engine down before the
// container block is withdrawn.
class GameAudio : public MixerTest {
protected:
    void SetUp() override {
        DsMap_InstallAsyncHooks();
        MixerTest::SetUp();
        AudioDisabled = false;
        NewAudioEngine = true;
        AudioMaxVoices = 31;
        // A writable copy of the embedded data. The loaders receive pointers into it, so the
        // vector must not be resized while the engine is up.
        bytes_.assign(MinceryGameData, MinceryGameData + MinceryGameDataSize);
        // Starts past the container's 8-byte header. A chunk is a 4-byte tag, a 4-byte size and
        // the body, so one at 8 with size 100 has its body at 16 and the next chunk at 116. Tags
        // other than these three are skipped.
        GameData_SetBlock(bytes_.data(), uint32_t(bytes_.size()));
        // The audio chunks, read in container order as the loader does.
        for (uint32_t at = 8; at + 8 <= bytes_.size();) {
            const std::string tag(reinterpret_cast<const char*>(&bytes_[at]), 4);
            uint32_t size = 0;
            std::memcpy(&size, &bytes_[at + 4], 4);
            const uint8_t* body = &bytes_[at + 8];
            if (tag == "SOND") Audio_Load(body, size, bytes_.data());
            if (tag == "AGRP") AudioGroup_Load(body, size, bytes_.data());
            if (tag == "AUDO") Audio_WAVs(body, size, bytes_.data(), 0);
            at += 8 + size;
        }
        Audio_Init(nullptr);
        Audio_Prepare();
    }
    // Audio_Quit comes first, while the container block is still set and bytes_ is alive. The
    // hooks and the block are global, so they are reset to keep one test's state out of the next.
    void TearDown() override {
        Audio_Quit();
        AsyncRequests_Clear();
        Async_Hooks = AsyncEventHooks{};
        GameData_SetBlock(nullptr, 0);
        MixerTest::TearDown();
    }

    std::vector<uint8_t> bytes_;
};

TEST_F(GameAudio, TheContainerListsTheFiveSoundsAndThreeGroups) {
    struct Want {
        int32_t index;
        const char* name;
        const char* fileName;
        bool streamed;
        float volume;
        int32_t group;
        int32_t audoIndex;
    };
    // The effects belong to group 1 and their audoIndex counts entries in its file, in a different
    // order from this list: chop 0, click 1, mover 2. The streamed tracks have no entry, hence -1.
    const Want wants[] = {
        {snd_click, "snd_click", "snd_click.wav", false, 1.0f, 1, 1},
        {snd_mover, "snd_mover", "snd_mover.wav", false, 1.0f, 1, 2},
        {snd_chop, "snd_chop", "snd_chop.wav", false, 0.48f, 1, 0},
        {msc_menu, "msc_menu", "msc_menu.ogg", true, 0.5f, 0, -1},
        {msc_game, "msc_game", "msc_game.ogg", true, 0.5f, 0, -1},
    };
    ASSERT_EQ(Audio_GetSoundCount(), kSoundCount);
    for (const Want& w : wants) {
        SCOPED_TRACE(w.name);
        EXPECT_STREQ(Audio_GetSoundName(w.index), w.name);
        const AudioSound* sound = Audio_GetAsset(w.index);
        ASSERT_NE(sound, nullptr);
        // The record's name holds the file name; the asset name checked above comes from
        // Audio_GetSoundName.
        EXPECT_STREQ(sound->name, w.fileName);
        EXPECT_EQ(sound->streamed, w.streamed);
        // Holds the effects to being uncompressed; for a streamed track the condition is false
        // whatever the flag says.
        EXPECT_FALSE(sound->compressed && !w.streamed);
        EXPECT_FLOAT_EQ(sound->gain, w.volume);
        EXPECT_EQ(sound->group, w.group);
        EXPECT_EQ(sound->audoIndex, w.audoIndex);
        EXPECT_EQ(sound->audoEntry, nullptr);  // nothing lies in the container itself
    }
    ASSERT_EQ(AudioGroups_Count(), 3);
    EXPECT_STREQ(AudioGroups_GetName(0), "audiogroup_default");
    EXPECT_STREQ(AudioGroups_GetName(1), "ag_sfx");
    EXPECT_STREQ(AudioGroups_GetName(2), "ag_music");
}

TEST_F(GameAudio, LoadingTheEffectsGroupGivesEachEffectItsLength) {
    ASSERT_TRUE(PlatformPaths_FileExists(PlatformPaths_InProgramFolder("audiogroup1.dat")));
    ASSERT_TRUE(AudioGroups_Load(1));
    // Loading finishes in the background and needs Audio_Tick to move it on. The loop gives up
    // after 2000 waits of 5 ms, roughly ten seconds, and the assertion after it then fails.
    for (int32_t i = 0; i < 2000 && !AudioGroups_IsLoaded(1); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Audio_Tick();
    }
    ASSERT_TRUE(AudioGroups_IsLoaded(1));
    // The loaded event reaches the next frame's asynchronous pass with its map.
    static std::vector<std::pair<int32_t, int32_t>> delivered;
    // Static because the callback captures nothing and so could not reach an ordinary local.
    // Clearing it keeps results of an earlier run in the same process out of the comparison.
    delivered.clear();
    AsyncRequests_Perform([](int32_t number, int32_t map) {
        delivered.push_back({number, DsMap_Get(map) ? DsMap_Get(map)->Size() : -1});
    });
    // Exactly one event, number 72, whose map holds two entries. A size of -1 would mean that the
    // map was already gone when the callback ran.
    EXPECT_EQ(delivered, (std::vector<std::pair<int32_t, int32_t>>{{72, 2}}));
    EXPECT_NEAR(Audio_GetLength(snd_click), 0.05f, 1e-4f);
    EXPECT_NEAR(Audio_GetLength(snd_mover), 0.04f, 1e-4f);
    EXPECT_NEAR(Audio_GetLength(snd_chop), 0.15f, 1e-4f);
    EXPECT_GT(Audio_PlaySimpleSound(snd_chop, 1.0f, 0), kAudioVoiceBase);
}

// Each track is found beside the program, examined for its length, and decodes whole to that many frames
// of sound that is not silence.
TEST_F(GameAudio, TheMusicIsFoundBesideTheProgramAndDecodes) {
    for (const int32_t id : {int32_t(msc_menu), int32_t(msc_game)}) {
        AudioSound* asset = Audio_GetAsset(id);
        ASSERT_NE(asset, nullptr);
        SCOPED_TRACE(asset->name);
        const float length = Audio_GetLength(id);
        EXPECT_GE(length, 3.0f);
        EXPECT_LE(length, 10.0f);
        EXPECT_EQ(asset->sampleRate, 44100u);

        std::ifstream in(PlatformPaths_InProgramFolder(asset->name), std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(file.empty());
        char name[] = "music";
        // A temporary record over the whole file, so that the track is decoded in one go into a
        // single buffer instead of being streamed.
        AudioSound whole;
        whole.name = name;
        whole.oggData = file.data();
        whole.oggSize = uint32_t(file.size());
        const ALuint buffer = DecompressOgg(&whole);
        whole.name = nullptr;  // not the record's to free
        ASSERT_NE(buffer, 0u);
        alBufferTakeData(buffer);
        const ALbuffer_struct* pcm = Buffer(buffer);
        ASSERT_NE(pcm, nullptr);
        // Frames are counted per moment, not per channel: a track of 3 seconds at 44100 Hz has
        // 132300, mono or stereo.
        EXPECT_EQ(int64_t(pcm->frameCount), asset->totalSamples);
        const auto* samples = static_cast<const int16_t*>(pcm->data);
        int32_t loudest = 0;
        // The size is in bytes, so halving it gives the 16-bit samples of all channels together.
        // The peak is kept in 32 bits because the magnitude of -32768 does not fit in 16.
        for (int32_t i = 0; i < pcm->size / 2; ++i) loudest = std::max(loudest, std::abs(int32_t(samples[i])));
        EXPECT_GT(loudest, 3000);
        // Full scale on either side fails: 32767 equals the bound and -32768 counts as 32768.
        EXPECT_LT(loudest, 32767);  // no clipping
        alDeleteBuffers(1, &buffer);
    }
}

}  // namespace
