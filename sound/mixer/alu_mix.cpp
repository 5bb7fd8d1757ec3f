// sound/mixer/alu_mix.cpp: one update of the mixer: every playing source fetched, spread over the
// output channels with its gain glide, converted to the device's samples; then the sources advance.
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/memory_manager.h"
#include "sound/mixer/al_format.h"
#include "sound/mixer/alc.h"
#include "sound/mixer/alu.h"

namespace {

// Working storage of the device thread, kept between updates and only grown.
struct MixStorage {
    float* mix = nullptr;  // frames × device channels
    size_t mixFloats = 0;
    float* scratch = nullptr;  // frames × the most channels of a mixed source
    size_t scratchFloats = 0;
};
MixStorage Storage;

void Grow(float*& block, size_t& have, size_t need, int line) {
    if (need <= have) return;
    void* grown = block ? MemoryManager_Realloc(block, need * sizeof(float), "ALu", line)
                        : MemoryManager_Alloc(need * sizeof(float), "ALu", line, false);
    block = static_cast<float*>(grown);
    have = need;
}

bool IsMixed(const ALsource_struct* source, const ALCdevice_struct* device) {
    return source->state == AL_PLAYING && source->currentBuffer && (source->listenerMask & device->deviceMask) != 0;
}

// Rows by output channel count: the weight of the left and of the right source channel per output.
struct SpreadRow {
    int32_t outChannels;
    float weights[2][8];
};
constexpr SpreadRow kSpread[] = {
    {1, {{0.5f}, {0.5f}}},
    {2, {{1.0f, 0.0f}, {0.0f, 1.0f}}},
    {4, {{1.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 1.0f}}},
    {6, {{1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.5f, 0.5f, 0.0f, 1.0f}}},
    {8, {{1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f}}},
};

// One output channel's gain over an update: from the applied gain towards the target over the
// ramp, then constant; a step too small to matter is no glide.
struct Glide {
    float gain, step;
    bool ramps;
};
Glide PlanGlide(float from, float to, int32_t rampLength) {
    const float step = rampLength >= 1 ? (to - from) / float(rampLength) : 0.0f;
    return {from, step, std::fabs(step) > 1.1920929e-7f};
}
// Channels at a gain of 0.001 or less are skipped.
bool Heard(float gain) { return std::fabs(gain) > 0.001f; }

// Stereo output, where each output channel takes one source channel (a mono source's only one, or
// the same side of a two-channel source, the other side having weight 0): both output channels in
// one pass. Each output sample gets the same additions in the same order as channel by channel.
// False, with nothing done, when the two channels glide differently or a gain is not finite.
template <int kSourceChannels>
bool MixIntoStereo(const float* samples, float* out, const float* applied, const float* target, int32_t rampLength,
                   int32_t count) {
    Glide left = PlanGlide(applied[0], target[0], rampLength);
    Glide right = PlanGlide(applied[1], target[1], rampLength);
    if (left.ramps != right.ramps) return false;
    for (float g : {applied[0], applied[1], target[0], target[1]}) {
        if (!std::isfinite(g)) return false;
    }
    constexpr int kRight = kSourceChannels - 1;  // the sample that reaches output 1
    int32_t f = 0;
    if (left.ramps) {
        const int32_t ramped = count < rampLength ? count : rampLength;
        for (; f < ramped; ++f) {
            out[2 * f] += left.gain * samples[kSourceChannels * f];
            out[2 * f + 1] += right.gain * samples[kSourceChannels * f + kRight];
            left.gain += left.step;
            right.gain += right.step;
        }
    }
    const float gl = Heard(left.gain) ? left.gain : 0.0f;
    const float gr = Heard(right.gain) ? right.gain : 0.0f;
    if (gl != 0.0f && gr != 0.0f) {
        for (; f < count; ++f) {
            out[2 * f] += gl * samples[kSourceChannels * f];
            out[2 * f + 1] += gr * samples[kSourceChannels * f + kRight];
        }
    } else if (gl != 0.0f) {
        for (; f < count; ++f) out[2 * f] += gl * samples[kSourceChannels * f];
    } else if (gr != 0.0f) {
        for (; f < count; ++f) out[2 * f + 1] += gr * samples[kSourceChannels * f + kRight];
    }
    return true;
}

void MixSource(ALsource_struct* source, ALCcontext_struct* context, ALCdevice_struct* device, int32_t frames,
               int32_t outChannels) {
    const ALbuffer_struct* buffer = source->currentBuffer;
    // A source started during the last update begins where its start time falls in this one.
    int32_t start = 0;
    source->delayedFrames = 0;
    const int64_t lastMix = MixerLastMixTime.load(std::memory_order_relaxed);
    if (source->bufferPosition == 0 && lastMix > 0) {
        const __int128 delay = __int128(source->startTime - lastMix) * buffer->frequency / 1000000;
        if (delay > 0 && delay < frames) {
            start = int32_t(delay);
            source->delayedFrames = frames - start;
        }
    }
    const int32_t asked = frames - start;
    // A sound's first update plays at its final gains; later ones glide from the last update's.
    const bool justStarted = source->justStarted != 0;
    if (justStarted) {
        CalcSourceParams(source, context, device, source->gain, source->applied);
        source->appliedGain = source->gain;
        source->justStarted = 0;
    }
    float target[10];
    CalcSourceParams(source, context, device, source->gain, target);
    // A buffer layout without a fetcher was reported when it was attached; it is only skipped here.
    if (!buffer->fetcher) return;
    const uint32_t step = Alu_SourceStep(buffer->frequency, source->pitch, device->frequency);
    const int32_t rendered = buffer->fetcher(buffer, source->bufferPosition, source->fraction, step,
                                             source->looping != 0, Storage.scratch, asked);
    const int32_t sourceChannels = AlFormat_Info(buffer->format).channels;
    MixSourceChannels(sourceChannels, Storage.scratch, outChannels, Storage.mix + int64_t(start) * outChannels,
                      source->applied, target, justStarted ? 0 : asked, rendered);
    std::memcpy(source->applied, target, sizeof target);
    source->appliedGain = source->gain;
}

void WriteOutput(const float* mix, int64_t count, int32_t bytesPerSample, void* output) {
    if (bytesPerSample == 4) {
        std::memcpy(output, mix, size_t(count) * sizeof(float));
        return;
    }
    int16_t* out = static_cast<int16_t*>(output);
    int64_t i = 0;
#if defined(__SSE2__)
    // Eight at a time with the same clamp (min and max take the bound for NaN, as below), truncation
    // and a pack that cannot saturate any more.
    const __m128 scale = _mm_set1_ps(32768.0f), high = _mm_set1_ps(32767.0f), low = _mm_set1_ps(-32768.0f);
    for (; i + 8 <= count; i += 8) {
        const __m128 a = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_loadu_ps(mix + i), scale), high), low);
        const __m128 b = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_loadu_ps(mix + i + 4), scale), high), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b)));
    }
