// tests/sound/legacy_sound_test.cpp: the legacy samples' four rotating sources and volume fades, and
// the music player's media command texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/platform_paths.h"
#include "sound/audio_flags.h"
#include "sound/legacy_sound_table.h"
#include "sound/sound_builtins.h"
#include "tests/core/builtin_call.h"
#include "tests/core/env_scope.h"

#include "host/audio/mci_stand_in.h"
#include "sound/legacy_samples.h"
#include "sound/mp3_player.h"
#include "sound/sound_hardware.h"
#include "resources/chunk_readers.h"
#include "resources/game_data.h"
#include "tests/sound/audio_fixture.h"
#include "tests/sound/mixer_fixture.h"
#include "tests/sound/wave_bytes.h"

namespace {

// Covers the sound path used while the new engine is off, from the bottom up: sample slots with
// their sources, the sound table that fills those slots from game data or files, and the music
// player, which talks in media command strings. A table entry has slot -1 until its sample is
// loaded, at once if flagged or else on first use. Slots and table run on the mixer fixture, where
// time passes only when a test mixes; the music tests compare the recorded commands word for word.
// Fades at all levels count frames of 33 ms.
class LegacySamples : public MixerTest {
protected:
    void SetUp() override {
        MixerTest::SetUp();
        // The length is seconds by rate by bytes per sample, 176400 bytes in all, far longer than
        // these tests play.
        std::vector<uint8_t> pcm(2 * 44100 * 2, 0);  // two seconds of mono 16-bit silence
        wave = wave_bytes::File({{"fmt ", wave_bytes::Format(1, 1, 44100, 16)}, {"data", pcm}});
        slot = Slot_AddSample(wave.data(), int32_t(wave.size()), 0);
        sample = Slot_Get(slot)->sample;
        ASSERT_NE(sample, nullptr);
    }
    void TearDown() override {
        // The samples' sources belong to the mixer, so they go before the base class takes it
        // down.
        Slot_Clear();
        MixerTest::TearDown();
    }

