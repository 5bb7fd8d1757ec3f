// sound/mixer/alu_fetch.cpp: the six sample fetchers: linear interpolation between frames at 14-bit
// fixed-point positions, across loop ends and into queued buffers.
#include <bit>

#include "sound/mixer/alu.h"

static_assert(std::endian::native == std::endian::little, "16-bit and float samples are read in place");

namespace {

inline float ToFloat(uint8_t s) { return float(int32_t(s) - 128) * 0.0078125f; }
inline float ToFloat(int16_t s) { return float(s) * 0.000030517578125f; }
inline float ToFloat(float s) { return s; }

// A position at or past its buffer's end continues inside the loop, or that far into the buffers
// queued after it. False when the sound ends there. A queued buffer of another layout also ends it
// for this fetcher, which would misread it; the update moves on to it and the next mix picks its own.
bool Continue(const ALbuffer_struct*& buffer, int64_t& position, bool looping, SampleFetcher fetcher) {
    while (position >= buffer->frameCount) {
        const int32_t loopLength = buffer->frameCount - buffer->loopStart;
        if (looping && loopLength > 0) {
            position = buffer->loopStart + (position - buffer->loopStart) % loopLength;
            return true;
        }
        position -= buffer->frameCount;
        buffer = buffer->queueNext;
        if (!buffer || buffer->fetcher != fetcher) return false;
    }
    return true;
}

template <int kChannels, class Sample>
int32_t FetchFrames(const ALbuffer_struct* buffer, int32_t position, uint32_t fraction, uint32_t step, bool looping,
                    float* out, int32_t frames) {
    constexpr SampleFetcher kSelf = FetchFrames<kChannels, Sample>;
    constexpr float kFractionScale = 1.0f / float(kFractionOne);
    int64_t frame = position;
    if (!Continue(buffer, frame, looping, kSelf)) return 0;
    // Fixed point: frame × 16384 + fraction, so one addition steps both.
    int64_t cursor = (frame << kFractionBits) | (fraction & kFractionMask);
    int32_t done = 0;
    while (done < frames) {
        const Sample* data = static_cast<const Sample*>(buffer->data);
        const int64_t lastFrame = int64_t(buffer->frameCount - 1) << kFractionBits;
        if (cursor < lastFrame) {
            // Every frame of this run has its following frame in the buffer: no checks inside.
            int64_t run = step ? (lastFrame - cursor + step - 1) / step : frames - done;
            if (run > frames - done) run = frames - done;
            for (int64_t k = 0; k < run; ++k) {
                const Sample* at = data + (cursor >> kFractionBits) * kChannels;
                const float f = float(cursor & kFractionMask) * kFractionScale;
                for (int c = 0; c < kChannels; ++c) {
                    out[c] = ToFloat(at[c]) * (1.0f - f) + ToFloat(at[kChannels + c]) * f;
                }
                out += kChannels;
                cursor += step;
            }
            done += int32_t(run);
        } else {
            // The last frame blends into the loop start when looping, else into itself.
            const Sample* at = data + (cursor >> kFractionBits) * kChannels;
            const bool wraps = looping && buffer->loopStart < buffer->frameCount;
            const Sample* following = wraps ? data + int64_t(buffer->loopStart) * kChannels : at;
            const float f = float(cursor & kFractionMask) * kFractionScale;
            for (int c = 0; c < kChannels; ++c) out[c] = ToFloat(at[c]) * (1.0f - f) + ToFloat(following[c]) * f;
            out += kChannels;
            cursor += step;
            ++done;
        }
        if ((cursor >> kFractionBits) >= buffer->frameCount) {
            frame = cursor >> kFractionBits;
            // The frame that stepped past the end of the sound is rendered but not counted.
            if (!Continue(buffer, frame, looping, kSelf)) return done - 1;
            cursor = (frame << kFractionBits) | (cursor & kFractionMask);
        }
    }
    return done;
}

struct FetcherRow {
    int32_t channels;
    int32_t bytesPerSample;
    SampleFetcher fetcher;
};

constexpr FetcherRow kFetchers[] = {
    {1, 1, FetchFrames<1, uint8_t>}, {1, 2, FetchFrames<1, int16_t>}, {1, 4, FetchFrames<1, float>},
    {2, 1, FetchFrames<2, uint8_t>}, {2, 2, FetchFrames<2, int16_t>}, {2, 4, FetchFrames<2, float>},
};

}  // namespace

SampleFetcher Alu_ChooseFetcher(int32_t channels, int32_t bytesPerSample) {
    for (const FetcherRow& row : kFetchers) {
        if (row.channels == channels && row.bytesPerSample == bytesPerSample) return row.fetcher;
    }
    return nullptr;
}

uint32_t Alu_SourceStep(int32_t bufferFrequency, float pitch, int32_t deviceFrequency) {
    const float ratio = float(bufferFrequency) * pitch / float(deviceFrequency);
    const double step = double(ratio) * 16384.0;
    // Nonsense frequencies (0, negative, absurdly high) give a still or a bounded step, never an
    // out-of-range conversion.
    if (!(step > 0.0)) return 0;
    if (step >= 2147483648.0) return 0x80000000u;
    return uint32_t(step);
}
