// sound/mixer/alc.h: the software mixer's output device and its one current context: opening the
// device (the host's sound output, else the silent device), contexts, queries, capture, the
// mixer's start and end, and the clock times the mixer shares with the audio tick.
#pragma once

#include <atomic>
#include <cstdint>

#include "sound/mixer/al.h"

class ALCdevice_struct;
struct ALCcontext_struct;

constexpr ALenum ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr ALenum ALC_CAPTURE_SAMPLES = 0x312;
constexpr ALenum ALC_DEVICE_SPECIFIER = 0x1005;

// The name is ignored: the host's sound output is tried, and the silent device, which cannot fail,
// takes its place when it cannot be opened. Never null.
ALCdevice_struct* alcOpenDevice(const char* name);
// Stops, closes and deletes the device. True.
bool alcCloseDevice(ALCdevice_struct* device);
// A context with the default listener and the "ALC" lock; null when memory runs out.
ALCcontext_struct* alcCreateContext(ALCdevice_struct* device);
// Null is allowed. Returns once no device is mixing with the previous context. True.
bool alcMakeContextCurrent(ALCcontext_struct* context);
ALCcontext_struct* alcGetCurrentContext();
ALCdevice_struct* alcGetContextsDevice(ALCcontext_struct* context);
// Frees the context with its sources, buffers (and the data they own) and its lock. It must not be
// current.
void alcDestroyContext(ALCcontext_struct* context);

// Texts are static; null for what is not supported.
const char* alcGetString(ALCdevice_struct* device, ALenum parameter);
void alcGetIntegerv(ALCdevice_struct* device, ALenum parameter, ALsizei size, ALint* out);

// Recording: no capture device is ever opened, so the open is always null.
ALCdevice_struct* alcCaptureOpenDevice(const char* name, ALuint frequency, ALenum format, ALsizei bufferSize);
bool alcCaptureCloseDevice(ALCdevice_struct* device);
void alcCaptureStart(ALCdevice_struct* device);
void alcCaptureStop(ALCdevice_struct* device);
void alcCaptureSamples(ALCdevice_struct* device, void* buffer, ALsizei count);

// Opens the device and makes a context for it current. False when already started, or when
// exactly one of the two arguments is null.
bool Mixer_Init(const void* a, const void* b);
// Ends what Mixer_Init started; nothing when it did not.
void Mixer_Exit();

// The mixer's optional settings: this system has no configuration source, so each lookup returns
// its default. Keys: "layout" (speaker angles), "stereodup", "scalemix".
const char* ConfigValueText(const char* block, const char* key, const char* defaultValue);
bool ConfigValueBool(const char* block, const char* key, bool defaultValue);

// Microseconds on the clock that stamps and mix times share (the host's monotonic clock).
int64_t MixerClock_Microseconds();
// The audio tick's frame time (main thread): alSourcePlay stamps each started source with it.
extern int64_t AudioFrameTime;
// When the last mix ended (device thread), 0 before the first; the audio tick sets it while 0.
extern std::atomic<int64_t> MixerLastMixTime;
