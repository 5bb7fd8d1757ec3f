// sound/mixer/alu_fetch.cpp: the six sample fetchers: linear interpolation between frames at 14-bit
// fixed-point positions, across loop ends and into queued buffers.
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sound/mixer/alu.h"

static_assert(std::endian::native == std::endian::little, "16-bit and float samples are read in place");

namespace {

// A sample's value is Raw(sample) × Scale; both scales are powers of two, so scaling the blend of
// two raw samples rounds exactly as blending the scaled ones, with one multiplication instead of two.
inline float Raw(uint8_t s) { return float(int32_t(s) - 128); }
inline float Raw(int16_t s) { return float(s); }
inline float Raw(float s) { return s; }
template <class Sample>
constexpr float kScale = 1.0f;
template <>
constexpr float kScale<uint8_t> = 0.0078125f;
template <>
constexpr float kScale<int16_t> = 0.000030517578125f;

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

constexpr float kFractionScale = 1.0f / float(kFractionOne);

// `count` frames, each of which has its following frame in the data; returns the cursor after them.
template <int kChannels, class Sample>
int64_t BlendFrames(const Sample* data, int64_t cursor, uint32_t step, float* out, int64_t count) {
    for (int64_t k = 0; k < count; ++k) {
        const Sample* at = data + (cursor >> kFractionBits) * kChannels;
        const float f = float(cursor & kFractionMask) * kFractionScale;
        for (int c = 0; c < kChannels; ++c) {
            out[c] = (Raw(at[c]) * (1.0f - f) + Raw(at[kChannels + c]) * f) * kScale<Sample>;
        }
        out += kChannels;
        cursor += step;
    }
    return cursor;
}

template <int kChannels, class Sample>
int64_t BlendRun(const Sample* data, int64_t cursor, uint32_t step, float* out, int64_t count) {
    return BlendFrames<kChannels>(data, cursor, step, out, count);
}

#if defined(__SSE2__)
// Mono 16-bit, the commonest layout, four frames at a time: the same operations in the same order
// per frame as above, so the results are identical. A frame and its follower are one 32-bit read.
template <>
int64_t BlendRun<1, int16_t>(const int16_t* data, int64_t cursor, uint32_t step, float* out, int64_t count) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 fractionScale = _mm_set1_ps(kFractionScale);
    const __m128 sampleScale = _mm_set1_ps(kScale<int16_t>);
    const __m128i fractionMask = _mm_set1_epi32(int32_t(kFractionMask));
    // The fraction is in the cursor's low bits, so 32-bit lanes that wrap still hold it.
    __m128i low = _mm_setr_epi32(int32_t(uint32_t(cursor)), int32_t(uint32_t(cursor) + step),
                                 int32_t(uint32_t(cursor) + 2 * step), int32_t(uint32_t(cursor) + 3 * step));
    const __m128i fourSteps = _mm_set1_epi32(int32_t(4 * step));
    int64_t k = 0;
    for (; k + 4 <= count; k += 4) {
        int32_t pairs[4];
        for (int i = 0; i < 4; ++i) {
            std::memcpy(&pairs[i], data + (cursor >> kFractionBits), sizeof(int32_t));
            cursor += step;
        }
        const __m128i both = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
        const __m128 current = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(both, 16), 16));
        const __m128 following = _mm_cvtepi32_ps(_mm_srai_epi32(both, 16));
        const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(low, fractionMask)), fractionScale);
        const __m128 blend = _mm_add_ps(_mm_mul_ps(current, _mm_sub_ps(one, f)), _mm_mul_ps(following, f));
        _mm_storeu_ps(out + k, _mm_mul_ps(blend, sampleScale));
        low = _mm_add_epi32(low, fourSteps);
    }
    return BlendFrames<1>(data, cursor, step, out + k, count - k);
}
#endif

template <int kChannels, class Sample>
int32_t FetchFrames(const ALbuffer_struct* buffer, int32_t position, uint32_t fraction, uint32_t step, bool looping,
                    float* out, int32_t frames) {
    constexpr SampleFetcher kSelf = FetchFrames<kChannels, Sample>;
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
            cursor = BlendRun<kChannels>(data, cursor, step, out, run);
            out += run * kChannels;
            done += int32_t(run);
        } else {
            // The last frame blends into the loop start when looping, else into itself.
            const Sample* at = data + (cursor >> kFractionBits) * kChannels;
            const bool wraps = looping && buffer->loopStart < buffer->frameCount;
            const Sample* following = wraps ? data + int64_t(buffer->loopStart) * kChannels : at;
            const float f = float(cursor & kFractionMask) * kFractionScale;
            for (int c = 0; c < kChannels; ++c) {
                out[c] = (Raw(at[c]) * (1.0f - f) + Raw(following[c]) * f) * kScale<Sample>;
            }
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
