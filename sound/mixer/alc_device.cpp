// sound/mixer/alc_device.cpp: the device record's operations, which do nothing, and the on-demand
// device.
#include "sound/mixer/alc_device.h"

#include "sound/mixer/al_format.h"
#include "sound/mixer/alu.h"

ALCdevice_struct::~ALCdevice_struct() = default;
// These defaults report success, so a device overrides only the steps it needs; the on-demand
// device runs on them unchanged.
bool ALCdevice_struct::Open(const char*) { return true; }
void ALCdevice_struct::Close() {}
bool ALCdevice_struct::Reset() { return true; }
bool ALCdevice_struct::Start() { return true; }
void ALCdevice_struct::Stop() {}
bool ALCdevice_struct::CaptureOpen(const char*, ALuint) { return true; }
void ALCdevice_struct::CaptureClose() {}
void ALCdevice_struct::CaptureStart() {}
void ALCdevice_struct::CaptureStop() {}
void ALCdevice_struct::CaptureSamples(void*, ALsizei) {}
ALint ALCdevice_struct::AvailableCaptureSamples() { return 0; }

// With 1600 stereo frames an update is 3200 samples, so a count of 3 returns 9600. A count of zero
// or below returns an empty vector and mixes nothing.
const std::vector<int16_t>& ALCdevice_ondemand::MixUpdates(int32_t count) {
    const int64_t updateSamples = int64_t(updateSize) * AlFormat_Info(format).channels;
    // Every sample is written by the mix, so a kept size needs no clearing.
    output.resize(size_t(count > 0 ? count : 0) * size_t(updateSamples));
    for (int32_t i = 0; i < count; ++i) aluMixUpdate(this, output.data() + i * updateSamples, updateSize);
    return output;
}

// The caller owns the returned device.
ALCdevice_ondemand* ALCdevice_OpenOnDemand() {
    auto* device = new ALCdevice_ondemand();
    device->Open("null");
    aluInitPanning(device);
    device->Reset();
    device->Start();
    // The host and silent devices reserve this storage in their own Start; the inherited Start
    // does nothing, so it is done here before the first mix.
    aluReserveMixBuffers(device->updateSize, AlFormat_Info(device->format).channels);
    return device;
}
