// sound/audio_listener.cpp: the listener and master gain, the falloff model and the listener masks.
#include "sound/audio_listener.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "core/console.h"
#include "sound/audio_events.h"
#include "sound/audio_flags.h"
#include "sound/audio_voice.h"
#include "sound/mixer/al.h"
#include "sound/mixer/alc.h"

// Holds one listener's position, velocity, orientation and gain, and hands them to the mixer. The
// setters for place, speed and direction only store numbers, and Push sends all three to the
// current context, while gain and falloff model reach the mixer as soon as they are set. Index 0
// is the one valid listener; any other index is treated as a listener that does not exist.
// Audio_CreateListener has to run first, because until then the pointer is null and the setters
// drop their values. The masks are kept apart from the listener, as one default and one per voice.
AudioListener* TheAudioListener = nullptr;

namespace {

// The mixer's distance model of each falloff model, by its number.
constexpr ALenum kFalloffModels[] = {
    0,
    AL_INVERSE_DISTANCE,
    AL_INVERSE_DISTANCE_CLAMPED,
    AL_LINEAR_DISTANCE,
    AL_LINEAR_DISTANCE_CLAMPED,
    AL_EXPONENT_DISTANCE,
    AL_EXPONENT_DISTANCE_CLAMPED,
};

// Keeps the number as it was given, even one outside the table, so each use as an index needs its
// own range check.
int32_t FalloffModel = 0;
std::unique_ptr<AudioListener> ListenerStore;

bool Off() { return AudioDisabled || !NewAudioEngine; }

// Null covers both a wrong index and a listener not made yet, so callers need a single check.
AudioListener* ListenerAt(int32_t index) { return index == 0 ? TheAudioListener : nullptr; }

}  // namespace

void AudioListener::Push() const {
    // Without a current context there is nothing to receive the values; they stay stored for a
    // later Push.
    if (!alcGetCurrentContext()) return;
    alListener3f(AL_POSITION, x, y, z);
    // alGetError also clears the error, so checking after each call ties a message to the call
    // that failed.
    if (const ALenum error = alGetError()) DebugConsole->Output("Error setting listener position %d\n", error);
    alListener3f(AL_VELOCITY, vx, vy, vz);
    if (const ALenum error = alGetError()) DebugConsole->Output("Error setting listener velocity %d\n", error);
    // AL expects six floats in this order: the look-at vector, then the up vector.
    const ALfloat orientation[6] = {lookAtX, lookAtY, lookAtZ, upX, upY, upZ};
    alListenerfv(AL_ORIENTATION, orientation);
    if (const ALenum error = alGetError()) DebugConsole->Output("Error setting listener orientation %d\n", error);
}

void Audio_CreateListener() {
    // A second call keeps the existing listener with its values, and pointers to it stay valid.
    if (!ListenerStore) ListenerStore = std::make_unique<AudioListener>();
    TheAudioListener = ListenerStore.get();
}

void Audio_ListenerSetPosition(int32_t index, float x, float y, float z) {
    if (Off()) return;
    if (AudioListener* listener = ListenerAt(index)) {
        listener->x = x;
        listener->y = y;
        listener->z = z;
    }
}

void Audio_ListenerSetVelocity(int32_t index, float vx, float vy, float vz) {
    if (Off()) return;
    if (AudioListener* listener = ListenerAt(index)) {
        listener->vx = vx;
        listener->vy = vy;
        listener->vz = vz;
    }
}

void Audio_ListenerSetOrientation(int32_t index, float lookAtX, float lookAtY, float lookAtZ, float upX, float upY,
                                  float upZ) {
    if (Off()) return;
    if (AudioListener* listener = ListenerAt(index)) {
        listener->lookAtX = lookAtX;
        listener->lookAtY = lookAtY;
        listener->lookAtZ = lookAtZ;
        listener->upX = upX;
        listener->upY = upY;
        listener->upZ = upZ;
    }
}

int32_t Audio_ListenerGetData(int32_t index) {
    const AudioListener* l = ListenerAt(index);
    if (!l) return -1;
    // An entry carries either a text or a number; a null text marks the number as the value.
    const AudioMapPair pairs[] = {
        {"x", nullptr, l->x},
        {"y", nullptr, l->y},
        {"z", nullptr, l->z},
        {"vx", nullptr, l->vx},
        {"vy", nullptr, l->vy},
        {"vz", nullptr, l->vz},
        {"lookat_x", nullptr, l->lookAtX},
        {"lookat_y", nullptr, l->lookAtY},
        {"lookat_z", nullptr, l->lookAtZ},
        {"up_x", nullptr, l->upX},
        {"up_y", nullptr, l->upY},
        {"up_z", nullptr, l->upZ},
    };
    return AudioEvents.createMap(pairs, int32_t(std::size(pairs)));
}

void Audio_SetMasterGain(int32_t index, float gain) {
    if (Off()) return;
    AudioListener* listener = ListenerAt(index);
    if (!listener) return;
    // Negative gain becomes 0, so -0.5 mutes; there is no upper limit here, and 2.0 is kept as
    // 2.0.
    listener->gain = std::max(gain, 0.0f);
    // Push does not send the gain, so it must go out here.
    alListenerf(AL_GAIN, listener->gain);
}

float Audio_GetMasterGain(int32_t index) {
    const AudioListener* listener = ListenerAt(index);
    return listener ? listener->gain : 0.0f;
}

void Audio_SetFalloffModel(int32_t model) {
    if (AudioDisabled) return;
    // Stored before the range check: model 7, one past the table, is still returned by
    // Audio_GetFalloffModel while the mixer keeps its former model.
    FalloffModel = model;
    if (model >= 0 && model < int32_t(std::size(kFalloffModels))) {
        alDistanceModel(kFalloffModels[model]);
    } else {
        DebugConsole->Output("Attempting to set audio falloff to unknown model\n");
    }
}

int32_t Audio_GetFalloffModel() { return FalloffModel; }

int32_t Audio_GetFalloffModelEnum() {
    if (FalloffModel >= 0 && FalloffModel < int32_t(std::size(kFalloffModels))) return kFalloffModels[FalloffModel];
    DebugConsole->Output("Audio falloff is an unknown model\n");
    return -1;
}

uint32_t Audio_GetListenerMask() { return AudioDefaultListenerMask; }

void Audio_SetListenerMask(uint32_t mask) { AudioDefaultListenerMask = mask; }

int32_t Audio_GetListenerCount() { return 1; }

int32_t Audio_GetListenerInfo(int32_t index) {
    if (index != 0) return -1;
    const AudioMapPair pairs[] = {{"name", "default", 0.0}, {"mask", nullptr, 1.0}, {"index", nullptr, 0.0}};
    return AudioEvents.createMap(pairs, int32_t(std::size(pairs)));
}

uint32_t Audio_GetVoiceListenerMask(int32_t id) {
    const AudioVoice* voice = Audio_FindVoice(id);
    return voice ? voice->listenerMask : 1;
}

void Audio_SetVoiceListenerMask(int32_t id, uint32_t mask) {
    if (id < kAudioVoiceBase) return;
    AudioVoice* voice = Audio_FindVoice(id);
    if (!voice) return;
    voice->listenerMask = mask;
    // The mask is kept in the voice even when it has no source; the index is checked at both ends
    // before it selects one.
    if (voice->sourceIndex >= 0 && size_t(voice->sourceIndex) < AudioSources.size())
        alSourceSetListenerMask(AudioSources[size_t(voice->sourceIndex)], mask);
}
