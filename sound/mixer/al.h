// sound/mixer/al.h: the software mixer's source, buffer and listener operations, in the shape and
// with the enumeration values of OpenAL 1.1. Every call works on the current context (alc.h).
#pragma once

#include <cstdint>

using ALuint = uint32_t;
using ALint = int32_t;
using ALenum = int32_t;
using ALsizei = int32_t;
using ALfloat = float;

// Source and listener parameters.
constexpr ALenum AL_SOURCE_RELATIVE = 0x202;
constexpr ALenum AL_CONE_INNER_ANGLE = 0x1001;
constexpr ALenum AL_CONE_OUTER_ANGLE = 0x1002;
constexpr ALenum AL_PITCH = 0x1003;
constexpr ALenum AL_POSITION = 0x1004;
constexpr ALenum AL_DIRECTION = 0x1005;
constexpr ALenum AL_VELOCITY = 0x1006;
constexpr ALenum AL_LOOPING = 0x1007;
constexpr ALenum AL_BUFFER = 0x1009;
constexpr ALenum AL_GAIN = 0x100A;
constexpr ALenum AL_MIN_GAIN = 0x100D;
constexpr ALenum AL_MAX_GAIN = 0x100E;
constexpr ALenum AL_ORIENTATION = 0x100F;
constexpr ALenum AL_SOURCE_STATE = 0x1010;
constexpr ALenum AL_BUFFERS_QUEUED = 0x1015;
constexpr ALenum AL_BUFFERS_PROCESSED = 0x1016;
constexpr ALenum AL_REFERENCE_DISTANCE = 0x1020;
constexpr ALenum AL_ROLLOFF_FACTOR = 0x1021;
constexpr ALenum AL_CONE_OUTER_GAIN = 0x1022;
constexpr ALenum AL_MAX_DISTANCE = 0x1023;
constexpr ALenum AL_SEC_OFFSET = 0x1024;
constexpr ALenum AL_SAMPLE_OFFSET = 0x1025;
constexpr ALenum AL_BYTE_OFFSET = 0x1026;
constexpr ALenum AL_SOURCE_TYPE = 0x1027;
constexpr ALenum AL_UNDETERMINED = 0x1030;
constexpr ALenum AL_DOPPLER_FACTOR = 0xC000;   // per source in this mixer
constexpr ALenum AL_DISTANCE_MODEL = 0xD000;   // per source in this mixer
constexpr ALenum AL_UNSPATIALISED = 0xE000;    // every output channel gets the same gain

// Source states.
constexpr ALenum AL_INITIAL = 0x1011;
constexpr ALenum AL_PLAYING = 0x1012;
constexpr ALenum AL_PAUSED = 0x1013;
constexpr ALenum AL_STOPPED = 0x1014;

// Buffer queries.
constexpr ALenum AL_FREQUENCY = 0x2001;
constexpr ALenum AL_BITS = 0x2002;
constexpr ALenum AL_CHANNELS = 0x2003;
constexpr ALenum AL_SIZE = 0x2004;

// Errors.
constexpr ALenum AL_NO_ERROR = 0;
constexpr ALenum AL_INVALID_NAME = 0xA001;
constexpr ALenum AL_INVALID_ENUM = 0xA002;
constexpr ALenum AL_INVALID_VALUE = 0xA003;
constexpr ALenum AL_INVALID_OPERATION = 0xA004;

// Distance models: 0 is none.
constexpr ALenum AL_INVERSE_DISTANCE = 0xD001;
constexpr ALenum AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr ALenum AL_LINEAR_DISTANCE = 0xD003;
constexpr ALenum AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr ALenum AL_EXPONENT_DISTANCE = 0xD005;
constexpr ALenum AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;

