// sound/mixer/al_source_params.cpp: setting and reading a source's parameters.
#include <cmath>
#include <cstdint>

#include "sound/mixer/al_records.h"

namespace {

// Positions are 32-bit frames: an offset beyond that is taken as the largest.
int32_t ToFramePosition(double frames) {
    // The limit is tested before the cast, because converting an out-of-range double to an integer
    // is undefined. The cast drops the fraction: 100.9 becomes 100.
    return frames >= 2147483647.0 ? INT32_MAX : int32_t(frames);
}

// NaN fails both comparisons and so counts as out of range.
bool InRange(float value, float low, float high) { return value >= low && value <= high; }

// Whether alSourcef takes value for parameter (it is never negative here); AL_INVALID_ENUM stands
// for a parameter it does not know.
ALenum CheckSourcef(ALenum parameter, float value) {
    // This list and alSourcef's switch must agree: a parameter accepted here needs its own case
    // there or an entry in StoredFloat, whose result alSourcef dereferences without a check.
    switch (parameter) {
        case AL_CONE_INNER_ANGLE:
        case AL_CONE_OUTER_ANGLE:
            return InRange(value, 0.0f, 360.0f) ? AL_NO_ERROR : AL_INVALID_VALUE;
        case AL_MIN_GAIN:
        case AL_MAX_GAIN:
        case AL_CONE_OUTER_GAIN:
        case AL_DOPPLER_FACTOR:
            return InRange(value, 0.0f, 1.0f) ? AL_NO_ERROR : AL_INVALID_VALUE;
        case AL_PITCH:
        case AL_GAIN:
        case AL_REFERENCE_DISTANCE:
        case AL_ROLLOFF_FACTOR:
        case AL_MAX_DISTANCE:
        case AL_SEC_OFFSET:
        case AL_SAMPLE_OFFSET:
        case AL_BYTE_OFFSET:
            return AL_NO_ERROR;
        default:
            return AL_INVALID_ENUM;
    }
}

// The stored float behind a parameter that alGetSourcef and alGetSourcei read as it is.
float* StoredFloat(ALsource_struct* s, ALenum parameter) {
    // AL_GAIN is left out because it is written to gain but read from appliedGain. Pitch is listed
    // for reading; alSourcef stores it separately to apply its lower limit. The pointer leads into
    // the source itself, so use it only under the lock.
    switch (parameter) {
        case AL_CONE_INNER_ANGLE: return &s->coneInnerAngle;
        case AL_CONE_OUTER_ANGLE: return &s->coneOuterAngle;
        case AL_PITCH: return &s->pitch;
        case AL_MIN_GAIN: return &s->minGain;
        case AL_MAX_GAIN: return &s->maxGain;
        case AL_REFERENCE_DISTANCE: return &s->referenceDistance;
        case AL_ROLLOFF_FACTOR: return &s->rolloffFactor;
        case AL_CONE_OUTER_GAIN: return &s->coneOuterGain;
        case AL_MAX_DISTANCE: return &s->maxDistance;
        case AL_DOPPLER_FACTOR: return &s->dopplerFactor;
        default: return nullptr;
    }
}

// Offsets read only while the source plays or is paused, and need a current buffer.
bool HasOffset(const ALsource_struct* s) {
    return (s->state == AL_PLAYING || s->state == AL_PAUSED) && s->currentBuffer;
}

float SecondsOffset(const ALsource_struct* s) {
    // A current buffer that never got data has frequency 0, and the division below needs a
    // positive one.
    if (!HasOffset(s) || s->currentBuffer->frequency <= 0) return 0.0f;
    // Frames over rate: 11025 frames at 44100 Hz read as 0.25 seconds.
    return float(s->bufferPosition) / float(s->currentBuffer->frequency);
}

// The source a query reads, or null with the error set: no such source, or nowhere to put the answer.
ALsource_struct* SourceToRead(const AlcLock& lock, ALuint id, const void* out) {
    // Without a context there is nowhere to record an error, so this case stays silent. The caller
    // passes its own lock, which has to live as long as the returned source is used.
    if (!lock.context) return nullptr;
    ALsource_struct* source = AlContext_FindSource(lock.context, id);
    if (!source) {
        AlContext_SetError(lock.context, AL_INVALID_NAME);
        return nullptr;
    }
    if (!out) {
        AlContext_SetError(lock.context, AL_INVALID_VALUE);
        return nullptr;
    }
    return source;
}

}  // namespace

