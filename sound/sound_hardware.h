// sound/sound_hardware.h: the sound hardware layer: opening the mixer at start, the frame's sound
// step and shutdown for both engines, and the legacy samples (four mixer sources each) and music.
#pragma once

#include <cstdint>
#include <string>

#include "sound/mixer/al.h"

constexpr int32_t kLegacySources = 4;

// A loaded legacy sound: one buffer shared by four sources that take turns.
struct LegacySample {
    ALuint buffer = 0;
    ALuint sources[kLegacySources] = {};
    int32_t next = 0;  // the source the next play uses
    float volume = 1.0f;
    float fadeStep = 0.0f;
    int32_t fadeFramesLeft = 0;
};

class SoundHardware {
public:
    // Opens the mixer (the only place that does).
    void Init();
    // Reports a pending mixer error, then steps the legacy fades.
    void Tick();
    // Shuts the new engine and the mixer down, then the music; only after Init.
    void Quit();

    // A sample over the bytes of a PCM WAV file (they stay the caller's); null when they are none.
    LegacySample* Load(const uint8_t* bytes, int32_t length);
    // Plays on the sample's next source, so a fifth play restarts the oldest of four voices.
    void Play(LegacySample* sample, bool loop);
    void Stop(LegacySample* sample);
    bool Playing(const LegacySample* sample);
    void SetMasterVolume(float volume) { masterVolume = volume; }
    // Fades to `volume` over `milliseconds`, one step per frame (at least one step).
    void SetVolume(LegacySample* sample, float volume, int32_t milliseconds);
    void SetMusicVolume(float volume, int32_t milliseconds);

    void StopMusic();
    void PlayMP3(const char* name, bool loop);
    // Plays the MP3 of the same name: the last three characters become "mp3".
    void PlayMIDI(const char* name, bool loop);
    bool PlayingMP3();

    float masterVolume = 1.0f;
    std::string nextBufferName;  // the debug name the next loaded buffer gets
    float musicVolume = 1.0f;
    float musicFadeStep = 0.0f;
    int32_t musicFadeFramesLeft = 0;
};

// The one layer; made by Sound_InitHardware (or on first use).
SoundHardware& Sound_Hardware();

// The "Sound_Prepare" start-up step's first part: the layer, the loaded-sample table emptied, then
// the new engine's Audio_Init.
void Sound_InitHardware();
// The frame's sound step, before the game step.
void SoundTick();
// At shutdown. True.
bool Sound_Quit();
// The engine-global row of the hardware table: made empty at start-up by Slot_FreeTable. At exit a
// layer still running (the process ended in the middle of a run) is quit first, so the mixer and
// the workers stop before anything they read is freed; then the layer and its table are freed.
void Sound_FreeHardware();
