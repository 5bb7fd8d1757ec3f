// sound/mixer/alu.h: the mixing core: renders the playing sources into a device's update and then
// advances them; per-source gains from distance, cone and panning; the sample fetchers.
//
// Channel numbers of the speaker list and the panning table: 0 front-left, 1 front-right,
// 2 front-center, 3 low-frequency, 4 back-left, 5 back-right, 6 back-center, 7 side-left, 8 side-right.
#pragma once

#include <cstdint>

#include "sound/mixer/al_records.h"
#include "sound/mixer/alc_device.h"

// Positions advance in steps of 1/16384 frame.
constexpr int32_t kFractionBits = 14;
constexpr uint32_t kFractionOne = 1u << kFractionBits;
constexpr uint32_t kFractionMask = kFractionOne - 1;

// Renders `frames` frames of every playing source into output, in the device's format (16-bit or
// float samples). Nothing without a current context.
void aluMixData(ALCdevice_struct* device, void* output, int32_t frames);
// Advances every playing source by the frames just mixed. Nothing without a current context.
void aluUpdateSources(ALCdevice_struct* device, int32_t frames);
// One turn of a device's thread: one mix and its advance under the "ALC" lock, while the current
// context cannot change. Silence without a current context.
void aluMixUpdate(ALCdevice_struct* device, int16_t* output, int32_t frames);
// Grows the mix and scratch storage for updates of `frames` frames, so that the device thread does
// not allocate. Called by a device before its thread starts.
void aluReserveMixBuffers(int32_t frames, int32_t deviceChannels);

// Nine channel gains in out[0..8] and the Doppler pitch factor in out[9] (which nothing reads yet:
// the step follows the source's AL_PITCH alone).
void CalcSourceParams(const ALsource_struct* source, const ALCcontext_struct* context,
                      const ALCdevice_struct* device, float gain, float out[10]);
// Speaker list and panning table for the device's format: always stereo here, since every device
// sets up its panning while still 16-bit stereo.
void aluInitPanning(ALCdevice_struct* device);
// The listener-frame angle (radians) of a panning position: 0 ahead, 128 right, 256 behind, 384 left.
float LUTpos2Angle(int32_t position);
// Reads speaker angles from the configuration key and sorts the speakers by angle; nothing when
// the key is empty (it always is in this system).
void SetSpeakerArrangement(const char* key, float* angles, int32_t* speakers, int32_t count);
// The parsing behind SetSpeakerArrangement: "name=degrees" items separated by commas.
void Alu_ApplySpeakerLayout(const char* key, const char* text, float* angles, const int32_t* speakers, int32_t count);

// The fixed-point step per output frame of a buffer at a pitch on a device.
uint32_t Alu_SourceStep(int32_t bufferFrequency, float pitch, int32_t deviceFrequency);
// The fetcher of a buffer layout: 1 or 2 channels of 1, 2 or 4 bytes; null for any other.
SampleFetcher Alu_ChooseFetcher(int32_t channels, int32_t bytesPerSample);
// How much of a source channel reaches an output channel (two-channel sources; mono reaches all).
float ChannelSpreadWeight(int32_t outChannels, int32_t sourceChannel, int32_t outChannel);
// Adds `count` rendered frames into out (interleaved, outChannels wide), gliding each channel's
// gain from applied to target over rampLength frames (no glide when rampLength is below 1).
void MixSourceChannels(int32_t sourceChannels, const float* samples, int32_t outChannels, float* out,
                       const float* applied, const float* target, int32_t rampLength, int32_t count);
