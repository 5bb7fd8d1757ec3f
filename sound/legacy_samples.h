// sound/legacy_samples.h: the table of loaded legacy samples and music slots, and playing by slot.
#pragma once

#include <cstdint>

#include "sound/sound_hardware.h"

constexpr int32_t kLegacyMusicKind = 1;  // kind 3 is stored as 1

struct LegacySlot {
    bool used = false;
    int32_t kind = 0;
    LegacySample* sample = nullptr;  // owned; null for music slots and failed loads
};

// The first unused entry, else a new one at the end. Entries are never marked unused again.
int32_t Slot_Add(int32_t kind);
// A slot with a sample from the bytes, unless it is a music slot.
int32_t Slot_AddSample(const uint8_t* bytes, int32_t length, int32_t kind);
// A slot whose sample is always loaded from the bytes.
int32_t Slot_AddStream(const uint8_t* bytes, int32_t length, int32_t kind);
// Null outside the table.
LegacySlot* Slot_Get(int32_t slot);
int32_t Slot_Count();
// Stops the slot's voices and frees its sample (the entry stays taken); the bytes it was made
// from may go after this.
void Slot_Release(int32_t slot);
// Frees every sample and empties the table.
void Slot_Clear();
// Slot_Clear, and the table gives back its storage.
void Slot_FreeTable();

// Names ending ".mp3", ".mid" or ".midi" (case matters) are music; others play the slot's sample.
void Sound_Play(const char* fileName, int32_t slot, bool loop);
void Sound_Stop(const char* fileName, int32_t slot);
bool Sound_IsPlaying(const char* fileName, int32_t slot);
void Sound_StopAll();
void Sound_SetVolume(int32_t slot, float volume, int32_t milliseconds);
void Sound_SetMasterVolume(float volume);
// One frame of every sample's fade.
void Slot_TickFades(float masterVolume);
