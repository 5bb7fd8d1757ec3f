// sound/sound_hardware.cpp: the sound hardware layer's start, frame step and shutdown, and its
// legacy samples and music.
#include "sound/sound_hardware.h"

#include <algorithm>
#include <string>

#include "core/console.h"
#include "core/frame_hooks.h"
#include "sound/audio_flags.h"
#include "sound/audio_group.h"
#include "sound/audio_sound.h"
#include "sound/audio_tick.h"
#include "sound/audio_voice.h"
#include "sound/legacy_samples.h"
#include "sound/mixer/alc.h"
#include "sound/mp3_player.h"

namespace {

// Keeps one hardware object and takes it through start, frame steps and shutdown.
// Sound_InitHardware makes it, starts the mixer, clears the slots and hands the object to the
// audio engine; SoundTick then advances the fades and the music volume before the engine's own
// tick. A loaded sample has one buffer shared by several sources, while music goes to the MP3
// player under the name held in PlayingMp3. Sound_FreeHardware deletes the object, after which
// Sound_Hardware would make a new one.
SoundHardware* Hardware = nullptr;  // owned; made by Sound_InitHardware
// Tells an object that merely exists from one whose mixer runs. Quit clears it last, so
// Sound_FreeHardware does not shut down again after Sound_Quit.
bool HardwareStarted = false;
std::string PlayingMp3;  // empty: none

void ReportAlError() {
    if (const ALenum error = alGetError()) DebugConsole->Output("AL Error : %08x(%d)\n", error, error);
}

// Frames a fade of `milliseconds` takes at the game's frame rate.
int32_t FadeSteps(int32_t milliseconds) {
    // At 30 frames a second a frame is 33 ms in whole numbers, so 500 ms takes 15 steps. The lower
    // limits of 1 prevent a division by zero and turn a fade of 0 ms into a single step.
    const int32_t fps = std::max(Audio_FadeFramesPerSecond(), 1);
    const int32_t frameTime = std::max(1000 / fps, 1);
    return std::max(milliseconds / frameTime, 1);
}

}  // namespace

SoundHardware& Sound_Hardware() {
    if (!Hardware) Hardware = new SoundHardware();
    return *Hardware;
}

void SoundHardware::Init() {
    if (AudioDisabled) return;
    HardwareStarted = true;
    PlayingMp3.clear();
    Mixer_Init(nullptr, nullptr);
    ReportAlError();
}

void SoundHardware::Tick() {
    if (AudioDisabled) return;
    if (const ALenum error = alGetError()) DebugConsole->Output("OpenAL error: %d (%s)\n", error, "SoundHardware::Tick");
    Slot_TickFades(masterVolume);
    if (musicFadeFramesLeft > 0) {
        --musicFadeFramesLeft;
        musicVolume += musicFadeStep;
        Mp3Player_SetVolume(musicVolume);
    }
}

void SoundHardware::Quit() {
    // Under "-noaudio" the sound tables were read all the same.
    if (AudioDisabled) {
        Audio_Quit();
        return;
    }
    // A load refused before the mixer started has read the sound and group tables too.
    if (!HardwareStarted) {
        AudioGroups_Destroy();
        Audio_FreeAssets();
        return;
    }
    // The engine and the slots are released before Mixer_Exit, while the mixer they work with is
    // still running.
    Audio_Quit();
    Slot_Clear();
    Mixer_Exit();
    Mp3Player_Stop();
    HardwareStarted = false;
}

LegacySample* SoundHardware::Load(const uint8_t* bytes, int32_t length) {
    if (AudioDisabled) return nullptr;
    const ALuint buffer = Wave_LoadBuffer(bytes, length);
    if (buffer == 0) {
        DebugConsole->Output("error on loading sfx\n");
        return nullptr;
    }
    if (const ALenum error = alGetError()) {
        DebugConsole->Output("AL error on load %08x(%d)\n", error, error);
        return nullptr;
    }
    auto* sample = new LegacySample();
    sample->buffer = buffer;
    // Every source is bound to the same buffer, so overlapping plays share one copy of the audio
    // data.
    for (ALuint& source : sample->sources) {
        alGenSources(1, &source);
        ReportAlError();
        alSourcei(source, AL_BUFFER, ALint(buffer));
        ReportAlError();
        alBufferSetName(buffer, nextBufferName.c_str());
    }
    return sample;
}

