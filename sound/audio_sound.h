// sound/audio_sound.h: AudioSound, the audio asset table read from the SOND and AUDO chunks, and
// the preparation of an asset's data for the mixer.
#pragma once

#include <cstdint>

#include "sound/mixer/al.h"

// The storage kinds of a SOND entry.
constexpr int32_t kSoundKindStreamed = 100;
constexpr int32_t kSoundKindWave = 101;
constexpr int32_t kSoundKindCompressed = 102;
constexpr int32_t kSoundKindDecompressOnLoad = 103;

// One record serves assets, buffer sounds, play queues and streams.
struct AudioSound {
    char* name = nullptr;  // owned: the SOND file name of an asset
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t* audoEntry = nullptr;  // {u32 length; bytes}, its length checked against its block
    int32_t sourceBuffer = -1;
    int32_t audoIndex = -1;
    ALuint bufferId = 0;  // 0: none
    float fadeStep = 0.0f;
    int32_t fadeTicks = 0;
    bool streamed = false;
    bool compressed = false;
    bool decompressOnLoad = false;
    bool pendingDestroy = false;
    const uint8_t* oggData = nullptr;  // not owned: inside the game data or a group file
    uint32_t oggSize = 0;
    char* path = nullptr;  // owned: where a streamed sound's file was found
    float length = -1.0f;  // seconds; below 0 not known yet
    uint32_t sampleRate = 0;
    int32_t channels = 1;
    int64_t totalSamples = 0;
    float startPosition = 0.0f;
    int32_t group = 0;
    bool isPlayQueue = false;

    bool OggBacked() const { return streamed || compressed; }
    // The bytes of the AUDO entry, null without one.
    const uint8_t* AudoBytes() const { return audoEntry ? audoEntry + 4 : nullptr; }
    uint32_t AudoLength() const;
};

// Chunk readers (chunk data, size, container base).
bool Audio_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// Points every asset of `group` at its entry of the AUDO body; offsets count from `base`.
bool Audio_WAVs(const uint8_t* data, uint32_t size, const uint8_t* base, int32_t group);

// The audio part of the "Sound_Prepare" start-up step.
void Audio_Prepare();
// Makes one asset's data playable; safe on a group loader thread.
void Audio_PrepareSound(AudioSound* sound, int32_t group);

int32_t Audio_GetSoundCount();
// No range check: callers stay below the count.
const char* Audio_GetSoundName(int32_t index);
// The last asset with exactly that name, or -1.
int32_t Audio_FindSound(const char* name);
// The asset with that index, or null.
AudioSound* Audio_GetAsset(int32_t index);

// Frees every asset with its texts and mixer buffer; the table is empty afterwards.
void Audio_FreeAssets();
