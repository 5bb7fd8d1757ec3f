// tests/game/music_play_test.cpp: the game played with sound under the dummy audio driver: the music
// follows the room without restarting a playing track, and buttons play their click.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/error_report.h"
#include "room/room_commands.h"
#include "sound/audio_group.h"
#include "sound/audio_voice.h"
#include "tests/game/play_harness.h"

namespace play_test {
namespace {

using namespace mincery;

// The id of the voice playing the track, 0 when none plays it.
uint32_t TrackVoice(int32_t track) {
    for (AudioVoice* voice : AudioVoices)
        if (int32_t(voice->soundId) == track && voice->stopping == 0 && Audio_VoiceIsPlaying(voice)) return voice->id;
    return 0;
}

class MusicByRoom : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Start()) << "the game did not start";
        game.Settle();
        ASSERT_EQ(game.Room(), rm_menu);
        // The effects group loads on its own thread; the music lies in the default group.
        for (int i = 0; i < 2000 && !AudioGroups_IsLoaded(1); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            game.Step();
        }
        ASSERT_TRUE(AudioGroups_IsLoaded(1));
    }
    void TearDown() override { game.Stop(); }

    // A stream ends on its decoder's thread, so the frames after a room change take real time.
    void SettleInTime() {
        for (int i = 0; i < 15; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            game.Step();
        }
    }
    void Press(int32_t button) {
        ASSERT_TRUE(game.ClickObject(button)) << "no clickable instance of object " << button;
        SettleInTime();
    }
    void GoTo(int32_t room) {
        Room_Goto(room);
        SettleInTime();
        ASSERT_EQ(game.Room(), room);
    }

    PlayHarness game;
};

TEST_F(MusicByRoom, TheTrackSwitchesBetweenMenusAndLevelsAndKeepsPlayingWithinEach) {
    const uint32_t menuVoice = TrackVoice(msc_menu);
    ASSERT_NE(menuVoice, 0u);
    EXPECT_EQ(TrackVoice(msc_game), 0u);

    Press(btn_start);
    ASSERT_EQ(game.Room(), rm_explain);
    EXPECT_EQ(TrackVoice(msc_menu), menuVoice);

    Press(btn_ok);
    ASSERT_EQ(game.Room(), rm_lev1);
    const uint32_t levelVoice = TrackVoice(msc_game);
    EXPECT_NE(levelVoice, 0u);
    EXPECT_EQ(TrackVoice(msc_menu), 0u);

    GoTo(rm_lev2);
    EXPECT_EQ(TrackVoice(msc_game), levelVoice);

    GoTo(rm_options);
    EXPECT_EQ(TrackVoice(msc_game), 0u);
    const uint32_t menuAgain = TrackVoice(msc_menu);
    EXPECT_NE(menuAgain, 0u);
    EXPECT_NE(menuAgain, menuVoice);  // a stopped track starts over
}

TEST_F(MusicByRoom, PressingAButtonPlaysTheClick) {
    ASSERT_EQ(Audio_FindVoiceBySound(snd_click), nullptr);
    CInstance* start = game.First(btn_start);
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(game.Click(start));
    const AudioVoice* click = Audio_FindVoiceBySound(snd_click);
    ASSERT_NE(click, nullptr);
    EXPECT_GT(click->id, 0u);
}

// Without audio the buttons still work and their sounds report nothing.
TEST(MusicWithoutAudio, TheGamePlaysOnQuietly) {
    PlayHarness game;
    ASSERT_TRUE(game.Start(false, {"-noaudio"}));
    game.Settle();
    ASSERT_EQ(game.Room(), rm_menu);
    Error_ResetState();
    ASSERT_TRUE(game.ClickObject(btn_start));
    game.Settle();
    EXPECT_EQ(game.Room(), rm_explain);
    EXPECT_EQ(ErrorState.lastError, nullptr);
    EXPECT_TRUE(AudioVoices.empty());
    game.Stop();
}

}  // namespace
}  // namespace play_test
