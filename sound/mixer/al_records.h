// sound/mixer/al_records.h: the mixer's source, buffer and context records, the current context
// and the "ALC" lock that every operation holds while it touches them.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>

#include "host/system/system.h"
#include "sound/mixer/al.h"

class ALCdevice_struct;
struct ALbuffer_struct;

// Renders up to `frames` frames of the buffer's sound from a position and its fraction in 1/16384
// frame, stepping `step` per frame, into interleaved floats; returns the frames rendered (fewer when
// the sound ends). Follows the buffer's queue links; nothing of the source is changed.
using SampleFetcher = int32_t (*)(const ALbuffer_struct* buffer, int32_t position, uint32_t fraction, uint32_t step,
                                  bool looping, float* out, int32_t frames);

constexpr uint32_t kBufferOwnsData = 1;  // data is a memory-manager block freed with the buffer
constexpr uint32_t kBufferQueued = 2;    // the buffer sits in a source's queue

struct ALbuffer_struct {
    ALbuffer_struct* next = nullptr;  // the context's buffer list
    ALbuffer_struct* previous = nullptr;
    ALbuffer_struct* queueNext = nullptr;  // the queue of the one source that holds it
    ALbuffer_struct* queuePrevious = nullptr;
    const void* data = nullptr;  // the caller's, unless kBufferOwnsData
    int32_t size = 0;            // bytes
    ALenum format = 0;
    int32_t frequency = 0;  // Hz
    ALenum givenFormat = 0;
    int32_t givenSize = 0;
    int32_t frameSize = 0;  // channels × bytes per sample
    int32_t loopStart = 0;  // frames
    int32_t frameCount = 0;  // also the loop end
    int32_t useCount = 0;    // data may change and the buffer go only while 0; nothing raises it
    uint32_t flags = 0;
    ALuint id = 0;
    std::string name = "test";  // shown by the audio debug overlay
    SampleFetcher fetcher = nullptr;  // chosen when the data is set; null for a format with none
};

struct ALsource_struct {
    ALsource_struct* next = nullptr;  // the context's source list; the free list uses next only
    ALsource_struct* previous = nullptr;
    ALbuffer_struct* queueFirst = nullptr;
    ALbuffer_struct* queueLast = nullptr;
    int32_t queuedCount = 0;
    int32_t processedCount = 0;
    uint32_t listenerMask = 1;
    ALuint id = 0;
    ALenum state = AL_INITIAL;
    uint8_t justStarted = 0;  // set by alSourcePlay, cleared by the first mix
    uint8_t unspatialised = 0;
    float applied[10] = {};   // nine channel gains and the Doppler pitch factor, as last mixed
    int64_t startTime = 0;    // microseconds, AudioFrameTime when played
    int32_t delayedFrames = 0;  // frames mixed in the update in which a delayed start happened
    float pitch = 1.0f;
    float appliedGain = 1.0f;  // the gain as the mixer last applied it
    float gain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;  // degrees
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = FLT_MAX;
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    uint8_t relative = 0;  // listener-relative
    uint8_t looping = 0;
    ALenum distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    int32_t bufferPosition = 0;  // frames into the current buffer
    uint32_t fraction = 0;       // 1/16384 frame; the low 14 bits are kept between mixes
    float dopplerFactor = 1.0f;
    ALbuffer_struct* currentBuffer = nullptr;
    ALenum sourceType = AL_UNDETERMINED;
};

struct ALCcontext_struct {
    uint32_t reserved = 0;
    ALenum lastError = AL_NO_ERROR;  // the latest refusal's code; nothing reads it
    ALenum distanceModel = AL_INVERSE_DISTANCE_CLAMPED;  // stored only: each source has its own
    float listenerPosition[3] = {};
    float listenerVelocity[3] = {};
    float listenerUp[3] = {0.0f, 1.0f, 0.0f};
    float listenerAt[3] = {0.0f, 0.0f, -1.0f};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    uint32_t listenerMask = 1;  // given to every source alSourcePlay starts
    SystemLock* lock = nullptr;  // "ALC", owned
    ALsource_struct* firstSource = nullptr;
    ALsource_struct* lastSource = nullptr;
    ALuint nextSourceId = 1;
    ALsource_struct* freeSources = nullptr;
    ALbuffer_struct* firstBuffer = nullptr;
    ALbuffer_struct* lastBuffer = nullptr;
    ALuint nextBufferId = 1;
    ALCdevice_struct* device = nullptr;  // not owned
};

// Holds the current context's "ALC" lock for one scope; context is null (and nothing is held)
// when no context is current.
class AlcLock {
public:
    AlcLock();
    ~AlcLock();
    AlcLock(const AlcLock&) = delete;
    AlcLock& operator=(const AlcLock&) = delete;

    ALCcontext_struct* const context;
};

// Lookups by id, linear from the list's head; null when none has it. The caller holds the lock.
ALsource_struct* AlContext_FindSource(ALCcontext_struct* context, ALuint id);
ALbuffer_struct* AlContext_FindBuffer(ALCcontext_struct* context, ALuint id);

// Held by a device thread across one update and by alcMakeContextCurrent, so that a context is
// never switched away (and then freed) while a device is mixing with it.
void AlContext_LockSwitch();
void AlContext_UnlockSwitch();

// Records a refusal's code in the context.
inline void AlContext_SetError(ALCcontext_struct* context, ALenum code) { context->lastError = code; }

// Frees a buffer record that is no longer linked, and its data when it owns it.
void AlBuffer_Free(ALbuffer_struct* buffer);

// Prints, once when a buffer is attached to a source, that its layout cannot be mixed (the mixer
// then skips it without a word from its thread).
void AlBuffer_ReportUnmixable(const ALbuffer_struct* buffer);

// The device-level error word that alGetError reports.
void Al_SetDeviceError(ALenum code);