#endif
    for (; i < count; ++i) {
        // NaN takes the upper bound, so no conversion is ever out of range.
        float v = mix[i] * 32768.0f;
        v = v < 32767.0f ? v : 32767.0f;
        v = v > -32768.0f ? v : -32768.0f;
        out[i] = int16_t(int32_t(v));
    }
}

// Moves the source by the frames it was mixed, through loop ends and queued buffers; the end of
// the sound stops it at position 0.
void AdvanceSource(ALsource_struct* source, int32_t frames, int32_t deviceFrequency) {
    const uint32_t step = Alu_SourceStep(source->currentBuffer->frequency, source->pitch, deviceFrequency);
    const int32_t count = source->delayedFrames > 0 ? source->delayedFrames : frames;
    const uint64_t advance = uint64_t(source->fraction & kFractionMask) + uint64_t(count) * step;
    int64_t position = int64_t(source->bufferPosition) + int64_t(advance >> kFractionBits);
    source->fraction = uint32_t(advance & kFractionMask);
    while (position >= source->currentBuffer->frameCount) {
        const ALbuffer_struct* buffer = source->currentBuffer;
        const int32_t loopLength = buffer->frameCount - buffer->loopStart;
        if (source->looping && loopLength > 0) {
            position = buffer->loopStart + (position - buffer->loopStart) % loopLength;
            break;
        }
        if (!source->queueFirst) {
            position = 0;
            source->state = AL_STOPPED;
            break;
        }
        position -= buffer->frameCount;
        source->currentBuffer = buffer->queueNext;
        ++source->processedCount;
        if (!source->currentBuffer) {
            position = 0;
            source->state = AL_STOPPED;
            break;
        }
    }
    source->bufferPosition = int32_t(position);
}

}  // namespace

