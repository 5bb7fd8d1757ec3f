// tests/sound/legacy_sound_test.cpp: the legacy samples' four rotating sources and volume fades, and
// the music player's media command texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/audio/mci_stand_in.h"
#include "sound/legacy_samples.h"
#include "sound/mp3_player.h"
#include "sound/sound_hardware.h"
#include "tests/sound/mixer_fixture.h"
#include "tests/sound/wave_bytes.h"

namespace {

class LegacySamples : public MixerTest {
protected:
    void SetUp() override {
        MixerTest::SetUp();
        std::vector<uint8_t> pcm(2 * 44100 * 2, 0);  // two seconds of mono 16-bit silence
        wave = wave_bytes::File({{"fmt ", wave_bytes::Format(1, 1, 44100, 16)}, {"data", pcm}});
        slot = Slot_AddSample(wave.data(), int32_t(wave.size()), 0);
        sample = Slot_Get(slot)->sample;
        ASSERT_NE(sample, nullptr);
    }
    void TearDown() override {
        Slot_Clear();
        MixerTest::TearDown();
    }

    std::vector<uint8_t> wave;
    int32_t slot = -1;
    LegacySample* sample = nullptr;
};

TEST_F(LegacySamples, FivePlaysRotateFourSourcesAndRestartTheOldest) {
    for (int play = 0; play < 5; ++play) Sound_Play("hit.wav", slot, false);
    for (const ALuint source : sample->sources) EXPECT_EQ(GetInt(source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(sample->next, 1);  // the fifth play went to the first source again
    EXPECT_TRUE(Sound_IsPlaying("hit.wav", slot));
    Sound_Stop("hit.wav", slot);
    EXPECT_FALSE(Sound_IsPlaying("hit.wav", slot));
}

TEST_F(LegacySamples, FadesStepOncePerFrameAtThirtyFramesPerSecond) {
    Sound_Play("hit.wav", slot, true);
    // 1000 ms at 33 ms a frame: 30 steps of -1/30.
    Sound_SetVolume(slot, 0.0f, 1000);
    EXPECT_EQ(sample->fadeFramesLeft, 30);
    EXPECT_FLOAT_EQ(sample->fadeStep, -1.0f / 30.0f);
    Slot_TickFades(0.5f);
    EXPECT_NEAR(sample->volume, 29.0f / 30.0f, 1e-6);
    EXPECT_NEAR(Source(sample->sources[0])->gain, 0.5f * 29.0f / 30.0f, 1e-6);
    EXPECT_FLOAT_EQ(Source(sample->sources[1])->gain, 1.0f);  // not playing: left alone
    for (int frame = 1; frame < 40; ++frame) Slot_TickFades(1.0f);
    EXPECT_EQ(sample->fadeFramesLeft, 0);
    EXPECT_FLOAT_EQ(sample->volume, 0.0f);  // clamped, not overshot

    // No time at all is still one step.
    Sound_SetVolume(slot, 0.5f, 0);
    EXPECT_EQ(sample->fadeFramesLeft, 1);
    Slot_TickFades(1.0f);
    EXPECT_FLOAT_EQ(sample->volume, 0.5f);
}

TEST_F(LegacySamples, BytesThatAreNoWaveFileGiveASilentSlot) {
    const uint8_t junk[] = {'I', 'D', '3', 0, 1, 2, 3, 4};
    const int32_t mp3 = Slot_AddSample(junk, int32_t(sizeof junk), 0);
    EXPECT_EQ(Slot_Get(mp3)->sample, nullptr);
    // Upper case is no music name: it plays the (missing) sample, which does nothing.
    Host_MciClearCommands();
    Sound_Play("intro.MP3", mp3, false);
    EXPECT_TRUE(Host_MciCommands().empty());
    EXPECT_FALSE(Sound_IsPlaying("intro.MP3", mp3));
}

class MusicPlayer : public ::testing::Test {
protected:
    void SetUp() override { Host_MciClearCommands(); }
    void TearDown() override {
        Host_MciSetResponder(Answer);
        answer = "playing";
        Mp3Player_Stop();
        Host_MciSetResponder(nullptr);
        Host_MciClearCommands();
    }
    static int32_t Answer(const char* command, char* reply, uint32_t replySize) {
        if (std::string(command).find("status") == 0) snprintf(reply, replySize, "%s", answer.c_str());
        return 0;
    }
    static inline std::string answer = "playing";
};

TEST_F(MusicPlayer, MidiNamesPlayTheMp3OfTheSameNameUnderANewAlias) {
    Host_MciSetResponder(Answer);
    SoundHardware hardware;
    hardware.musicVolume = 0.25f;
    hardware.PlayMIDI("/music/theme.mid", true);
    EXPECT_EQ(Host_MciCommands(), (std::vector<std::string>{
                                      "open \"/music/theme.mp3\" type mpegvideo alias MediaFile1",
                                      "set MediaFile1 time format milliseconds",
                                      "set MediaFile1 seek exactly on",
                                      "play MediaFile1 repeat",
                                      "setaudio MediaFile1 volume to 250",
                                  }));
    EXPECT_TRUE(hardware.PlayingMP3());

    // A playing MP3 is stopped first; ".midi" loses only its last three characters.
    Host_MciClearCommands();
    hardware.PlayMIDI("/music/theme.midi", false);
    EXPECT_EQ(Host_MciCommands(), (std::vector<std::string>{
                                      "status MediaFile1 mode",
                                      "seek MediaFile1 to start",
                                      "stop MediaFile1",
                                      "close MediaFile1",
                                      "open \"/music/theme.mmp3\" type mpegvideo alias MediaFile1",
                                      "set MediaFile1 time format milliseconds",
                                      "set MediaFile1 seek exactly on",
                                      "play MediaFile1",
                                      "setaudio MediaFile1 volume to 250",
                                  }));
}

TEST_F(MusicPlayer, AFinishedMp3KeepsItsAliasAndTheNextPlayTakesTheNextNumber) {
    Host_MciSetResponder(Answer);
    answer = "stopped";
    SoundHardware hardware;
    hardware.PlayMP3("/a.mp3", false);
    hardware.StopMusic();
    EXPECT_EQ(Mp3Player_Alias(), 1);
    Host_MciClearCommands();
    hardware.PlayMP3("/b.mp3", false);
    EXPECT_EQ(Host_MciCommands().front(), "open \"/b.mp3\" type mpegvideo alias MediaFile2");
    EXPECT_FALSE(hardware.PlayingMP3());
}

TEST_F(MusicPlayer, MusicFadesSetTheVolumeEachFrame) {
    Host_MciSetResponder(Answer);
    SoundHardware hardware;
    hardware.PlayMP3("/a.mp3", false);
    hardware.SetMusicVolume(0.5f, 66);  // two frames of 33 ms
    Host_MciClearCommands();
    hardware.Tick();
    hardware.Tick();
    hardware.Tick();
    EXPECT_EQ(Host_MciCommands(), (std::vector<std::string>{"setaudio MediaFile1 volume to 750",
                                                            "setaudio MediaFile1 volume to 500"}));
}

TEST_F(MusicPlayer, ANameWithADoubleQuoteSendsNoCommand) {
    EXPECT_FALSE(Mp3Player_Play("/a.mp3\" type waveaudio alias x", false, 1.0f));
    EXPECT_TRUE(Host_MciCommands().empty());
    EXPECT_EQ(Mp3Player_Alias(), 0);
}

}  // namespace
