// sound/audio_tick.cpp: the audio tick (fades, soft stops, finished streams, group loads) and the
// engine's shutdown.
#include "sound/audio_tick.h"

#include <algorithm>
#include <vector>


#include "sound/audio_buffer_sound.h"
#include "sound/audio_emitter.h"
#include "sound/audio_events.h"
#include "sound/audio_flags.h"
#include "sound/audio_group.h"
#include "sound/audio_listener.h"
#include "sound/audio_ogg.h"
#include "sound/audio_recorder.h"
#include "sound/audio_sound.h"
#include "sound/audio_sync_group.h"
#include "sound/audio_voice.h"
#include "sound/mixer/alc.h"

int64_t AudioStartTime = 0;

namespace {

// A soft-stopped voice is stopped at once on the second tick after the stop.
constexpr int32_t kStopOnTick = 3;

bool AudioStarted = false;

void AdvanceFade(float* gain, float step, int32_t* ticks) {
    if (*ticks <= 0) return;
    *gain = std::clamp(*gain + step, 0.0f, 1.0f);
    --*ticks;
}

}  // namespace

void Audio_Tick() {
    if (!NewAudioEngine) return;
    const int64_t now = MixerClock_Microseconds();
    if (!AudioStarted) {
        AudioStarted = true;
        AudioStartTime = now;
    }
    AudioFrameTime = now;
    int64_t noMixYet = 0;
    MixerLastMixTime.compare_exchange_strong(noMixYet, now);
    AudioGroups_Tick();
    if (TheAudioListener) TheAudioListener->Push();
    Audio_CheckError("Audio_Tick Start");
    COggAudio::Update(AudioVoices);
    Audio_FreeDestroyedStreams();
    SyncGroups_Update();
    // Most frames no asset fades: the walk over every asset is left out until a fade starts.
    if (AudioAssetFading) {
        bool fading = false;
        for (int32_t i = 0; i < Audio_GetSoundCount(); ++i) {
            if (AudioSound* sound = Audio_GetAsset(i)) {
                AdvanceFade(&sound->gain, sound->fadeStep, &sound->fadeTicks);
                fading |= sound->fadeTicks > 0;
            }
        }
        AudioAssetFading = fading;
    }
    Audio_AdvanceRuntimeFades();
    for (AudioVoice* voice : AudioVoices) {
        if (!voice->active) continue;
        if (voice->stopping != 0) {
            if (++voice->stopping > kStopOnTick) voice->stopping = 0;
            if (voice->stopping == kStopOnTick) Audio_StopVoice(voice, true);
            continue;
        }
        AdvanceFade(&voice->gain, voice->fadeStep, &voice->fadeTicks);
        if (voice->sourceIndex < 0) continue;
        Audio_PushVoiceGain(voice);
    }
    Audio_UpdateEmitters();
    Audio_DrainPlayQueues();
    Audio_CheckError("Audio_Tick End");
}

void Audio_Quit() {
    // "-noaudio" still reads the sound and group tables, though nothing was started.
    if (!NewAudioEngine) {
        AudioGroups_Destroy();
        Audio_FreeAssets();
        return;
    }
    Audio_StopAll(true);
    SyncGroups_Free();
    COggAudio::Shutdown();
    Audio_FreeRuntimeSounds();
    AudioGroups_Destroy();
    Audio_ClearEmitterVoices();
    for (ALuint source : AudioSources) alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(ALsizei(AudioSources.size()), AudioSources.data());
    AudioSources.clear();
    Audio_FreeAssets();
    Audio_FreeVoices();
    AudioStarted = false;
}

void Audio_FreeTables() {
    // Without the engine no worker should have started, but none may outlive the sounds it reads.
    if (!NewAudioEngine) {
        SyncGroups_Free();
        COggAudio::Shutdown();
    }
    Audio_Quit();
    Audio_FreeRuntimeSounds();
    COggAudio::Shutdown();
    Audio_FreeVoices();
    Audio_FreeEmitters();
    std::vector<ALuint>().swap(AudioSources);
    Audio_ForgetRecorders();
}
