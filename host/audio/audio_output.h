// host/audio/audio_output.h: the sound output the mixer plays through: whole updates of 16-bit
// frames, mixed on the output's own thread and kept at most a few updates ahead of what is heard.
#pragma once

#include <cstdint>
#include <string>

struct AudioOutput;

struct AudioOutputFormat {
    int32_t frequency = 48000;
    int32_t channels = 2;         // interleaved signed 16-bit samples
    int32_t updateFrames = 1600;  // frames the mix routine fills per call
    int32_t updateCount = 4;      // the most updates written ahead of playback
};

// Fills `frames` frames of interleaved samples. Runs on the output's thread: it must not allocate,
// log, or wait for a lock that another thread holds for long.
using AudioOutputMixFn = void (*)(void* user, int16_t* samples, int32_t frames);

// Starts the host's audio system (one reference per successful call; AudioOutput_Quit drops it).
// False, with the reason, when there is none, as on a machine without a sound server.
bool AudioOutput_Init(std::string* whyNot);
void AudioOutput_Quit();
// The output devices the host lists, in its order; a listed name is what AudioOutput_Open takes.
int32_t AudioOutput_DeviceCount();
std::string AudioOutput_DeviceName(int32_t index);

// Opens a device (null: the host's default) with playback paused. Null, with the reason, when the
// device cannot be opened in this format; the host converts when the hardware differs.
AudioOutput* AudioOutput_Open(const char* deviceName, const AudioOutputFormat& format, std::string* whyNot);
// Starts the mixing thread, which calls mix for each free update, then starts playback.
bool AudioOutput_Start(AudioOutput* output, AudioOutputMixFn mix, void* user, std::string* whyNot);
// Asks the mixing thread to end and waits for it; playback goes on with silence.
void AudioOutput_Stop(AudioOutput* output);
// Stops when still running and closes the device.
void AudioOutput_Close(AudioOutput* output);