float ChannelSpreadWeight(int32_t outChannels, int32_t sourceChannel, int32_t outChannel) {
    if (sourceChannel < 0 || sourceChannel > 1 || outChannel < 0 || outChannel >= 8) return 0.0f;
    for (const SpreadRow& row : kSpread) {
        if (row.outChannels == outChannels) return row.weights[sourceChannel][outChannel];
    }
    return 0.0f;
}

void MixSourceChannels(int32_t sourceChannels, const float* samples, int32_t outChannels, float* out,
                       const float* applied, const float* target, int32_t rampLength, int32_t count) {
    if (outChannels == 2 && sourceChannels == 1 && MixIntoStereo<1>(samples, out, applied, target, rampLength, count)) return;
    if (outChannels == 2 && sourceChannels == 2 && MixIntoStereo<2>(samples, out, applied, target, rampLength, count)) return;
    for (int32_t s = 0; s < sourceChannels; ++s) {
        for (int32_t j = 0; j < outChannels; ++j) {
            const float w = sourceChannels == 1 ? 1.0f : ChannelSpreadWeight(outChannels, s, j);
            const Glide glide = PlanGlide(applied[j] * w, target[j] * w, rampLength);
            float g = glide.gain;
            int32_t f = 0;
            if (glide.ramps) {
                const int32_t ramped = count < rampLength ? count : rampLength;
                for (; f < ramped; ++f) {
                    out[int64_t(f) * outChannels + j] += g * samples[int64_t(f) * sourceChannels + s];
                    g += glide.step;
                }
            }
            if (!Heard(g)) continue;
            for (; f < count; ++f) out[int64_t(f) * outChannels + j] += g * samples[int64_t(f) * sourceChannels + s];
        }
    }
}

void aluReserveMixBuffers(int32_t frames, int32_t deviceChannels) {
    Grow(Storage.mix, Storage.mixFloats, size_t(frames) * deviceChannels, __LINE__);
    Grow(Storage.scratch, Storage.scratchFloats, size_t(frames) * 2, __LINE__);
}

void aluMixData(ALCdevice_struct* device, void* output, int32_t frames) {
    AlcLock lock;
    ALCcontext_struct* context = lock.context;
    if (!context) return;
    int32_t sourceChannels = 1;
    for (ALsource_struct* s = context->firstSource; s; s = s->next) {
        if (!IsMixed(s, device)) continue;
        const int32_t channels = AlFormat_Info(s->currentBuffer->format).channels;
        if (channels > sourceChannels) sourceChannels = channels;
    }
    const AlFormatInfo out = AlFormat_Info(device->format);
    Grow(Storage.mix, Storage.mixFloats, size_t(frames) * out.channels, __LINE__);
    Grow(Storage.scratch, Storage.scratchFloats, size_t(frames) * sourceChannels, __LINE__);
    std::memset(Storage.mix, 0, size_t(frames) * out.channels * sizeof(float));
    for (ALsource_struct* s = context->firstSource; s; s = s->next) {
        if (IsMixed(s, device)) MixSource(s, context, device, frames, out.channels);
    }
    WriteOutput(Storage.mix, int64_t(frames) * out.channels, out.bytesPerSample, output);
    MixerLastMixTime.store(MixerClock_Microseconds(), std::memory_order_relaxed);
}

void aluUpdateSources(ALCdevice_struct* device, int32_t frames) {
    AlcLock lock;
    if (!lock.context) return;
    for (ALsource_struct* s = lock.context->firstSource; s; s = s->next) {
        if (s->state == AL_PLAYING && s->currentBuffer) AdvanceSource(s, frames, device->frequency);
    }
}

void aluMixUpdate(ALCdevice_struct* device, int16_t* output, int32_t frames) {
    AlContext_LockSwitch();
    {
        AlcLock lock;
        if (lock.context) {
            aluMixData(device, output, frames);
            aluUpdateSources(device, frames);
        } else {
            std::memset(output, 0, size_t(frames) * AlFormat_Info(device->format).channels * sizeof(int16_t));
        }
    }
    AlContext_UnlockSwitch();
}
