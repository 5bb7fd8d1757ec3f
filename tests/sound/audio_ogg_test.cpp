// tests/sound/audio_ogg_test.cpp: Ogg Vorbis made at test time, streamed by the workers from memory
// and from a file, looped inside a block, and decoded whole at load.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/memory_manager.h"
#include "core/platform_paths.h"
#include "sound/audio_ogg.h"
#include "tests/runner/console_log.h"
#include "tests/sound/audio_fixture.h"

namespace {

constexpr int32_t kShortFrames = 3000;  // 6000 bytes of mono PCM: less than one block

class AudioOgg : public AudioEngineTest {
protected:
    void SetUp() override {
        AudioEngineTest::SetUp();
        shortOgg = MakeOgg(kShortFrames, 1, 22050);
        longOgg = MakeOgg(40000, 2, 44100);
        ASSERT_FALSE(shortOgg.empty());
        ASSERT_FALSE(longOgg.empty());
    }
    // Waits (ticking) until `done` holds; false after two seconds.
    template <typename Done>
    bool TickUntil(Done done) {
        for (int32_t i = 0; i < 400; ++i) {
            Tick();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool ChannelActive(int32_t source) {
        SOggChannel* channel = COggAudio::FindChannel(source);
        COggThread* worker = COggAudio::GetWorker(source);
        MutexGuard hold(worker->lock);
        return channel->active;
    }
    ALint BufferSize(ALuint buffer) {
        ALint size = -1;
        alGetBufferi(buffer, AL_SIZE, &size);
        return size;
    }

    std::vector<uint8_t> shortOgg, longOgg;
};

TEST_F(AudioOgg, DecodedAtLoadToItsWholeLength) {
    FormWriter game;
    game.sounds.push_back(SoundEntry("short", kSoundKindDecompressOnLoad, 0, 0));
    game.sounds.push_back(SoundEntry("long", kSoundKindDecompressOnLoad, 0, 1));
    game.audio = {shortOgg, longOgg};
    Load(game);
    EXPECT_EQ(BufferSize(Audio_GetAsset(0)->bufferId), kShortFrames * 2);
    EXPECT_EQ(BufferSize(Audio_GetAsset(1)->bufferId), 40000 * 4);
    EXPECT_NEAR(Audio_GetLength(1), 40000.0f / 44100.0f, 1e-5f);
    EXPECT_FALSE(Audio_GetAsset(1)->OggBacked());
}

TEST_F(AudioOgg, ALoopingStreamRewindsInsideOneBlock) {
    FormWriter game;
    game.sounds.push_back(SoundEntry("short", kSoundKindCompressed, 0, 0));
    game.audio = {shortOgg};
    Load(game);
    const int32_t voice = Audio_PlaySimpleSound(0, 1.0f, 1);
    ASSERT_GT(voice, kAudioVoiceBase);
    SOggChannel* channel = COggAudio::FindChannel(0);
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(TickUntil([&] { return GetInt(AudioSources[0], AL_BUFFERS_QUEUED) == 2; }));
    // The first block holds the whole stream, then its start again.
    EXPECT_EQ(BufferSize(channel->buffers[0]), 16384);
    const uint8_t* half = channel->samples;
    EXPECT_EQ(std::memcmp(half + kShortFrames * 2, half, 16384 - kShortFrames * 2), 0);
    EXPECT_TRUE(Audio_IsPlaying(voice));
    EXPECT_NEAR(Audio_GetLength(0), float(kShortFrames) / 22050.0f, 1e-5f);
}

TEST_F(AudioOgg, AStreamThatEndsReleasesItsVoiceAtTheNextTick) {
    FormWriter game;
    game.sounds.push_back(SoundEntry("short", kSoundKindCompressed, 0, 0));
    game.audio = {shortOgg};
    Load(game);
    const int32_t voice = Audio_PlaySimpleSound(0, 1.0f, 0);
    ASSERT_TRUE(TickUntil([&] { return GetInt(AudioSources[0], AL_BUFFERS_QUEUED) > 0; }));
    EXPECT_EQ(BufferSize(COggAudio::FindChannel(0)->buffers[0]), kShortFrames * 2);
    // Mix until the worker sees the source stop and lets the channel go.
    for (int32_t i = 0; i < 400 && ChannelActive(0); ++i) {
        device->MixUpdates(4);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(ChannelActive(0));
    EXPECT_TRUE(AudioVoices[0]->active);
    Tick();
    EXPECT_FALSE(AudioVoices[0]->active);
    EXPECT_FALSE(Audio_IsPlaying(voice));
}

TEST_F(AudioOgg, AStreamThatCannotOpenIsReleasedInsteadOfPlayingForever) {
    FormWriter game;
    game.sounds.push_back(SoundEntry("broken", kSoundKindCompressed, 0, 0));
    game.audio = {std::vector<uint8_t>(5000, 0x5A)};
    Load(game);
    const int32_t voice = Audio_PlaySimpleSound(0, 1.0f, 1);
    EXPECT_TRUE(Audio_IsPlaying(voice));
    EXPECT_TRUE(TickUntil([&] { return !AudioVoices[0]->active; }));
    EXPECT_FALSE(Audio_IsPlaying(voice));
}

TEST_F(AudioOgg, AMixerErrorAtTheStartIsReportedByTheWorker) {
    FormWriter game;
    game.sounds.push_back(SoundEntry("short", kSoundKindCompressed, 0, 0));
    game.audio = {shortOgg};
    Load(game);
    COggThread* worker = COggAudio::GetWorker(0);
    ASSERT_NE(worker, nullptr);
    // The mixer's error word, as an output device that failed to open leaves it.
    Al_SetDeviceError(AL_INVALID_VALUE);
    ASSERT_GE(COggAudio::PlaySound(0, Audio_GetAsset(0), false, 0.0f, 1), 0);
    auto said = [&] {
        MutexGuard hold(worker->lock);
        return std::string(worker->messages);
    };
    DebugConsoleLog console;
    for (int32_t i = 0; i < 400 && said().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(said(), "AL Error a003 detaching buffer");
    // The next tick hands the message to the debug console once.
    Tick();
    EXPECT_EQ(said(), "");
    EXPECT_EQ(console.Take(), "(0): AL Error a003 detaching buffer");
    Tick();
    EXPECT_EQ(console.Take(), "");
}

TEST_F(AudioOgg, StreamsFromItsFileSeeksWhilePausedAndAMissingFileStartsNothing) {
    // The program folder is shared by test processes running side by side.
    const std::string music = "msc_test_" + std::to_string(getpid());
    FormWriter game;
    game.sounds.push_back(SoundEntry(music, kSoundKindStreamed, 0, -1));
    game.sounds.push_back(SoundEntry("msc_missing", kSoundKindStreamed, 0, -1));
    Load(game);
    WriteProgramFile(music + ".ogg", longOgg);

    const int32_t missing = Audio_PlaySimpleSound(1, 1.0f, 1);
    EXPECT_GT(missing, kAudioVoiceBase);
    EXPECT_FALSE(AudioVoices[0]->active);
    EXPECT_FALSE(Audio_IsPlaying(missing));

    const int32_t voice = Audio_PlaySimpleSound(0, 1.0f, 1);
    EXPECT_EQ(Audio_GetType(0), 1);
    ASSERT_TRUE(TickUntil([&] { return GetInt(AudioSources[0], AL_BUFFERS_QUEUED) == 2; }));
    EXPECT_EQ(BufferSize(COggAudio::FindChannel(0)->buffers[0]), 16384);
    EXPECT_NEAR(Audio_GetLength(voice), 40000.0f / 44100.0f, 1e-5f);

    Audio_PauseSound(voice);
    EXPECT_TRUE(Audio_IsPaused(voice));
    Audio_SetTrackPos(voice, 0.5f);
    ASSERT_TRUE(TickUntil([&] {
        MutexGuard hold(COggAudio::GetWorker(0)->lock);
        return COggAudio::FindChannel(0)->command == 0;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the worker has finished the seek
    EXPECT_EQ(VoiceState(0), AL_PAUSED);
    EXPECT_EQ(GetInt(AudioSources[0], AL_BUFFERS_QUEUED), 2);
    EXPECT_NEAR(Audio_GetTrackPos(voice), 0.5f, 1e-5f);

    Audio_StopSound(voice);  // soft: stopped at once two ticks later, released once the channel ends
    EXPECT_TRUE(TickUntil([&] { return !AudioVoices[0]->active; }));
}

// Names come from the game data: one that leads out of the program folder (absolute, "..", or
// through a link) is not found, and only a regular file is opened.
TEST_F(AudioOgg, StreamedNamesStayInTheProgramFolderAndOpenOnlyRegularFiles) {
    const std::string tag = std::to_string(getpid());
    char pattern[] = "/tmp/oggoutsideXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string outside = std::string(pattern) + "/outside.ogg";
    std::ofstream(outside, std::ios::binary).write(reinterpret_cast<const char*>(shortOgg.data()), std::streamsize(shortOgg.size()));
    const std::string folder = PlatformPaths_ProgramFolder();
    const std::string link = "msc_link_" + tag + ".ogg", pipe = "msc_pipe_" + tag + ".ogg", inside = "msc_in_" + tag + ".ogg";
    ASSERT_EQ(symlink(outside.c_str(), (folder + link).c_str()), 0);
    ASSERT_EQ(mkfifo((folder + pipe).c_str(), 0600), 0);
    WriteProgramFile(inside, shortOgg);
    programFiles.push_back(folder + link);
    programFiles.push_back(folder + pipe);

    const std::string pipePath = folder + pipe;
    std::string climb = "../";
    for (size_t at = 1; at < folder.size(); ++at) climb += folder[at] == '/' ? "../" : "";
    struct Case {
        std::string name;
        bool found;
    };
    const Case cases[] = {{outside, false}, {climb + outside.substr(1), false}, {link, false}, {pipe, false}, {inside, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSound sound;
        sound.streamed = true;
        sound.name = const_cast<char*>(c.name.c_str());
        EXPECT_EQ(Ogg_ResolvePath(&sound), c.found);
        // Whatever was resolved, opening it never blocks and only a regular file streams.
        sound.path = sound.path ? sound.path : const_cast<char*>(pipePath.c_str());
        OggStream* stream = Ogg_OpenSound(&sound, [](void*, const char*) {}, nullptr);
        EXPECT_EQ(stream != nullptr, c.found);
        Ogg_CloseSound(stream);
        if (c.found) MemoryManager_Free(sound.path);
        sound.name = sound.path = nullptr;
    }
    std::filesystem::remove_all(pattern);
}

}  // namespace
