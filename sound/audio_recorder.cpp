// sound/audio_recorder.cpp: recording devices and recorders. The mixer lists no capture device and
// opens none, so every start fails and no recorder ever exists to stop.
#include "sound/audio_recorder.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "sound/audio_events.h"
#include "sound/audio_voice.h"
#include "sound/mixer/alc.h"

namespace {

std::vector<std::string> Devices;

constexpr ALuint kRecordingRate = 16000;
constexpr ALsizei kRecordingBufferBytes = 32000;

}  // namespace

int32_t Audio_EnumerateRecorders() {
    Devices.clear();
    // Names separated by NUL, ended by an empty name.
    for (const char* name = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER); name && *name;
         name += std::strlen(name) + 1)
        Devices.emplace_back(name);
    return int32_t(Devices.size());
}

void Audio_ForgetRecorders() { std::vector<std::string>().swap(Devices); }

int32_t Audio_GetRecorderCount() { return Audio_EnumerateRecorders(); }

int32_t Audio_GetRecorderInfo(int32_t device) {
    const int32_t count = int32_t(Devices.size());
    if (device < 0 || device > count) {
        DebugConsole->Output("audio_get_recorder_info: device %d not available\n", device);
        return -1;
    }
    if (device == count) {
        DebugConsole->Output("audio_get_recorder_info: device %d no longer attached\n", device);
        return -1;
    }
    const AudioMapPair pairs[] = {
        {"name", Devices[size_t(device)].c_str(), 0.0}, {"index", nullptr, double(device)},
        {"data_format", nullptr, 4.0},                  {"sample_rate", nullptr, double(kRecordingRate)},
        {"channels", nullptr, 0.0},
    };
    return AudioEvents.createMap(pairs, 5);
}

int32_t Audio_StartRecording(int32_t device) {
    const int32_t count = int32_t(Devices.size());
    if (device < 0 || device > count) {
        DebugConsole->Output("audio_start_recording: device %d out of range\n", device);
        return -1;
    }
    if (device == count) {
        DebugConsole->Output("audio_start_recording: device %d not available\n", device);
        return -1;
    }
    const char* name = Devices[size_t(device)].c_str();
    ALCdevice_struct* capture = alcCaptureOpenDevice(name, kRecordingRate, AL_FORMAT_MONO16, kRecordingBufferBytes);
    Audio_CheckError("alcCaptureOpenDevice");
    if (!capture) {
        DebugConsole->Output("audio_start_recording : Unable to open recording device '%s'\n", name);
        return -1;
    }
    // An open that succeeded would be a mixer this engine does not have: close it again.
    alcCaptureCloseDevice(capture);
    DebugConsole->Output("audio_start_recording: error finding recording device\n");
    return -1;
}

int32_t Audio_StopRecording(int32_t recorder) {
    DebugConsole->Output("audio_stop_recording : recorder %d is not currently recording\n", recorder);
    return -1;
}
