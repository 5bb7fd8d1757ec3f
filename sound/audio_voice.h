// sound/audio_voice.h: the audio id space, the mixer source table, voices and what plays, stops,
// pauses and tunes them.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/mixer/al.h"

struct AudioEmitter;
struct AudioSound;

constexpr int32_t kAudioBufferSoundBase = 100000;
constexpr int32_t kAudioPlayQueueBase = 200000;
constexpr int32_t kAudioStreamBase = 300000;
constexpr int32_t kAudioVoiceBase = 400000;

// One playing instance of a sound on mixer source `sourceIndex` (voice i always uses source i).
struct AudioVoice {
    bool loop = false;
    bool active = false;
    int32_t stopping = 0;     // soft stop: 1 when asked, advanced by the tick
    bool oggBacked = false;   // fed by a stream channel instead of one mixer buffer
    bool stoppedNow = false;  // stopped at once; an Ogg-backed voice waits for its channel to end
    int32_t sourceIndex = -1;
    uint32_t id = 0;
    uint32_t soundId = 0;
    float priority = 1.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    float fadeStep = 0.0f;
    int32_t fadeTicks = 0;
    uint32_t listenerMask = 1;
    AudioEmitter* emitter = nullptr;  // the emitter it plays on, or none
};

// Main thread only. Owned voices; the table grows one voice at a time up to AudioMaxVoices.
extern std::vector<ALuint> AudioSources;
extern std::vector<AudioVoice*> AudioVoices;
extern int32_t AudioMaxVoices;
extern uint32_t AudioNextVoiceId;
extern uint32_t AudioDefaultListenerMask;
// Set when an asset's gain starts a fade; the tick clears it once no asset fades.
extern bool AudioAssetFading;

// Ids and look-ups.
AudioSound* Audio_GetSound(int32_t id);
AudioVoice* Audio_FindVoice(int32_t voiceId);
AudioVoice* Audio_FindVoiceBySound(int32_t soundId);
bool Audio_VoiceIsPlaying(const AudioVoice* voice);
bool Audio_VoiceIsPaused(const AudioVoice* voice);

// Start-up and sizing. `soundHardware` is the legacy layer that started the engine.
void Audio_Init(void* soundHardware);
void Audio_CreateSources(int32_t count);
void Audio_SetChannelCount(int32_t count);
int32_t Audio_GetChannelCount();
// Reads and clears the mixer's error and prints it with the label (none: null).
void Audio_CheckError(const char* label);

// Playing: a voice id, 0 for a missing sound, -1 when nothing can play.
int32_t Audio_PlaySimpleSound(int32_t soundId, float priority, int32_t loop);
int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float reference, float maximum, float factor,
                          int32_t loop, float priority);
int32_t Audio_PlaySoundOn(int32_t emitter, int32_t soundId, int32_t loop, float priority);
AudioVoice* Audio_ChooseVoice(int32_t soundId, float priority);
// A chosen voice taken for a new play of the sound: a fresh id, full gain, no fade.
void Audio_ClaimVoice(AudioVoice* voice, int32_t soundId, bool loop, float priority);
bool Audio_StartVoice(AudioSound* sound, AudioVoice* voice);

// Stopping and pausing.
void Audio_StopVoice(AudioVoice* voice, bool atOnce);
void Audio_ReleaseVoice(AudioVoice* voice);
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool atOnce);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();

// Queries and settings.
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
bool Audio_Exists(int32_t id);
int32_t Audio_GetType(int32_t id);
const char* Audio_GetName(int32_t id);
float Audio_GetGain(int32_t id);
float Audio_GetPitch(int32_t id);
void Audio_SetGain(int32_t id, float gain, int32_t milliseconds);
void Audio_SetPitch(int32_t id, float pitch);
float Audio_GetLength(int32_t id);
void Audio_SetTrackPos(int32_t id, float seconds);
float Audio_GetTrackPos(int32_t id);

// The mixer gain of a voice: its own gain by its sound's and its emitter's.
void Audio_PushVoiceGain(AudioVoice* voice);
// Frames per second that turn fade times into ticks.
int32_t Audio_FadeFramesPerSecond();

// Frees every voice and forgets the sources (the shutdown and the channel-count change).
void Audio_FreeVoices();
