// host/audio/audio_ring.h: the ring of whole updates between the mixing thread and the device's
// playback: the writer fills free updates, the player takes frames, neither waits for the other.
#pragma once

#include <atomic>
#include <cstdint>

// One writer thread and one player thread; the counters are frames since the start, so their
// difference is what lies written ahead of playback (never more than the ring holds).
struct AudioRing {
    int16_t* samples = nullptr;  // updateCount × updateFrames × channels, owned by the ring's user
    int32_t channels = 2;
    int32_t updateFrames = 1600;
    int32_t updateCount = 4;
    std::atomic<int64_t> written{0};
    std::atomic<int64_t> played{0};
};

// Whole updates that fit in the ring now (0 while less than one update is free).
int32_t AudioRing_FreeUpdates(const AudioRing& ring);
// Where the next update goes: one contiguous update, since the ring holds whole updates.
int16_t* AudioRing_NextUpdate(AudioRing& ring);
// Publishes the update written at AudioRing_NextUpdate to the player.
void AudioRing_CommitUpdate(AudioRing& ring);
// Copies up to `frames` written frames to out and silence after them; returns the frames copied.
int32_t AudioRing_Play(AudioRing& ring, int16_t* out, int32_t frames);
