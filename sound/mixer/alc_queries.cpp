// sound/mixer/alc_queries.cpp: device queries, the capture calls (no capture device is ever
// opened) and the mixer's configuration lookups.
#include "core/console.h"
#include "sound/mixer/alc.h"
#include "sound/mixer/alc_device.h"

namespace {
// An empty list of device names: an empty text and the list's own terminator.
constexpr char kEmptyDeviceList[2] = {'\0', '\0'};
}  // namespace

// Without a device, the device name is null, while the capture name yields an empty list that
// callers can walk to its second terminator.
const char* alcGetString(ALCdevice_struct* device, ALenum parameter) {
    if (parameter == ALC_DEVICE_SPECIFIER) return device ? "VxOpenAL Device" : nullptr;
    if (parameter == ALC_CAPTURE_DEVICE_SPECIFIER) {
        if (!device) return kEmptyDeviceList;
        DebugConsole->Output("VxOpenAl alcGetString currently does not support getting the name of a device\n");
        return nullptr;
    }
    DebugConsole->Output("VxOpenAl alcGetIntegerv currently does not support parameter %d\n", parameter);
    return nullptr;
}

// The value at out is written only on the one supported path; for any other parameter, a null
// device or a size below 1 it keeps what the caller put there.
void alcGetIntegerv(ALCdevice_struct* device, ALenum parameter, ALsizei size, ALint* out) {
    if (parameter != ALC_CAPTURE_SAMPLES) {
        DebugConsole->Output("VxOpenAl alcGetIntegerv currently does not support parameter %d\n", parameter);
        return;
    }
    if (device && out && size >= 1) *out = device->AvailableCaptureSamples();
}

// Since this gives null, the capture calls below accept null and do nothing with it.
ALCdevice_struct* alcCaptureOpenDevice(const char*, ALuint, ALenum, ALsizei) { return nullptr; }

// Stops before closing, and does not delete the device. True even for null.
bool alcCaptureCloseDevice(ALCdevice_struct* device) {
    if (device) {
        device->CaptureStop();
        device->CaptureClose();
    }
    return true;
}

void alcCaptureStart(ALCdevice_struct* device) {
    if (device) device->CaptureStart();
}

void alcCaptureStop(ALCdevice_struct* device) {
    if (device) device->CaptureStop();
}

void alcCaptureSamples(ALCdevice_struct* device, void* buffer, ALsizei count) {
    if (device) device->CaptureSamples(buffer, count);
}

// The result is the caller's own pointer, so it lives only as long as the default passed in, and
// is null if that was null.
const char* ConfigValueText(const char*, const char*, const char* defaultValue) { return defaultValue; }

bool ConfigValueBool(const char*, const char*, bool defaultValue) { return defaultValue; }
