// sound/audio_emitter.cpp: the emitter table, emitter settings and the tick's pass over emitter voices.
#include "sound/audio_emitter.h"

#include <algorithm>

#include "core/console.h"
#include "sound/audio_flags.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound/mixer/al.h"

// Keeps the positioned emitters by id and links them both ways with the voices that play on them:
// an emitter lists its voices and a voice points back. Position and velocity setters only store
// values, which Audio_UpdateEmitters sends to the mixer sources on the tick, while pitch and
// falloff go to the attached sources at once. The same tick pass unlinks voices that have ended.
// An id is a slot in the table, so the id of a freed emitter can be handed out again.
std::vector<std::unique_ptr<AudioEmitter>> AudioEmitters;

namespace {

constexpr size_t kEmitterTableGrowth = 8;

bool Off() { return AudioDisabled || !NewAudioEngine; }

// Guards SourceOf: the sign is tested before the cast, since a negative index would turn into a
// huge size_t.
bool HasSource(const AudioVoice* voice) {
    return voice->sourceIndex >= 0 && size_t(voice->sourceIndex) < AudioSources.size();
}

// Does no range check, so call it only once HasSource or an equal test has passed.
ALuint SourceOf(const AudioVoice* voice) { return AudioSources[size_t(voice->sourceIndex)]; }

}  // namespace

void AudioEmitter::Reset() {
    *this = AudioEmitter();
    // The member default is 1; a created emitter takes the current default mask instead.
    listenerMask = AudioDefaultListenerMask;
}

// The voice copies the mask as it is now, so a later Audio_EmitterSetListenerMask leaves it
// unchanged. Null and inactive entries are reused before the list grows.
void AudioEmitter::AddVoice(AudioVoice* voice) {
    voice->emitter = this;
    voice->listenerMask = listenerMask;
    for (AudioVoice*& entry : voices) {
        if (!entry || !entry->active) {
            entry = voice;
            return;
        }
    }
    voices.push_back(voice);
}

// Nulls the entry instead of erasing it, so a loop already walking the list stays valid. Loops
// over the list must therefore test for null.
void AudioEmitter::RemoveVoice(AudioVoice* voice) {
    for (AudioVoice*& entry : voices) {
        if (entry == voice) entry = nullptr;
    }
    voice->emitter = nullptr;
}

AudioEmitter* Audio_GetEmitter(int32_t emitter) {
    if (emitter < 0 || size_t(emitter) >= AudioEmitters.size()) return nullptr;
    return AudioEmitters[size_t(emitter)].get();
}

// Takes the first inactive slot, making its emitter if the slot is still null. With all 8 slots in
// use the new id is 8 and the table grows to 16; slots 9 to 15 stay null until a later call
// reaches them.
int32_t Audio_CreateEmitter() {
    if (Off()) return -1;
    for (size_t i = 0; i < AudioEmitters.size(); ++i) {
        if (!AudioEmitters[i]) AudioEmitters[i] = std::make_unique<AudioEmitter>();
        AudioEmitter* emitter = AudioEmitters[i].get();
        if (emitter->active) continue;
        emitter->Reset();
        emitter->active = true;
        return int32_t(i);
    }
    const size_t slot = AudioEmitters.size();
    AudioEmitters.resize(slot + kEmitterTableGrowth);
    AudioEmitters[slot] = std::make_unique<AudioEmitter>();
    AudioEmitter* emitter = AudioEmitters[slot].get();
    emitter->Reset();
    emitter->active = true;
    return int32_t(slot);
}

void Audio_FreeEmitter(int32_t id) {
    if (Off()) return;
    AudioEmitter* emitter = Audio_GetEmitter(id);
    if (!emitter) return;
    for (const AudioVoice* voice : emitter->voices) {
        // Voices already stopping are left to finish rather than being stopped twice.
        if (voice && voice->active && voice->stopping == 0 && HasSource(voice)) Audio_StopSound(int32_t(voice->id));
    }
    emitter->active = false;
}

bool Audio_EmitterExists(int32_t id) {
    if (Off()) return false;
    const AudioEmitter* emitter = Audio_GetEmitter(id);
    return emitter && emitter->active;
}

void Audio_EmitterSetPosition(int32_t id, float x, float y, float z) {
    if (Off()) return;
    if (AudioEmitter* emitter = Audio_GetEmitter(id)) {
        emitter->x = x;
        emitter->y = y;
        emitter->z = z;
    }
}

void Audio_EmitterSetVelocity(int32_t id, float vx, float vy, float vz) {
    if (Off()) return;
    if (AudioEmitter* emitter = Audio_GetEmitter(id)) {
        emitter->vx = vx;
        emitter->vy = vy;
        emitter->vz = vz;
    }
}

void Audio_EmitterGetPosition(int32_t id, float* x, float* y, float* z) {
    const AudioEmitter* emitter = Off() ? nullptr : Audio_GetEmitter(id);
    *x = emitter ? emitter->x : 0.0f;
    *y = emitter ? emitter->y : 0.0f;
    *z = emitter ? emitter->z : 0.0f;
}

