// sound/legacy_samples.cpp: the loaded legacy samples and music slots, and playing by slot.
#include "sound/legacy_samples.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sound/audio_flags.h"

namespace {

// Keeps loaded samples in a table indexed by slot number and plays, stops, fades and frees them
// through the sound hardware layer or directly through OpenAL. Music is told apart by file name
// and remembered in one string, so a later stop or playing query with that name goes to the music
// player instead of the slot. The slots hold plain pointers to samples they own, so a sample must
// be released before its entry is dropped.
std::vector<LegacySlot> Slots;
std::string MusicSound;  // the file name of the sound playing as music; empty: none

bool EndsWith(const char* text, const char* suffix) {
    const size_t length = std::strlen(text), suffixLength = std::strlen(suffix);
    return length >= suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}

LegacySample* SampleOf(int32_t slot) {
    LegacySlot* entry = Slot_Get(slot);
    return entry ? entry->sample : nullptr;
}

}  // namespace

int32_t Slot_Add(int32_t kind) {
    auto free = std::find_if(Slots.begin(), Slots.end(), [](const LegacySlot& s) { return !s.used; });
    // Growing the vector can move its storage, so the iterator is taken from insert, and pointers
    // from an earlier Slot_Get may no longer be valid.
    if (free == Slots.end()) free = Slots.insert(Slots.end(), LegacySlot());
    free->used = true;
    free->kind = kind == 3 ? kLegacyMusicKind : kind;
    free->sample = nullptr;
    return int32_t(free - Slots.begin());
}

int32_t Slot_AddSample(const uint8_t* bytes, int32_t length, int32_t kind) {
    const int32_t slot = Slot_Add(kind);
    if (Slots[size_t(slot)].kind != kLegacyMusicKind) Slots[size_t(slot)].sample = Sound_Hardware().Load(bytes, length);
    return slot;
}

int32_t Slot_AddStream(const uint8_t* bytes, int32_t length, int32_t kind) {
    const int32_t slot = Slot_Add(kind);
    Slots[size_t(slot)].sample = Sound_Hardware().Load(bytes, length);
    return slot;
}

LegacySlot* Slot_Get(int32_t slot) {
    return slot >= 0 && size_t(slot) < Slots.size() ? &Slots[size_t(slot)] : nullptr;
}

int32_t Slot_Count() { return int32_t(Slots.size()); }

void Slot_Release(int32_t slot) {
    LegacySlot* entry = Slot_Get(slot);
    if (!entry || !entry->sample) return;
    // Stopped under the mixer's lock, so no mix is still reading when the buffer goes.
    for (const ALuint source : entry->sample->sources) alSourceStop(source);
    // The sources go before the buffer because OpenAL refuses to delete a buffer still attached to
    // a source.
    alDeleteSources(kLegacySources, entry->sample->sources);
    alDeleteBuffers(1, &entry->sample->buffer);
    delete entry->sample;
    // Makes a second release of the same slot do nothing.
    entry->sample = nullptr;
}

void Slot_Clear() {
    // LegacySlot has no destructor that frees its sample, so clearing the table without this loop
    // would leak them.
    for (size_t i = 0; i < Slots.size(); ++i) Slot_Release(int32_t(i));
    Slots.clear();
    MusicSound.clear();
}

void Slot_FreeTable() {
    Slot_Clear();
    // clear() keeps the capacity; swapping with an empty temporary gives it back.
    std::vector<LegacySlot>().swap(Slots);
}

void Sound_Play(const char* fileName, int32_t slot, bool loop) {
    if (AudioDisabled) return;
    SoundHardware& hardware = Sound_Hardware();
    if (EndsWith(fileName, ".mp3")) {
        hardware.PlayMP3(fileName, loop);
        MusicSound = fileName;
    } else if (EndsWith(fileName, ".mid") || EndsWith(fileName, ".midi")) {
        hardware.PlayMIDI(fileName, loop);
        MusicSound = fileName;
    } else if (Slot_Get(slot)) {
        hardware.Play(SampleOf(slot), loop);
    }
}

void Sound_Stop(const char* fileName, int32_t slot) {
    if (AudioDisabled) return;
    // The name decides, not the slot: if it is the current music, the slot number is ignored.
    if (!MusicSound.empty() && MusicSound == fileName) {
        Sound_Hardware().StopMusic();
        MusicSound.clear();
    } else {
        Sound_Hardware().Stop(SampleOf(slot));
    }
}

bool Sound_IsPlaying(const char* fileName, int32_t slot) {
    if (AudioDisabled) return false;
    if (!MusicSound.empty() && MusicSound == fileName) return Sound_Hardware().PlayingMP3();
    return Sound_Hardware().Playing(SampleOf(slot));
}

void Sound_StopAll() {
    if (AudioDisabled) return;
    for (LegacySlot& slot : Slots) Sound_Hardware().Stop(slot.sample);
    Sound_Hardware().StopMusic();
}

void Sound_SetVolume(int32_t slot, float volume, int32_t milliseconds) {
    if (AudioDisabled) return;
    LegacySlot* entry = Slot_Get(slot);
    if (!entry) return;
    // A music slot's volume goes to the music player, whose volume is not kept per slot.
    if (entry->kind == kLegacyMusicKind)
        Sound_Hardware().SetMusicVolume(volume, milliseconds);
    else
        Sound_Hardware().SetVolume(entry->sample, volume, milliseconds);
}

void Sound_SetMasterVolume(float volume) { Sound_Hardware().SetMasterVolume(volume); }

void Slot_TickFades(float masterVolume) {
    for (LegacySlot& slot : Slots) {
        LegacySample* sample = slot.sample;
        if (!slot.used || !sample || sample->fadeFramesLeft <= 0) continue;
        // The clamp stops rounding from carrying the volume outside 0 to 1. From 1.0 with a step
        // of -0.25 and 4 frames left it goes 0.75, 0.5, 0.25, 0, and then the entry is skipped.
        sample->volume = std::clamp(sample->volume + sample->fadeStep, 0.0f, 1.0f);
        --sample->fadeFramesLeft;
        for (const ALuint source : sample->sources) {
            ALint state = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            // The master volume scales the gain but is not stored in the sample: 0.5 with a master
            // of 0.8 plays at 0.4. The fade itself advances even when no source is playing.
            if (state == AL_PLAYING) alSourcef(source, AL_GAIN, sample->volume * masterVolume);
        }
    }
}
