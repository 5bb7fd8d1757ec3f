// host/audio/audio_output_sdl.cpp: the sound output over SDL audio: our thread mixes whole updates
// into a ring and SDL's playback callback takes frames from it.
#include <SDL.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/audio/audio_output.h"
#include "host/audio/audio_ring.h"

struct AudioOutput {
    SDL_AudioDeviceID device = 0;
    AudioOutputFormat format;
    std::vector<int16_t> samples;  // the ring's storage, made at open so that no thread allocates later
    AudioRing ring;
    std::thread thread;
    std::atomic<bool> stopRequest{false};
    // Raised by each playback and by the stop request: the mixing thread sleeps on it while no
    // update is free, instead of waking to look.
    std::atomic<uint32_t> wake{0};
    AudioOutputMixFn mix = nullptr;
    void* user = nullptr;  // not owned
};

namespace {

// SDL's playback thread: takes what the mixing thread wrote; an underrun plays silence.
void SDLCALL Play(void* user, Uint8* stream, int bytes) {
    auto* output = static_cast<AudioOutput*>(user);
    const int32_t frameBytes = output->format.channels * int32_t(sizeof(int16_t));
    AudioRing_Play(output->ring, reinterpret_cast<int16_t*>(stream), bytes / frameBytes);
    output->wake.fetch_add(1, std::memory_order_release);
    output->wake.notify_one();
}

// Mixes each update that is free, as soon as playback frees it. Playback is what frees updates,
// so between two of them the thread sleeps: a poll every millisecond (a play cursor's way) would
// take the game's core from it a thousand times a second.
void MixLoop(AudioOutput* output) {
    while (!output->stopRequest.load(std::memory_order_acquire)) {
        // Read before the ring: a playback after the look changes it, so the wait returns at once.
        const uint32_t seen = output->wake.load(std::memory_order_acquire);
        int32_t free = AudioRing_FreeUpdates(output->ring);
        if (free == 0) {
            if (!output->stopRequest.load(std::memory_order_acquire)) output->wake.wait(seen, std::memory_order_acquire);
            continue;
        }
        for (; free > 0; --free) {
            output->mix(output->user, AudioRing_NextUpdate(output->ring), output->format.updateFrames);
            AudioRing_CommitUpdate(output->ring);
        }
    }
}

}  // namespace

bool AudioOutput_Init(std::string* whyNot) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    if (whyNot) *whyNot = SDL_GetError();
    return false;
}

void AudioOutput_Quit() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

int32_t AudioOutput_DeviceCount() { return SDL_GetNumAudioDevices(0); }

std::string AudioOutput_DeviceName(int32_t index) {
    const char* name = SDL_GetAudioDeviceName(index, 0);
    return name ? name : "";
}

AudioOutput* AudioOutput_Open(const char* deviceName, const AudioOutputFormat& format, std::string* whyNot) {
    auto* output = new AudioOutput();
    output->format = format;
    output->samples.assign(size_t(format.updateFrames) * format.updateCount * format.channels, 0);
    output->ring.samples = output->samples.data();
    output->ring.channels = format.channels;
    output->ring.updateFrames = format.updateFrames;
    output->ring.updateCount = format.updateCount;

    SDL_AudioSpec wanted{};
    wanted.freq = format.frequency;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Uint8(format.channels);
    wanted.samples = 1024;  // SDL's own period; the ring, not this, sets how far mixing runs ahead
    wanted.callback = Play;
    wanted.userdata = output;
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts whatever the hardware wants from exactly this format.
    output->device = SDL_OpenAudioDevice(deviceName, 0, &wanted, &obtained, 0);
    if (output->device == 0) {
        if (whyNot) *whyNot = SDL_GetError();
        delete output;
        return nullptr;
    }
    return output;
}

bool AudioOutput_Start(AudioOutput* output, AudioOutputMixFn mix, void* user, std::string* whyNot) {
    output->mix = mix;
    output->user = user;
    output->stopRequest.store(false);
    try {
        output->thread = std::thread(MixLoop, output);
    } catch (const std::system_error& e) {
        if (whyNot) *whyNot = e.what();
        return false;
    }
    SDL_PauseAudioDevice(output->device, 0);
    return true;
}

void AudioOutput_Stop(AudioOutput* output) {
    output->stopRequest.store(true, std::memory_order_release);
    output->wake.fetch_add(1, std::memory_order_release);
    output->wake.notify_one();
    if (output->thread.joinable()) output->thread.join();
}

void AudioOutput_Close(AudioOutput* output) {
    if (!output) return;
    AudioOutput_Stop(output);
    SDL_CloseAudioDevice(output->device);  // waits for SDL's playback thread
    delete output;
}
