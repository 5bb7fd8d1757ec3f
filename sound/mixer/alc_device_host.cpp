// sound/mixer/alc_device_host.cpp: the device that plays through the host's sound output: four
// updates of 1600 frames ahead at most, mixed on the output's thread.
#include <string>

#include "core/console.h"
#include "host/audio/audio_output.h"
#include "sound/mixer/al_format.h"
#include "sound/mixer/al_records.h"
#include "sound/mixer/alc_device.h"
#include "sound/mixer/alu.h"

namespace {

class ALCdevice_host final : public ALCdevice_struct {
public:
    ALCdevice_host() { numUpdates = 4; }

    ~ALCdevice_host() override { Close(); }

    // Picks a listed device by its exact name (the first for null) and opens it. An unknown name
    // falls back to the first listed device; no device, or none that opens, is a device error.
    bool Open(const char* name) override {
        std::string whyNot;
        if (!AudioOutput_Init(&whyNot)) {
            DebugConsole->Output("ERROR! - Unable to start SDL audio: %s\n", whyNot.c_str());
            Al_SetDeviceError(AL_INVALID_VALUE);
            return false;
        }
        hostStarted = true;
        // A negative count means the host cannot list its devices: its default is opened.
        const int32_t count = AudioOutput_DeviceCount();
        if (count == 0) {
            DebugConsole->Output("No audio output devices found.  Will fallback to use dummy output.\n");
            Al_SetDeviceError(AL_INVALID_VALUE);
            return false;
        }
        std::string chosen;
        bool useDefault = count < 0;
        if (!useDefault) {
            chosen = AudioOutput_DeviceName(0);
            bool found = name == nullptr;
            for (int32_t i = 0; name && i < count && !found; ++i) {
                if (AudioOutput_DeviceName(i) == name) {
                    chosen = name;
                    found = true;
                }
            }
            if (!found) {
                DebugConsole->Output("Unable to find output device \"%s\" defaulting to \"%s\"\n", name, chosen.c_str());
            }
        }
        AudioOutputFormat wanted;
        wanted.frequency = frequency;
        wanted.channels = AlFormat_Info(format).channels;
        wanted.updateFrames = updateSize;
        wanted.updateCount = numUpdates;
        output = AudioOutput_Open(useDefault ? nullptr : chosen.c_str(), wanted, &whyNot);
        if (!output) {
            DebugConsole->Output("Unable to create SDL audio device for device \"%s\" (%s)\n",
                                 useDefault ? "default" : chosen.c_str(), whyNot.c_str());
            Al_SetDeviceError(AL_INVALID_VALUE);
            return false;
        }
        return true;
    }

    void Close() override {
        if (output) AudioOutput_Close(output);
        output = nullptr;
        if (hostStarted) AudioOutput_Quit();
        hostStarted = false;
    }

    bool Start() override {
        aluReserveMixBuffers(updateSize, AlFormat_Info(format).channels);
        std::string whyNot;
        if (AudioOutput_Start(output, Mix, this, &whyNot)) return true;
        DebugConsole->Output("Unable to start the audio output thread (%s)\n", whyNot.c_str());
        return false;
    }

    void Stop() override {
        if (output) AudioOutput_Stop(output);
    }

private:
    // The output's thread, once per free update.
    static void Mix(void* user, int16_t* samples, int32_t frames) {
        aluMixUpdate(static_cast<ALCdevice_host*>(user), samples, frames);
    }

    AudioOutput* output = nullptr;  // owned
    bool hostStarted = false;
};

}  // namespace

ALCdevice_struct* ALCdevice_CreateHost() { return new ALCdevice_host(); }