void SoundHardware::Play(LegacySample* sample, bool loop) {
    if (AudioDisabled || !sample) return;
    // Sources are used in rotation, so a new play leaves earlier ones sounding until the rotation
    // comes back to their source and restarts it.
    const ALuint source = sample->sources[sample->next];
    sample->next = (sample->next + 1) % kLegacySources;
    alSourcef(source, AL_GAIN, sample->volume * masterVolume);
    alSourcei(source, AL_LOOPING, loop ? 1 : 0);
    alSourcePlay(source);
}

void SoundHardware::Stop(LegacySample* sample) {
    if (AudioDisabled || !sample) return;
    for (const ALuint source : sample->sources) alSourceStop(source);
}

bool SoundHardware::Playing(const LegacySample* sample) {
    if (AudioDisabled || !sample) return false;
    for (const ALuint source : sample->sources) {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return true;
    }
    return false;
}

void SoundHardware::SetVolume(LegacySample* sample, float volume, int32_t milliseconds) {
    if (AudioDisabled || !sample) return;
    const int32_t steps = FadeSteps(milliseconds);
    // Only the step is set here; the frame tick applies it. Going from 0.2 to 0.8 in 15 steps adds
    // 0.04 a frame, counted from the present volume even if a fade is running.
    sample->fadeStep = (volume - sample->volume) / float(steps);
    sample->fadeFramesLeft = steps;
}

void SoundHardware::SetMusicVolume(float volume, int32_t milliseconds) {
    if (AudioDisabled) return;
    const int32_t steps = FadeSteps(milliseconds);
    musicFadeStep = (volume - musicVolume) / float(steps);
    musicFadeFramesLeft = steps;
}

void SoundHardware::StopMusic() {
    if (AudioDisabled) return;
    PlayingMp3.clear();
    Mp3Player_Stop();
}

void SoundHardware::PlayMP3(const char* name, bool loop) {
    if (AudioDisabled) return;
    // The old file has to be closed first, because the player moves to a new alias and could no
    // longer reach it.
    if (!PlayingMp3.empty()) StopMusic();
    PlayingMp3.assign(name, std::min<size_t>(std::char_traits<char>::length(name), 255));
    if (!Mp3Player_Play(PlayingMp3.c_str(), loop, musicVolume)) PlayingMp3.clear();
}

void SoundHardware::PlayMIDI(const char* name, bool loop) {
    if (AudioDisabled) return;
    std::string mp3(name);
    // Swaps the last three characters, so "theme.mid" becomes "theme.mp3". The minimum keeps the
    // start position from going below zero for a shorter name.
    mp3.replace(mp3.size() - std::min<size_t>(mp3.size(), 3), std::string::npos, "mp3");
    PlayMP3(mp3.c_str(), loop);
}

bool SoundHardware::PlayingMP3() { return !AudioDisabled && Mp3Player_IsPlaying(); }

void Sound_InitHardware() {
    Sound_Hardware().Init();
    Slot_Clear();
    // Hardware cannot be null here, since Sound_Hardware has just made it if needed.
    Audio_Init(Hardware);
}

void SoundTick() {
    if (AudioDisabled) return;
    ProfileMark mark(kMarkSoundTick);
    // The hardware step runs only once the object exists, but the engine's tick below runs either
    // way.
    if (Hardware) Hardware->Tick();
    Audio_Tick();
}

bool Sound_Quit() {
    if (Hardware) {
        Hardware->Quit();
    } else {
        // A load refused before the sound layer was made has read the sound and group tables too.
        AudioGroups_Destroy();
        Audio_FreeAssets();
    }
    return true;
}

void Sound_FreeHardware() {
    if (Hardware && HardwareStarted) Hardware->Quit();
    delete Hardware;
    Hardware = nullptr;
    Slot_FreeTable();
}
