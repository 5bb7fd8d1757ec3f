// sound/mixer/alc_device.h: the mixer's output devices: the common record with the panning set-up,
// and the three devices: the host's sound output, the silent device that keeps real-time pace, and
// the on-demand device that mixes when asked (tests and benchmarks).
#pragma once

#include <cstdint>
#include <vector>

#include "sound/mixer/al.h"

constexpr int32_t kMaxSpeakers = 9;   // channel numbers 0 .. 8, see alu.h
constexpr int32_t kPanningPositions = 512;

// Lifecycle: constructed → Open → panning set-up (aluInitPanning) → Reset → Start (a mixing thread
// runs) → Stop → Close → deleted. The main thread calls these only while no mixing thread runs, or
// to stop it.
class ALCdevice_struct {
public:
    virtual ~ALCdevice_struct();
    // False, with the device-level error set, when the device cannot be had.
    virtual bool Open(const char* name);
    virtual void Close();
    virtual bool Reset();
    virtual bool Start();
    virtual void Stop();
    virtual bool CaptureOpen(const char* name, ALuint frequency);
    virtual void CaptureClose();
    virtual void CaptureStart();
    virtual void CaptureStop();
    virtual void CaptureSamples(void* buffer, ALsizei count);
    virtual ALint AvailableCaptureSamples();

    int32_t contextCount = 0;  // nothing raises it; the mixer's end closes the device while it is 0
    ALenum format = AL_FORMAT_STEREO16;
    int32_t frequency = 48000;
    int32_t updateSize = 1600;  // frames per update: 33.3 ms
    int32_t numUpdates = 1;     // updates the output holds ahead of playback
    uint32_t deviceMask = 1;    // sources are mixed when their listener mask shares a bit with it
    // Panning: NumChan speakers, their channel numbers in angle order, and per table position
    // (0 ahead, 128 right, 256 behind, 384 left) a gain for each channel number.
    int32_t numChan = 2;
    int32_t speakers[kMaxSpeakers] = {};
    float panning[kPanningPositions][kMaxSpeakers] = {};
};

// The silent device: mixes into memory at the pace of the clock and discards the result.
ALCdevice_struct* ALCdevice_CreateNull();
// The host's sound output; its Open fails when the host has none.
ALCdevice_struct* ALCdevice_CreateHost();

// Mixes nothing by itself: MixUpdates renders whole updates on the calling thread, so results are
// exact and repeatable. 16-bit stereo at 48000 Hz, updates of 1600 frames.
class ALCdevice_ondemand final : public ALCdevice_struct {
public:
    // Renders count updates and returns their interleaved samples (valid until the next call).
    const std::vector<int16_t>& MixUpdates(int32_t count);

private:
    std::vector<int16_t> output;
};

// An on-demand device, opened, panned, reset and started as alcOpenDevice does with the others.
ALCdevice_ondemand* ALCdevice_OpenOnDemand();