void Audio_EmitterGetVelocity(int32_t id, float* vx, float* vy, float* vz) {
    const AudioEmitter* emitter = Off() ? nullptr : Audio_GetEmitter(id);
    *vx = emitter ? emitter->vx : 0.0f;
    *vy = emitter ? emitter->vy : 0.0f;
    *vz = emitter ? emitter->vz : 0.0f;
}

void Audio_EmitterSetGain(int32_t id, float gain) {
    // The negated comparison refuses NaN as well as negative gains; the old value then stays.
    if (Off() || !(gain >= 0.0f)) return;
    if (AudioEmitter* emitter = Audio_GetEmitter(id)) emitter->gain = gain;
}

float Audio_EmitterGetGain(int32_t id) {
    const AudioEmitter* emitter = Off() ? nullptr : Audio_GetEmitter(id);
    // An unknown id reads as gain 0, whereas pitch and listener mask fall back to 1.
    return emitter ? emitter->gain : 0.0f;
}

void Audio_EmitterSetPitch(int32_t id, float pitch) {
    if (Off() || !(pitch >= 0.0f)) return;
    AudioEmitter* emitter = Audio_GetEmitter(id);
    if (!emitter) return;
    emitter->pitch = pitch;
    for (const AudioVoice* voice : emitter->voices) {
        if (!voice || !voice->active || voice->stopping != 0 || !HasSource(voice)) continue;
        // The source gets the product of both pitches: a sound at 1.5 on an emitter at 2 plays at
        // 3.
        if (const AudioSound* sound = Audio_GetSound(int32_t(voice->soundId)))
            alSourcef(SourceOf(voice), AL_PITCH, sound->pitch * pitch);
    }
}

float Audio_EmitterGetPitch(int32_t id) {
    const AudioEmitter* emitter = Off() ? nullptr : Audio_GetEmitter(id);
    return emitter ? emitter->pitch : 1.0f;
}

void Audio_EmitterFalloff(int32_t id, float reference, float maximum, float factor) {
    if (Off()) return;
    AudioEmitter* emitter = Audio_GetEmitter(id);
    if (!emitter) return;
    emitter->referenceDistance = reference;
    emitter->maxDistance = maximum;
    emitter->falloffFactor = factor;
    for (const AudioVoice* voice : emitter->voices) {
        if (!voice || !Audio_VoiceIsPlaying(voice)) continue;
        const ALuint source = SourceOf(voice);
        alSourcef(source, AL_MAX_DISTANCE, maximum);
        alSourcef(source, AL_REFERENCE_DISTANCE, reference);
        alSourcef(source, AL_ROLLOFF_FACTOR, factor);
        // OpenAL holds the first error until it is read, so one check covers the three calls
        // above.
        if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error updating emitter\n");
    }
}

void Audio_EmitterSetListenerMask(int32_t id, uint32_t mask) {
    if (Off()) return;
    if (AudioEmitter* emitter = Audio_GetEmitter(id)) emitter->listenerMask = mask;
}

uint32_t Audio_EmitterGetListenerMask(int32_t id) {
    const AudioEmitter* emitter = Off() ? nullptr : Audio_GetEmitter(id);
    return emitter ? emitter->listenerMask : 1;
}

void Audio_UpdateEmitters() {
    for (const std::unique_ptr<AudioEmitter>& emitter : AudioEmitters) {
        if (!emitter || !emitter->active) continue;
        for (AudioVoice*& entry : emitter->voices) {
            AudioVoice* voice = entry;
            if (!voice) continue;
            // An inactive voice gets no sound, which sends it straight to the unlinking below.
            const AudioSound* sound = voice->active ? Audio_GetSound(int32_t(voice->soundId)) : nullptr;
            bool kept = false;
            if (sound && HasSource(voice)) {
                ALint state = AL_INITIAL;
                // The source state is not consulted for Ogg-backed sounds: such a voice is kept
                // while it is active and has a source. For the others a paused source still counts
                // as alive, so pausing does not detach the voice.
                if (!sound->OggBacked()) alGetSourcei(SourceOf(voice), AL_SOURCE_STATE, &state);
                kept = sound->OggBacked() || state == AL_PLAYING || state == AL_PAUSED;
            }
            if (kept) {
                const ALuint source = SourceOf(voice);
                alSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
                alSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
                if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error updating emitter\n");
                continue;
            }
            // Clears both sides of the link; the null entry is then free for AddVoice.
            voice->active = false;
            voice->stopping = 0;
            voice->stoppedNow = false;
            voice->emitter = nullptr;
            entry = nullptr;
        }
    }
}

void Audio_ClearEmitterVoices() {
    for (const std::unique_ptr<AudioEmitter>& emitter : AudioEmitters) {
        if (!emitter) continue;
        for (AudioVoice* voice : emitter->voices) {
            // Back pointers are cleared while the list can still name the voices.
            if (voice) voice->emitter = nullptr;
        }
        emitter->voices.clear();
    }
}

// Swapping with an empty vector also releases the capacity, which clear() would keep. Call
// Audio_ClearEmitterVoices first, or attached voices keep pointers to deleted emitters.
void Audio_FreeEmitters() { std::vector<std::unique_ptr<AudioEmitter>>().swap(AudioEmitters); }
