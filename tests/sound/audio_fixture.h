// tests/sound/audio_fixture.h: the audio engine over an on-demand mixer, fed from a container built
// by the form writer; small WAVE and Ogg files made where the test can see them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/platform_paths.h"
#include "resources/game_data.h"
#include "sound/audio_events.h"
#include "sound/audio_flags.h"
#include "sound/audio_group.h"
#include "sound/audio_sound.h"
#include "sound/audio_tick.h"
#include "sound/audio_voice.h"
#include "tests/sound/mixer_fixture.h"
#include "tests/sound/wave_bytes.h"
#include "tools/packer/formwriter.h"

// A mono 16-bit WAVE file of `frames` frames at 22050 Hz.
inline std::vector<uint8_t> MonoWave(int32_t frames) {
    std::vector<uint8_t> data(size_t(frames) * 2, 0x11);
    return wave_bytes::File({{"fmt ", wave_bytes::Format(1, 1, 22050, 16)}, {"data", data}});
}

// An Ogg Vorbis file made now by the test encoder; empty when it could not be made.
inline std::vector<uint8_t> MakeOgg(int32_t frames, int32_t channels, int32_t rate) {
    const std::string path = testing::TempDir() + "test_" + std::to_string(getpid()) + "_" +
                             std::to_string(frames) + "_" + std::to_string(channels) + ".ogg";
    const std::string command = std::string(MAKE_TEST_OGG) + " " + path + " " + std::to_string(frames) + " " +
                                std::to_string(channels) + " " + std::to_string(rate);
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

struct PostedEvent {
    int32_t number;
    std::string type;
    double groupId;
};

class AudioEngineTest : public MixerTest {
protected:
    void SetUp() override {
        MixerTest::SetUp();
        AudioDisabled = false;
        NewAudioEngine = true;
        AudioMaxVoices = 127;
        AudioNextVoiceId = kAudioVoiceBase + 1;
        Posted().clear();
        AudioEvents.postMapEvent = Record;
    }
    void TearDown() override {
        Audio_Quit();
        GameData_SetBlock(nullptr, 0);
        for (const std::string& file : programFiles) std::remove(file.c_str());
        MixerTest::TearDown();
    }

    // Reads the container's audio chunks as the loader does, then starts and prepares the engine.
    void Load(const FormWriter& game) {
        FormLayout layout;
        bytes = game.Build(&layout);
        GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
        auto chunk = [&](const char* tag) { return FormLayout_Find(layout, tag); };
        Audio_Load(bytes.data() + chunk("SOND")->dataOffset, chunk("SOND")->size, bytes.data());
        AudioGroup_Load(bytes.data() + chunk("AGRP")->dataOffset, chunk("AGRP")->size, bytes.data());
        Audio_WAVs(bytes.data() + chunk("AUDO")->dataOffset, chunk("AUDO")->size, bytes.data(), 0);
        Audio_Init(nullptr);
        Audio_Prepare();
    }
    // Writes a file into the program folder, removed at the end of the test.
    void WriteProgramFile(const std::string& name, const std::vector<uint8_t>& content) {
        const std::string path = PlatformPaths_InProgramFolder(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                     std::streamsize(content.size()));
        programFiles.push_back(path);
    }
    void Tick(int32_t count = 1) {
        for (int32_t i = 0; i < count; ++i) Audio_Tick();
    }
    // The gain the next mix applies.
    float SourceGain(int32_t index) { return Source(AudioSources[size_t(index)])->gain; }
    ALint VoiceState(int32_t index) { return GetInt(AudioSources[size_t(index)], AL_SOURCE_STATE); }

    static std::vector<PostedEvent>& Posted() {
        static std::vector<PostedEvent> events;
        return events;
    }
    static void Record(int32_t number, const AudioMapPair* pairs, int32_t count) {
        PostedEvent event{number, "", -1.0};
        for (int32_t i = 0; i < count; ++i) {
            if (std::string(pairs[i].key) == "type") event.type = pairs[i].text;
            if (std::string(pairs[i].key) == "group_id") event.groupId = pairs[i].value;
        }
        Posted().push_back(event);
    }

    std::vector<uint8_t> bytes;
    std::vector<std::string> programFiles;
};

inline FormSound SoundEntry(const std::string& name, int32_t kind, int32_t group, int32_t audoIndex,
                            float volume = 1.0f) {
    FormSound sound;
    sound.name = name;
    sound.kind = kind;
    sound.fileName = name + (kind == kSoundKindWave ? ".wav" : ".ogg");
    sound.group = group;
    sound.audoIndex = audoIndex;
    sound.volume = volume;
    return sound;
}