// Sample formats (channel counts and sample sizes in al_format.h).
constexpr ALenum AL_FORMAT_MONO8 = 0x1100;
constexpr ALenum AL_FORMAT_MONO16 = 0x1101;
constexpr ALenum AL_FORMAT_STEREO8 = 0x1102;
constexpr ALenum AL_FORMAT_STEREO16 = 0x1103;
constexpr ALenum AL_FORMAT_QUAD8 = 0x1204;
constexpr ALenum AL_FORMAT_QUAD16 = 0x1205;
constexpr ALenum AL_FORMAT_QUAD32 = 0x1206;
constexpr ALenum AL_FORMAT_51CHN8 = 0x120A;
constexpr ALenum AL_FORMAT_51CHN16 = 0x120B;
constexpr ALenum AL_FORMAT_51CHN32 = 0x120C;
constexpr ALenum AL_FORMAT_61CHN8 = 0x120D;
constexpr ALenum AL_FORMAT_61CHN16 = 0x120E;
constexpr ALenum AL_FORMAT_61CHN32 = 0x120F;
constexpr ALenum AL_FORMAT_71CHN8 = 0x1210;
constexpr ALenum AL_FORMAT_71CHN16 = 0x1211;
constexpr ALenum AL_FORMAT_71CHN32 = 0x1212;
constexpr ALenum AL_FORMAT_QUAD8_LOKI = 0x10004;
constexpr ALenum AL_FORMAT_QUAD16_LOKI = 0x10005;
constexpr ALenum AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr ALenum AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr ALenum AL_FORMAT_MONO_DOUBLE_EXT = 0x10012;
constexpr ALenum AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013;

// Refusals leave everything as it was and record their code in the context; alGetError reports
// only the device-level error (a failed output-device open) and clears it.
ALenum alGetError();

// ---- Sources ------------------------------------------------------------------------------------
// Deleted sources go to a free list and come back, id and fields as they were, from alGenSources.
void alGenSources(ALsizei count, ALuint* ids);
void alDeleteSources(ALsizei count, const ALuint* ids);
void alSourcePlay(ALuint id);
void alSourcePause(ALuint id);
void alSourceStop(ALuint id);
// A source is mixed only by a device whose mask shares a bit with the source's.
void alSourceSetListenerMask(ALuint id, uint32_t mask);
void alSourcei(ALuint id, ALenum parameter, ALint value);
void alSource3f(ALuint id, ALenum parameter, ALfloat x, ALfloat y, ALfloat z);
void alSourcef(ALuint id, ALenum parameter, ALfloat value);
void alGetSourcef(ALuint id, ALenum parameter, ALfloat* out);
void alGetSourcei(ALuint id, ALenum parameter, ALint* out);
// Appends buffers at the queue's tail; unknown ids and buffers already in a queue are skipped.
void alSourceQueueBuffers(ALuint id, ALsizei count, const ALuint* bufferIds);
// Removes count processed buffers from the queue's head and writes their ids.
void alSourceUnqueueBuffers(ALuint id, ALsizei count, ALuint* bufferIds);

// ---- Buffers ------------------------------------------------------------------------------------
void alGenBuffers(ALsizei count, ALuint* ids);
bool alIsBuffer(ALuint id);
// The buffer refers to data (not copied): it stays the caller's and must outlive the buffer,
// unless alBufferTakeData hands it over.
void alBufferData(ALuint id, ALenum format, const void* data, ALsizei bytes, ALsizei frequency);
// The buffer now owns its data, a memory-manager block freed when the buffer is deleted.
void alBufferTakeData(ALuint id);
void alBufferSetName(ALuint id, const char* name);
void alGetBufferi(ALuint id, ALenum parameter, ALint* out);
// Refused whole (AL_INVALID_OPERATION) when a source still plays or queues one of the buffers.
void alDeleteBuffers(ALsizei count, const ALuint* ids);

// ---- Listener -----------------------------------------------------------------------------------
void alDistanceModel(ALenum model);
void alSetListenerMask(uint32_t mask);
void alListenerf(ALenum parameter, ALfloat value);
void alListener3f(ALenum parameter, ALfloat x, ALfloat y, ALfloat z);
void alListenerfv(ALenum parameter, const ALfloat* values);

// ---- Sound files --------------------------------------------------------------------------------
// A buffer over the PCM data of RIFF WAVE bytes in memory (not copied); 0 when they are malformed.
ALuint Wave_LoadBuffer(const uint8_t* bytes, int32_t length);
// A buffer over mono or stereo PCM of 8 or 16 bits (not copied); 0 for other layouts or on error.
ALuint Wave_CreateBuffer(const void* data, int32_t bytes, int32_t channels, int32_t bits, int32_t frequency);
