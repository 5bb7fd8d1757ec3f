// sound/audio_events.h: how the audio engine hands its asynchronous events to the scripts.
#pragma once

#include <cstdint>

constexpr int32_t kAudioEventGroupLoaded = 72;

// One key of an event's "async_load" map: a text when `text` is set, else the number.
struct AudioMapPair {
    const char* key;
    const char* text;
    double value;
};

// The data-structure library's map store: a new ds_map of the pairs (a repeated key keeps its first value).
int32_t AudioEvents_CreateDsMap(const AudioMapPair* pairs, int32_t count);

// A new map of the pairs, queued on the asynchronous request list for the next frame.
void AudioEvents_PostMap(int32_t eventNumber, const AudioMapPair* pairs, int32_t count);

// Tests replace these to watch the events.
struct AudioEventHooks {
    void (*postMapEvent)(int32_t eventNumber, const AudioMapPair* pairs, int32_t count) = AudioEvents_PostMap;
    // A new ds_map holding the pairs, its index.
    int32_t (*createMap)(const AudioMapPair* pairs, int32_t count) = AudioEvents_CreateDsMap;
};
extern AudioEventHooks AudioEvents;
