// tests/sound/audio_voice_test.cpp: choosing and stealing voices, soft stops, fades and the
// channel count.
#include <algorithm>
#include <chrono>
#include <thread>

#include "room/room.h"
#include "tests/sound/audio_fixture.h"

namespace {

// Drives the voice pool through the Audio_ calls and checks the outcome twice, in AudioVoices and
// in the OpenAL sources, where voice i plays on source i. An id above kAudioVoiceBase names one
// voice and a small one names a sound, and gain, pause and query calls accept both. Soft stops and
// fades move on in Tick, so the tests count ticks.
class VoicePlayback : public AudioEngineTest {
protected:
    // Asset 0: a plain WAVE sound of two seconds; asset 1: an Ogg sound kept compressed.
    void SetUp() override {
        AudioEngineTest::SetUp();
        FormWriter game;
        game.sounds.push_back(SoundEntry("plain", kSoundKindWave, 0, 0));
        game.sounds.push_back(SoundEntry("ogg", kSoundKindCompressed, 0, 1));
        game.audio = {MonoWave(44100), MakeOgg(44100, 1, 22050)};
        ASSERT_FALSE(game.audio[1].empty());
        Load(game);
    }
    // Stops every voice at once and ticks until the stream workers have let the Ogg ones go.
    void StopEverything() {
        Audio_StopAll(true);
        // A plain voice goes quickly, but an Ogg voice stays active until its worker drops the
        // channel and a later tick sees that, hence up to 200 rounds of 10 ms.
        for (int32_t i = 0; i < 200; ++i) {
            Tick();
            if (std::none_of(AudioVoices.begin(), AudioVoices.end(), [](AudioVoice* v) { return v->active; })) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "voices still active";
    }
};

constexpr int32_t kPlain = 0, kOgg = 1;

TEST_F(VoicePlayback, StealingFollowsPriorityAndNeverTakesAnOggVoiceForAPlainSound) {
    struct Row {
        int32_t busyWith;
        int32_t playing;
        float priority;
        int32_t stolenVoice;  // -1: refused
    };
    // The newcomer needs a higher priority than the voice it takes: 5 against 5 is refused, 6
    // against 5 wins. As all the busy voices tie at 5, the first one is taken. Kind matters in one
    // direction only: an Ogg sound may take a plain voice, not the reverse.
    const Row rows[] = {
        {kPlain, kPlain, 5.0f, -1}, {kPlain, kPlain, 6.0f, 0}, {kPlain, kOgg, 6.0f, 0},
        {kOgg, kPlain, 6.0f, -1},   {kOgg, kOgg, 6.0f, 0},     {kOgg, kOgg, 4.0f, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.busyWith << " " << row.playing << " " << row.priority);
        StopEverything();
        std::vector<int32_t> ids;
        // Looping keeps voices from ending by themselves, so the pool is really full when the
        // newcomer asks.
        for (int32_t i = 0; i < 128; ++i) ids.push_back(Audio_PlaySimpleSound(row.busyWith, 5.0f, 1));
        ASSERT_EQ(AudioVoices.size(), 128u);
        const int32_t played = Audio_PlaySimpleSound(row.playing, row.priority, 0);
        if (row.stolenVoice < 0) {
            EXPECT_EQ(played, -1);
            EXPECT_EQ(int32_t(AudioVoices[0]->id), ids[0]);
        } else {
            // Ids rise with each play, and the stolen voice keeps its place in the pool under the
            // new id.
            EXPECT_GT(played, ids.back());
            EXPECT_EQ(int32_t(AudioVoices[size_t(row.stolenVoice)]->id), played);
            EXPECT_TRUE(Audio_FindVoice(ids[1]) != nullptr);
        }
    }
}

TEST_F(VoicePlayback, ALowerPriorityIsStolenBeforeAnEarlierVoice) {
    for (int32_t i = 0; i < 128; ++i) Audio_PlaySimpleSound(kPlain, 5.0f, 1);
    // Voices 0 to 3 could be taken too, and voice 4 is lower still; only a search through to the
    // lowest priority ends at voice 9.
    AudioVoices[9]->priority = 2.0f;
    AudioVoices[4]->priority = 3.0f;
    const int32_t played = Audio_PlaySimpleSound(kPlain, 6.0f, 0);
    EXPECT_EQ(int32_t(AudioVoices[9]->id), played);
    EXPECT_EQ(GetInt(AudioSources[4], AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(VoicePlayback, ASoftStopIsSilentAtOnceAndStopsTheSourceTwoTicksLater) {
    const int32_t voice = Audio_PlaySimpleSound(kPlain, 1.0f, 1);
    ASSERT_EQ(VoiceState(0), AL_PLAYING);
    Audio_StopSound(voice);
    EXPECT_FALSE(Audio_IsPlaying(voice));
    // Asked by sound index instead of voice id, a voice that is stopping must not count either.
    EXPECT_FALSE(Audio_IsPlaying(kPlain));
    EXPECT_FLOAT_EQ(SourceGain(0), 0.0f);
    Tick();
    EXPECT_TRUE(AudioVoices[0]->active);
    EXPECT_EQ(VoiceState(0), AL_PLAYING);
    // Working the gain out again from voice and sound during the tick would make the stopping
    // voice audible.
    EXPECT_FLOAT_EQ(SourceGain(0), 0.0f);
    Tick();
    EXPECT_FALSE(AudioVoices[0]->active);
    EXPECT_EQ(VoiceState(0), AL_STOPPED);
}

TEST_F(VoicePlayback, FadesAdvanceOncePerTickAndClampToOne) {
    CurrentRoom = nullptr;  // 30 frames per second
    const int32_t voice = Audio_PlaySimpleSound(kPlain, 1.0f, 1);
    Audio_SetGain(kPlain, 0.0f, 100);  // 100 / 33: three ticks of -1/3
    // The fourth value belongs to the tick after the fade: the gain rests at 0 and does not go on
    // to -1/3.
    const float expected[] = {2.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f};
    for (float gain : expected) {
        Tick();
        EXPECT_NEAR(Audio_GetGain(kPlain), gain, 1e-6f);
        EXPECT_NEAR(SourceGain(0), gain, 1e-6f);
    }

    Audio_SetGain(kPlain, 1.5f, 1000);  // 30 ticks of +0.05, stopped at 1
    // At 0.05 a tick the gain reaches 1 after 20 ticks; without the clamp 25 ticks would give
    // 1.25. The set without a duration below is not clamped and does reach 1.5.
    Tick(25);
    EXPECT_FLOAT_EQ(Audio_GetGain(kPlain), 1.0f);
    Audio_SetGain(kPlain, 1.5f, 0);
    EXPECT_FLOAT_EQ(Audio_GetGain(kPlain), 1.5f);

    Audio_SetGain(voice, 0.5f, 0);
    EXPECT_FLOAT_EQ(Audio_GetGain(voice), 0.5f);
    EXPECT_FLOAT_EQ(SourceGain(0), 0.75f);  // voice gain by sound gain
}

TEST_F(VoicePlayback, ChannelCountsRoundUpAndPitchIsClamped) {
    // Zero still leaves four channels, and the rounding is coarser than to the next even number: 7
    // gives 10.
    const std::pair<int32_t, int32_t> counts[] = {{5, 6}, {0, 4}, {3, 6}, {7, 10}, {128, 128}};
    for (const auto& [asked, result] : counts) {
        Audio_SetChannelCount(asked);
        EXPECT_EQ(Audio_GetChannelCount(), result) << asked;
        EXPECT_EQ(AudioMaxVoices, result);
    }
    Audio_SetPitch(kPlain, 0.0f);
    // The float comparison is tight enough to tell 0.0039 from 1/256, which is 0.00390625.
    EXPECT_FLOAT_EQ(Audio_GetPitch(kPlain), 0.0039f);
    Audio_SetPitch(kPlain, 1000.0f);
    EXPECT_FLOAT_EQ(Audio_GetPitch(kPlain), 256.0f);
}

TEST_F(VoicePlayback, AnOggSoundOnASourceWithoutAStreamChannelIsRefused) {
    Audio_SetChannelCount(5);  // 6 sources: 4 and 5 have no channel
    // These take sources 0 to 3 at priority 1. The next sound has the same priority and cannot
    // steal, so it is left with source 4, which suits a plain sound only.
    for (int32_t i = 0; i < 4; ++i) Audio_PlaySimpleSound(kPlain, 1.0f, 1);
    EXPECT_EQ(Audio_PlaySimpleSound(kOgg, 1.0f, 0), -1);
    EXPECT_GT(Audio_PlaySimpleSound(kPlain, 1.0f, 0), kAudioVoiceBase);
}

TEST_F(VoicePlayback, MissingSoundsAndOffSwitchesGiveTheirNeutralResults) {
    // A missing sound gives 0, while an engine that is switched off gives -1 below.
    EXPECT_EQ(Audio_PlaySimpleSound(42, 1.0f, 0), 0);
    EXPECT_FALSE(Audio_IsPlaying(42));
    EXPECT_STREQ(Audio_GetName(42), "<undefined>");
    EXPECT_STREQ(Audio_GetName(kOgg), "ogg");
    EXPECT_EQ(Audio_GetType(kOgg), 0);
    NewAudioEngine = false;
    EXPECT_EQ(Audio_PlaySimpleSound(kPlain, 1.0f, 0), -1);
    EXPECT_FLOAT_EQ(Audio_GetPitch(kPlain), 1.0f);
    NewAudioEngine = true;
    AudioDisabled = true;  // "-noaudio"
    EXPECT_EQ(Audio_PlaySimpleSound(kPlain, 1.0f, 0), -1);
    EXPECT_FALSE(Audio_Exists(kPlain));
    EXPECT_EQ(Audio_GetType(kPlain), -1);
    Audio_Init(nullptr);
    EXPECT_FALSE(NewAudioEngine);
    // Both switches are globals, so they are put back before the fixture's teardown and the tests
    // that follow.
    AudioDisabled = false;
    NewAudioEngine = true;
}

TEST_F(VoicePlayback, PauseAndResumeFollowTheSource) {
    const int32_t voice = Audio_PlaySimpleSound(kPlain, 1.0f, 1);
    // Pausing by sound index has to reach the voice, which is then queried by its own id.
    Audio_PauseSound(kPlain);
    EXPECT_TRUE(Audio_IsPaused(voice));
    EXPECT_TRUE(Audio_IsPlaying(voice));  // a paused voice still counts as playing
    Audio_ResumeAll();
    EXPECT_FALSE(Audio_IsPaused(kPlain));
    EXPECT_EQ(VoiceState(0), AL_PLAYING);
}

}  // namespace
