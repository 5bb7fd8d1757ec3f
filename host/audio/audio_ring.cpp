// host/audio/audio_ring.cpp: the update ring between the mixing thread and playback.
#include "host/audio/audio_ring.h"

#include <algorithm>
#include <cstring>

namespace {
// Both counters only grow and are reduced to a ring position by remainder, so a full ring and an
// empty one stay distinct. The writer asks for free updates, fills one in place and commits it;
// the player copies frames out and advances its own count. Each release store pairs with the other
// side's acquire load.
int64_t RingFrames(const AudioRing& ring) { return int64_t(ring.updateFrames) * ring.updateCount; }
}  // namespace

int32_t AudioRing_FreeUpdates(const AudioRing& ring) {
    const int64_t ahead = ring.written.load(std::memory_order_relaxed) - ring.played.load(std::memory_order_acquire);
    // Rounds down: with 4 updates of 1600 frames and 5400 ahead, 1000 frames are free, which gives
    // 0.
    return int32_t((RingFrames(ring) - ahead) / ring.updateFrames);
}

int16_t* AudioRing_NextUpdate(AudioRing& ring) {
    const int64_t frame = ring.written.load(std::memory_order_relaxed) % RingFrames(ring);
    return ring.samples + frame * ring.channels;
}

void AudioRing_CommitUpdate(AudioRing& ring) {
    ring.written.store(ring.written.load(std::memory_order_relaxed) + ring.updateFrames, std::memory_order_release);
}

int32_t AudioRing_Play(AudioRing& ring, int16_t* out, int32_t frames) {
    const int64_t played = ring.played.load(std::memory_order_relaxed);
    const int64_t ahead = ring.written.load(std::memory_order_acquire) - played;
    const int32_t count = int32_t(std::min<int64_t>(ahead, frames));
    const int64_t ringFrames = RingFrames(ring);
    int32_t done = 0;
    while (done < count) {
        const int64_t at = (played + done) % ringFrames;
        // Splits the copy at the ring's end: in 6400 frames, 1024 from position 6000 go as 400,
        // then 624.
        const int32_t piece = int32_t(std::min<int64_t>(count - done, ringFrames - at));
        std::memcpy(out + int64_t(done) * ring.channels, ring.samples + at * ring.channels,
                    size_t(piece) * ring.channels * sizeof(int16_t));
        done += piece;
    }
    std::memset(out + int64_t(count) * ring.channels, 0, size_t(frames - count) * ring.channels * sizeof(int16_t));
    // Stored after the copy, or the writer could overwrite frames still being read.
    ring.played.store(played + count, std::memory_order_release);
    return count;
}