    // A member and not a local of SetUp, so the bytes outlast a slot that reads them in place.
    std::vector<uint8_t> wave;
    int32_t slot = -1;
    // Borrowed from the slot, which Slot_Clear empties; it must not be freed here.
    LegacySample* sample = nullptr;
};

TEST_F(LegacySamples, FivePlaysRotateFourSourcesAndRestartTheOldest) {
    // The name travels with the slot because its extension decides between a sample and the music
    // player.
    for (int play = 0; play < 5; ++play) Sound_Play("hit.wav", slot, false);
    for (const ALuint source : sample->sources) EXPECT_EQ(GetInt(source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(sample->next, 1);  // the fifth play went to the first source again
    EXPECT_TRUE(Sound_IsPlaying("hit.wav", slot));
    // One stop has to reach all four sources, not just the one started last.
    Sound_Stop("hit.wav", slot);
    EXPECT_FALSE(Sound_IsPlaying("hit.wav", slot));
}

TEST_F(LegacySamples, FadesStepOncePerFrameAtThirtyFramesPerSecond) {
    Sound_Play("hit.wav", slot, true);
    // 1000 ms at 33 ms a frame: 30 steps of -1/30.
    Sound_SetVolume(slot, 0.0f, 1000);
    EXPECT_EQ(sample->fadeFramesLeft, 30);
    EXPECT_FLOAT_EQ(sample->fadeStep, -1.0f / 30.0f);
    // The argument is an overall factor on the source gain: 0.5 by 29/30 reaches the source, while
    // the sample's own volume stays 29/30.
    Slot_TickFades(0.5f);
    EXPECT_NEAR(sample->volume, 29.0f / 30.0f, 1e-6);
    EXPECT_NEAR(Source(sample->sources[0])->gain, 0.5f * 29.0f / 30.0f, 1e-6);
    EXPECT_FLOAT_EQ(Source(sample->sources[1])->gain, 1.0f);  // not playing: left alone
    // That makes 39 more calls for the 29 frames left, so the last ten must change nothing.
    for (int frame = 1; frame < 40; ++frame) Slot_TickFades(1.0f);
    EXPECT_EQ(sample->fadeFramesLeft, 0);
    EXPECT_FLOAT_EQ(sample->volume, 0.0f);  // clamped, not overshot

    // No time at all is still one step.
    Sound_SetVolume(slot, 0.5f, 0);
    // With a count of zero the step would be 0.5 divided by 0.
    EXPECT_EQ(sample->fadeFramesLeft, 1);
    Slot_TickFades(1.0f);
    EXPECT_FLOAT_EQ(sample->volume, 0.5f);
}

TEST_F(LegacySamples, BytesThatAreNoWaveFileGiveASilentSlot) {
    const uint8_t junk[] = {'I', 'D', '3', 0, 1, 2, 3, 4};
    const int32_t mp3 = Slot_AddSample(junk, int32_t(sizeof junk), 0);
    // The slot number is valid although nothing was loaded, so whoever uses a slot has to allow
    // for a null sample.
    EXPECT_EQ(Slot_Get(mp3)->sample, nullptr);
    // Upper case is no music name: it plays the (missing) sample, which does nothing.
    Host_MciClearCommands();
    Sound_Play("intro.MP3", mp3, false);
    EXPECT_TRUE(Host_MciCommands().empty());
    EXPECT_FALSE(Sound_IsPlaying("intro.MP3", mp3));
}

// Legacy sounds added from files and driven by their built-ins while the new engine is off.
class LegacyTable : public MixerTest {
protected:
    void SetUp() override {
        MixerTest::SetUp();
        // The registry is global: it is emptied first so that it holds just the sound functions,
        // and emptied again in TearDown.
        Builtin_FreeAll();
        RegisterSoundFunctions();
        wasNewEngine = NewAudioEngine;
        NewAudioEngine = false;
        // Script file names resolve in the save area first: the sound lies there.
        char pattern[] = "/tmp/legacysoundXXXXXX";
        // mkdtemp writes the unique name into the pattern itself, which keeps test processes
        // running side by side apart.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // The save directory is derived from this variable and the game name, so both are set
        // before the first Platform_GetSaveDirectory call.
        xdg.emplace("XDG_DATA_HOME", root.c_str());
        PlatformPaths_SetGameName("legacy");
        std::filesystem::create_directories(Platform_GetSaveDirectory());
        path = "legacy.wav";
        const std::vector<uint8_t> wave =
            wave_bytes::File({{"fmt ", wave_bytes::Format(1, 1, 22050, 16)}, {"data", std::vector<uint8_t>(4410, 0)}});
        for (const std::string& at : {Platform_GetSaveDirectory() + path, root + "/outside.wav"})
            std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
    }
    void TearDown() override {
        // Table and slots are cleared while the mixer still exists, since sounds may be playing
        // when a test ends.
        Sound_Free();
        Slot_Clear();
        Builtin_FreeAll();
        std::filesystem::remove_all(root);
        xdg.reset();
        PlatformPaths_SetGameName("");
        // The chunk test points the block at a vector local to its body, which is gone by now, so
        // no later test may find it set.
        GameData_SetBlock(nullptr, 0);
        NewAudioEngine = wasNewEngine;
        MixerTest::TearDown();
    }
    // Mixes a tenth of a second, reading whatever the playing sources read.
    void Mix() { device->MixUpdates(3); }

    std::string root, path;
    // Optional, because the variable can be set only once root is known and is restored by hand in
    // TearDown.
    std::optional<EnvScope> xdg;
    bool wasNewEngine = true;
};

TEST_F(LegacyTable, ReadsTheSoundChunksAndPreloadsFlaggedSounds) {
    FormWriter game;
    game.sounds.push_back(SoundEntry("hit", kSoundKindWave, 1, 0));   // preloaded
    game.sounds.push_back(SoundEntry("late", kSoundKindWave, 0, 0));  // loaded on first use
    game.sounds.push_back(SoundEntry("lost", kSoundKindWave, 1, 7));  // no such AUDO entry
    game.audio = {MonoWave(100)};
    FormLayout layout;
    const std::vector<uint8_t> bytes = game.Build(&layout);
    // The block and both chunk readers are given pointers into bytes, so the vector has to stay in
    // place until the last check.
    GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
    const FormChunkSpan* sond = FormLayout_Find(layout, "SOND");
    const FormChunkSpan* audo = FormLayout_Find(layout, "AUDO");
    ASSERT_TRUE(Sound_Init(bytes.data() + sond->dataOffset, sond->size, bytes.data()));
    ASSERT_TRUE(Wave_Init(bytes.data() + audo->dataOffset, audo->size, bytes.data()));
    // Preloading needs the sounds of SOND and the data of AUDO, so this comes after both Init
    // calls.
    ASSERT_TRUE(Sound_Prepare());
    ASSERT_EQ(Sound_Count(), 3);
    EXPECT_STREQ(Sound_GetName(0), "hit");
    EXPECT_GE(Sound_Get(0)->slot, 0);
    EXPECT_NE(Slot_Get(Sound_Get(0)->slot)->sample, nullptr);
    // Read before GetSoundId, because that call loads the sample and fills in the slot.
    EXPECT_EQ(Sound_Get(1)->slot, -1);
    EXPECT_GE(Sound_Get(1)->GetSoundId(), 0);
    EXPECT_EQ(Sound_Get(2)->audoEntry, nullptr);
    // A sound without data keeps its place in the table, so the indices of the others do not
    // shift.
    EXPECT_EQ(Sound_Get(2)->slot, -1);
}

TEST_F(LegacyTable, AddedSoundsPlayFadeAndStopThroughTheBuiltins) {
    // The failed add still uses up index 0, which is why the next sound gets 1.
    EXPECT_EQ(Sound_Add("/no/such/file.wav", 0, true), -1);
    EXPECT_EQ(Sound_Count(), 1);  // the slot stays, empty
    EXPECT_EQ(Sound_Add(path.c_str(), 0, false), 1);
    EXPECT_EQ(Sound_Find(path.c_str()), 1);
    CSound* sound = Sound_Get(1);
    EXPECT_EQ(sound->type, ".wav");
    EXPECT_EQ(sound->slot, -1);  // not preloaded: loaded on first use

    builtin_test::Call("sound_play", {builtin_test::Real(1)});
    ASSERT_GE(sound->slot, 0);
    EXPECT_EQ(builtin_test::Call("sound_isplaying", {builtin_test::Real(1)}).real, 1.0);
    // 330 ms at 33 ms a frame makes 10 frames.
    builtin_test::Call("sound_fade", {builtin_test::Real(1), builtin_test::Real(0), builtin_test::Real(330)});
    EXPECT_EQ(Slot_Get(sound->slot)->sample->fadeFramesLeft, 10);
    EXPECT_EQ(sound->volume, 1.0);  // a fade keeps the stored volume
    builtin_test::Call("sound_stop", {builtin_test::Real(1)});
    EXPECT_EQ(builtin_test::Call("sound_isplaying", {builtin_test::Real(1)}).real, 0.0);

    EXPECT_TRUE(Sound_Delete(1));
    // The first delete emptied the entry, so a second one finds nothing and reports false.
    EXPECT_FALSE(Sound_Delete(1));
    EXPECT_STREQ(Sound_GetName(1), "<undefined>");
}

TEST_F(LegacyTable, ReplacingOrDeletingAPlayingSoundStopsItsVoicesBeforeItsBytesGo) {
    ASSERT_EQ(Sound_Add(path.c_str(), 0, true), 0);
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "sound_replace" : "sound_delete");
        // The file holds 4410 bytes, 2205 samples at 22050 Hz or 0.1 s, and Mix runs about as
        // long. Played once it could be over before the replace; looped it is surely still
        // sounding.
        builtin_test::Call("sound_loop", {builtin_test::Real(0)});
        // Noted now, because the replaced sound moves to another slot and the old one is checked
        // afterwards.
        const int32_t slot = Sound_Get(0)->slot;
        ASSERT_GE(slot, 0);
        Mix();
        ASSERT_EQ(builtin_test::Call("sound_isplaying", {builtin_test::Real(0)}).real, 1.0);
        // The mixer reads the record's bytes: with them freed under a playing source, the next mix
        // reads freed memory (the sanitizers report it).
        EXPECT_TRUE(replace ? Sound_Replace(0, path.c_str(), 0, true) : Sound_Delete(0));
        Mix();
        EXPECT_EQ(Slot_Get(slot)->sample, nullptr) << "the old sample and its sources are gone";
        // A number kept from before the replace therefore finds an empty slot, never another
        // sound.
        EXPECT_TRUE(Slot_Get(slot)->used) << "slot numbers are not given out again";
    }
    EXPECT_FALSE(Sound_Exists(0));
}

TEST_F(LegacyTable, AddedSoundFilesResolveInTheSaveAreaOrTheBundleOnly) {
    // SetUp put a good wave file at root/outside.wav, so a refusal is due to where the file lies.
    // The absolute path and two depths of ".." are tried.
    for (const std::string& name : {root + "/outside.wav", std::string("../outside.wav"), std::string("../../outside.wav")}) {
        SCOPED_TRACE(name);
        const int32_t index = Sound_Add(name.c_str(), 0, true);
        EXPECT_EQ(index, -1);
        // Failed adds append an empty entry too, so the last index is the one this round has just
        // made.
        EXPECT_FALSE(Sound_Replace(Sound_Count() - 1, name.c_str(), 0, true));
    }
    // The same bytes under a plain name in the save area are accepted.
    EXPECT_GE(Sound_Add(path.c_str(), 0, true), 0);
}

class MusicPlayer : public ::testing::Test {
protected:
    void SetUp() override { Host_MciClearCommands(); }
    void TearDown() override {
        // The player's alias outlives a test. Only when the status reads "playing" does a stop
        // also close the alias, so that answer is forced here and the next test starts again at
        // MediaFile1.
        Host_MciSetResponder(Answer);
        answer = "playing";
        Mp3Player_Stop();
        Host_MciSetResponder(nullptr);
        Host_MciClearCommands();
    }
    static int32_t Answer(const char* command, char* reply, uint32_t replySize) {
        // Only commands that begin with "status" get a text; the others just succeed with 0.
        if (std::string(command).find("status") == 0) snprintf(reply, replySize, "%s", answer.c_str());
        return 0;
    }
    // Static because the responder is a plain function without an object; TearDown resets it for
    // the next test.
    static inline std::string answer = "playing";
};

TEST_F(MusicPlayer, MidiNamesPlayTheMp3OfTheSameNameUnderANewAlias) {
    Host_MciSetResponder(Answer);
    SoundHardware hardware;
    hardware.musicVolume = 0.25f;
    // The last three characters give way to "mp3". The volume is sent in thousandths, 0.25 as 250,
    // and the loop flag adds "repeat".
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
    // The status reply "playing" leads to the seek, stop and close, and closing frees number 1 for
    // the new file.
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
    // With this reply StopMusic closes nothing, so MediaFile1 remains taken and the next file
    // needs number 2.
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
    // From 1 to 0.5 in 66 / 33 = 2 frames is a step of -0.25, sent as 750 and then 500.
    hardware.SetMusicVolume(0.5f, 66);  // two frames of 33 ms
    Host_MciClearCommands();
    hardware.Tick();
    hardware.Tick();
    // The fade is over by the third tick, which must send no command.
    hardware.Tick();
    EXPECT_EQ(Host_MciCommands(), (std::vector<std::string>{"setaudio MediaFile1 volume to 750",
                                                            "setaudio MediaFile1 volume to 500"}));
}

TEST_F(MusicPlayer, ANameWithADoubleQuoteSendsNoCommand) {
    // The name stands between double quotes in the open command, so a quote inside would end it
    // early and turn the rest into command words.
    EXPECT_FALSE(Mp3Player_Play("/a.mp3\" type waveaudio alias x", false, 1.0f));
    EXPECT_TRUE(Host_MciCommands().empty());
    // The refusal comes before a number is taken, so the alias is still 0.
    EXPECT_EQ(Mp3Player_Alias(), 0);
}

}  // namespace
