// tests/sound/wave_fuzz.cpp: the RIFF WAVE reader on arbitrary bytes, and one update of whatever
// buffer it makes played at an odd pitch, so the fetchers meet odd layouts and lengths too.
#include <cstddef>
#include <cstdint>

#include "sound/mixer/al.h"
#include "sound/mixer/alc.h"
#include "sound/mixer/alc_device.h"

namespace {
ALCdevice_ondemand* Device() {
    static ALCdevice_ondemand* device = [] {
        ALCdevice_ondemand* d = ALCdevice_OpenOnDemand();
        alcMakeContextCurrent(alcCreateContext(d));
        return d;
    }();
    return device;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ALCdevice_ondemand* device = Device();
    const ALuint buffer = Wave_LoadBuffer(data, size > INT32_MAX ? INT32_MAX : int32_t(size));
    if (buffer == 0) return 0;
    ALuint source = 0;
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcei(source, AL_LOOPING, int(size & 1));
    alSourcef(source, AL_PITCH, 1.7f);
    alSourcePlay(source);
    device->MixUpdates(1);
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    return 0;
}