void alSourcei(ALuint id, ALenum parameter, ALint value) {
    AlcLock lock;
    if (!lock.context) return;
    ALsource_struct* source = AlContext_FindSource(lock.context, id);
    if (!source) return;
    switch (parameter) {
        case AL_SOURCE_RELATIVE:
        case AL_LOOPING:
            // Exactly 0 or 1 is accepted here, whereas AL_UNSPATIALISED below takes any value and
            // stores whether it is nonzero.
            if (value != 0 && value != 1) {
                AlContext_SetError(lock.context, AL_INVALID_VALUE);
                return;
            }
            (parameter == AL_LOOPING ? source->looping : source->relative) = uint8_t(value);
            return;
        case AL_BUFFER: {
            // A playing or paused source keeps its buffer; it has to be stopped first.
            if (source->state != AL_STOPPED && source->state != AL_INITIAL) {
                AlContext_SetError(lock.context, AL_INVALID_VALUE);
                return;
            }
            // The queue is left as it is.
            ALbuffer_struct* buffer = value ? AlContext_FindBuffer(lock.context, ALuint(value)) : nullptr;
            // An id that finds no buffer acts like 0: the source is left without a current buffer
            // and no error is recorded.
            source->currentBuffer = buffer;
            if (buffer) {
                // Playback from a stopped or initial state still sets the position to 0 in
                // alSourcePlay.
                source->bufferPosition = buffer->loopStart;
                if (!buffer->fetcher) AlBuffer_ReportUnmixable(buffer);
            } else {
                source->processedCount = 0;
                source->bufferPosition = 0;
            }
            return;
        }
        case AL_DISTANCE_MODEL:
            source->distanceModel = value;
            return;
        case AL_UNSPATIALISED:
            source->unspatialised = value != 0;
            return;
        default:
            AlContext_SetError(lock.context, AL_INVALID_ENUM);
            return;
    }
}

void alSource3f(ALuint id, ALenum parameter, ALfloat x, ALfloat y, ALfloat z) {
    AlcLock lock;
    if (!lock.context) return;
    ALsource_struct* source = AlContext_FindSource(lock.context, id);
    if (!source) return;
    // The three vector parameters share one path; any other leaves the pointer null and is refused
    // before a component is written. The components themselves are not checked.
    float* vector = parameter == AL_POSITION    ? source->position
                    : parameter == AL_VELOCITY  ? source->velocity
                    : parameter == AL_DIRECTION ? source->direction
                                                : nullptr;
    if (!vector) {
        AlContext_SetError(lock.context, AL_INVALID_ENUM);
        return;
    }
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
}

void alSourcef(ALuint id, ALenum parameter, ALfloat value) {
    AlcLock lock;
    if (!lock.context) return;
    ALsource_struct* source = AlContext_FindSource(lock.context, id);
    if (!source) return;
    // Negative values and NaN are refused for every parameter.
    const ALenum error = value >= 0.0f ? CheckSourcef(parameter, value) : AL_INVALID_VALUE;
    // The sign is tested before the parameter, so a negative value for an unknown parameter
    // records AL_INVALID_VALUE, not AL_INVALID_ENUM.
    if (error != AL_NO_ERROR) {
        AlContext_SetError(lock.context, error);
        return;
    }
    switch (parameter) {
        case AL_PITCH:
            // Zero passes the checks but is stored as 0.001, and that is what alGetSourcef then
            // returns.
            source->pitch = value < 0.001f ? 0.001f : value;
            return;
        case AL_GAIN:
            source->gain = value;  // applied from the next mix
            return;
        case AL_SEC_OFFSET:
            // Seconds can become frames only with a buffer's rate: 0.5 at 44100 Hz gives frame
            // 22050. Without a current buffer the call changes nothing and records no error.
            if (source->currentBuffer) {
                source->bufferPosition = ToFramePosition(double(value) * source->currentBuffer->frequency);
            }
            return;
        case AL_SAMPLE_OFFSET:
            // Needs no buffer, and is not compared with the buffer's length. A float holds each
            // whole frame number only up to 16777216; beyond that, positions are rounded.
            source->bufferPosition = ToFramePosition(value);
            return;
        case AL_BYTE_OFFSET:
            // Accepted without effect or error; both queries answer 0 for it.
            return;
        // What is left after the cases above are the cone, gain limit, distance and Doppler
        // parameters, all of which StoredFloat knows, so its result is not null here.
        default:
            *StoredFloat(source, parameter) = value;
            return;
    }
}

void alGetSourcef(ALuint id, ALenum parameter, ALfloat* out) {
    AlcLock lock;
    ALsource_struct* source = SourceToRead(lock, id, out);
    if (!source) return;
    // Plain fields are answered first; the switch below handles values that are computed or kept
    // in a different field from the one alSourcef sets.
    if (const float* stored = StoredFloat(source, parameter)) {
        *out = *stored;
        return;
    }
    switch (parameter) {
        case AL_GAIN: *out = source->appliedGain; return;  // a gain just set shows after the next mix
        case AL_SEC_OFFSET: *out = SecondsOffset(source); return;
        // Large positions lose precision as a float: frame 16777217 reads as 16777216.
        // alGetSourcei returns the exact frame.
        case AL_SAMPLE_OFFSET: *out = HasOffset(source) ? float(source->bufferPosition) : 0.0f; return;
        case AL_BYTE_OFFSET: *out = 0.0f; return;
        default: AlContext_SetError(lock.context, AL_INVALID_ENUM); return;
    }
}

void alGetSourcei(ALuint id, ALenum parameter, ALint* out) {
    AlcLock lock;
    ALsource_struct* source = SourceToRead(lock, id, out);
    if (!source) return;
    switch (parameter) {
        case AL_SOURCE_RELATIVE: *out = source->relative; return;
        case AL_LOOPING: *out = source->looping; return;
        case AL_CONE_INNER_ANGLE:
        case AL_CONE_OUTER_ANGLE:
        case AL_REFERENCE_DISTANCE:
        case AL_ROLLOFF_FACTOR:
        case AL_MAX_DISTANCE:
        // Only these six floats can be read as integers. Pitch and the gains fall to the default
        // case and record AL_INVALID_ENUM.
        case AL_DOPPLER_FACTOR: {
            // The result is not null, since StoredFloat has an entry for each of the six labels.
            // The conversion below cuts off the fraction, and the limit matters from the start:
            // maxDistance begins at FLT_MAX, which reads as INT32_MAX.
            const float value = *StoredFloat(source, parameter);
            *out = value >= 2147483647.0f ? INT32_MAX : ALint(value);
            return;
        }
        case AL_BUFFER: *out = source->currentBuffer ? 1 : 0; return;  // not the buffer's id
        case AL_SOURCE_STATE: *out = source->state; return;
        case AL_BUFFERS_QUEUED: *out = source->queuedCount; return;
        case AL_BUFFERS_PROCESSED: *out = source->processedCount; return;
        // Whole seconds only: 1.75 reads as 1.
        case AL_SEC_OFFSET: *out = ALint(SecondsOffset(source)); return;
        case AL_SAMPLE_OFFSET: *out = HasOffset(source) ? source->bufferPosition : 0; return;
        case AL_BYTE_OFFSET: *out = 0; return;
        case AL_SOURCE_TYPE: *out = source->sourceType; return;
        case AL_DISTANCE_MODEL: *out = source->distanceModel; return;
        default: AlContext_SetError(lock.context, AL_INVALID_ENUM); return;
    }
}
