// sound/audio_voice.cpp: voices: choosing and stealing by priority, starting, stopping, pausing,
// gain, pitch, length and track position.
#include "sound/audio_voice.h"

#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "core/frame_timer.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "room/room.h"
#include "sound/audio_buffer_sound.h"
#include "sound/audio_emitter.h"
#include "sound/audio_flags.h"
#include "sound/audio_group.h"
#include "sound/audio_listener.h"
#include "sound/audio_ogg.h"
#include "sound/audio_sound.h"

// Keeps a pool of voices, each bound by index to one mixer source, and runs plays, stops, pauses
// and settings through them. A play looks up the sound, has a voice chosen (idle, new or stolen by
// priority), gives it a fresh id, sets up its source and starts it. Sound data reaches the source
// as a plain buffer, a play queue or an Ogg stream channel with the same index as the source, and
// later calls branch on that kind. Ids share one number space: ids from the voice base up name a
// single play, while lower ones name a sound and act on its voices. Gain fades and soft stops are
// only set up here; Audio_Tick carries them on.
std::vector<ALuint> AudioSources;
// Entry i uses AudioSources[i]: voices are only appended, with their index as sourceIndex, and the
// vector is emptied as a whole. Audio_ChooseVoice relies on this when it reads the source by loop
// index.
std::vector<AudioVoice*> AudioVoices;
// Audio_CreateSources overwrites this with the real source count, so after Audio_Init it is 128,
// one more than the value here.
int32_t AudioMaxVoices = 127;
uint32_t AudioNextVoiceId = kAudioVoiceBase + 1;
uint32_t AudioDefaultListenerMask = 1;
// Lets the tick skip its walk over the assets. Audio_SetGain raises it when a fade on a sound
// starts, and the tick lowers it once no asset has fade ticks left.
bool AudioAssetFading = false;

namespace {

constexpr float kPlainMaxDistance = 100000.0f;
// Audio_SetPitch clamps to this range, so a zero or negative pitch becomes 0.0039 and never
// reaches the mixer.
constexpr float kMinPitch = 0.0039f, kMaxPitch = 256.0f;
// No sound device gives more sources than this; a script asking for more gets this many.
constexpr int32_t kMaxAudioChannels = 4096;

void* SoundHardware = nullptr;  // the legacy layer that started the engine

// Guard of most public calls. Audio_Init turns NewAudioEngine off when audio is disabled, but
// calls may come before that, so both flags are tested.
bool Off() { return AudioDisabled || !NewAudioEngine; }

bool IsVoiceId(int32_t id) { return id >= kAudioVoiceBase; }
bool IsPlayQueueId(int32_t id) { return id >= kAudioPlayQueueBase && id < kAudioStreamBase; }

// A voice without a valid source reads as AL_INITIAL, that is, neither playing nor paused, so
// callers need no index check of their own for the state.
ALenum SourceState(const AudioVoice* voice) {
    ALint state = AL_INITIAL;
    if (voice->sourceIndex >= 0 && size_t(voice->sourceIndex) < AudioSources.size())
        alGetSourcei(AudioSources[size_t(voice->sourceIndex)], AL_SOURCE_STATE, &state);
    return state;
}

// Does no range check, unlike SourceState: the voice must have a source index inside AudioSources.
ALuint SourceOf(const AudioVoice* voice) { return AudioSources[size_t(voice->sourceIndex)]; }

void Detach(AudioVoice* voice) {
    if (voice->emitter) voice->emitter->RemoveVoice(voice);
}

// Every voice of a sound id, or the one voice of a voice id.
template <typename Apply>
void ForEachVoiceOf(int32_t id, Apply apply) {
    // The two paths filter differently. A voice id goes through Audio_FindVoice, which hides
    // inactive and soft-stopped voices, while a sound id visits each voice carrying it, active or
    // not. The callback therefore has to check `active` itself, as PauseVoice and ResumeVoice do.
    if (IsVoiceId(id)) {
        if (AudioVoice* voice = Audio_FindVoice(id)) apply(voice);
        return;
    }
    for (AudioVoice* voice : AudioVoices) {
        if (int32_t(voice->soundId) == id) apply(voice);
    }
}

// Fade ticks for a time: at least one.
int32_t FadeTicks(int32_t milliseconds) {
    // Whole milliseconds per frame, so the tick count is approximate: at 30 frames a second this
    // is 33, and a 500 ms fade takes 500 / 33 = 15 ticks. A rate of zero is raised to 1 to avoid
    // dividing by zero, and a rate above 1000 would give 0, hence the next line.
    int32_t perFrame = 1000 / std::max(1, Audio_FadeFramesPerSecond());
    if (perFrame == 0) perFrame = 1;
    return std::max(1, milliseconds / perFrame);
}

void PauseVoice(AudioVoice* voice) {
    if (!voice || !voice->active || !Audio_GetSound(int32_t(voice->soundId))) return;
    const ALenum state = SourceState(voice);
    // An Ogg voice is paused through its stream channel instead of by touching the source
    // directly, since the Ogg player is what feeds that source.
    if (voice->oggBacked) {
        COggAudio::PauseChannel(voice->sourceIndex);
    } else if (state == AL_PLAYING) {
        alSourcePause(SourceOf(voice));
        if (const ALenum error = alGetError()) DebugConsole->Output("Error pausing sound %d error code %d\n", voice->soundId, error);
    }
}

void ResumeVoice(AudioVoice* voice) {
    if (!voice || !voice->active || !Audio_GetSound(int32_t(voice->soundId))) return;
    if (voice->oggBacked) {
        // The channel is told to resume without a look at the source state; only the buffer path
        // below needs that test.
        COggAudio::ResumeChannel(voice->sourceIndex);
    } else if (SourceState(voice) == AL_PAUSED) {
        alSetListenerMask(voice->listenerMask);
        alSourcePlay(SourceOf(voice));
        if (const ALenum error = alGetError()) DebugConsole->Output("Error resuming sound %d error code %d\n", voice->soundId, error);
    }
}

}  // namespace

// ---- Ids and look-ups -------------------------------------------------------------------------

AudioSound* Audio_GetSound(int32_t id) {
    // Buffer-sound ids lie between the assets and the voices. Negative ids and voice ids give
    // null, so a caller holding a voice id must go through voice->soundId first.
    if (id >= 0 && id < kAudioBufferSoundBase) return Audio_GetAsset(id);
    if (id >= kAudioBufferSoundBase && id < kAudioVoiceBase) return Audio_GetRuntimeSound(id);
    return nullptr;
}

AudioVoice* Audio_FindVoice(int32_t voiceId) {
    for (AudioVoice* voice : AudioVoices) {
        // A soft-stopped voice is hidden at once, though its source is still running until a later
        // tick. For a script the id is dead from the moment of the stop.
        if (voice->active && voice->stopping == 0 && int32_t(voice->id) == voiceId) return voice;
    }
    return nullptr;
}

AudioVoice* Audio_FindVoiceBySound(int32_t soundId) {
    for (AudioVoice* voice : AudioVoices) {
        // Unlike Audio_FindVoice this does not ask for `active`: a play queue's voice must be
        // found again even while it is idle, so that the queue keeps the source holding its
        // buffers.
        if (voice->stopping == 0 && int32_t(voice->soundId) == soundId) return voice;
    }
    return nullptr;
}

bool Audio_VoiceIsPlaying(const AudioVoice* voice) {
    if (!voice || !voice->active) return false;
    const AudioSound* sound = Audio_GetSound(int32_t(voice->soundId));
    if (!sound) return false;
    // An active Ogg voice counts as playing whatever its source says; for the others a paused
    // source counts as playing too.
    if (sound->OggBacked()) return true;
    const ALenum state = SourceState(voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_VoiceIsPaused(const AudioVoice* voice) { return voice && voice->active && SourceState(voice) == AL_PAUSED; }

// ---- Start-up and sizing ----------------------------------------------------------------------

void Audio_CheckError(const char* label) {
    // alGetError also clears the error, so each check covers the calls since the previous one. An
    // unchecked failure shows up under the next label that is printed.
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR) return;
    if (label) {
        DebugConsole->Output("OpenAL error: %d (%s)\n", error, label);
    } else {
        DebugConsole->Output("OpenAL error: %d\n", error);
    }
}

void Audio_Init(void* soundHardware) {
    SoundHardware = soundHardware;
    if (AudioDisabled) {
        // Switching the engine off here makes the tick and the calls guarded by Off() return
        // early, as no sources will exist.
        NewAudioEngine = false;
        return;
    }
    if (!NewAudioEngine) return;
    Audio_CreateListener();
    Audio_CreateSources(AudioMaxVoices + 1);
    alDistanceModel(AL_INVERSE_DISTANCE);
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    // The first three values are the facing direction (+z), the last three the up direction (+y).
    const ALfloat orientation[6] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    Audio_CheckError("Audio_Init");
}

void Audio_CreateSources(int32_t count) {
    AudioSources.assign(size_t(count), 0);
    alGenSources(count, AudioSources.data());
    if (const ALenum error = alGetError()) DebugConsole->Output("Error creating audio sources %d\n", error);
    // The stream channels are set up with the same count as the sources, because a voice's
    // sourceIndex is also used as its channel number.
    COggAudio::Setup(kOggWorkers, count);
    // The voice limit follows the source count, so Audio_ChooseVoice cannot append a voice that
    // has no source.
    AudioMaxVoices = count;
    Audio_CheckError("Audio_CreateSources");
}

int32_t Audio_GetChannelCount() { return int32_t(AudioSources.size()); }

void Audio_FreeVoices() {
    // An emitter must not keep a freed voice.
    for (AudioVoice* voice : AudioVoices) {
        Detach(voice);
        delete voice;
    }
    // The swap with an empty vector also gives back the capacity, which clear() would keep.
    std::vector<AudioVoice*>().swap(AudioVoices);
}

void Audio_SetChannelCount(int32_t count) {
    if (!NewAudioEngine) return;
    // Each channel is a source of the device: a count past what any device gives is held there.
    count = std::clamp(count, 2, kMaxAudioChannels);
    // Adds the remainder instead of rounding: 6 becomes 8, but 5 becomes 6. The count may thus
    // still not be a multiple of 4, and VoiceForPlay turns Ogg sounds away from the sources left
    // over.
    count += count % 4;
    if (count == Audio_GetChannelCount()) return;
    DebugConsole->Output("Audio setting channel count to %d\n", count);
    // The order matters: voices stop and the Ogg workers shut down while the sources still exist,
    // then buffers are unhooked and the sources deleted. Voices go too, since their indices refer
    // to the old sources; voice ids handed out earlier no longer resolve.
    Audio_StopAll(true);
    COggAudio::Shutdown();
    for (ALuint source : AudioSources) alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(ALsizei(AudioSources.size()), AudioSources.data());
    Audio_FreeVoices();
    Audio_CreateSources(count);
}

// ---- Playing ------------------------------------------------------------------------------------

AudioVoice* Audio_ChooseVoice(int32_t soundId, float priority) {
    // Tries, in order: the voice already holding the same play queue, the first reusable voice, a
    // new voice while there are sources left, and last the voice of lowest priority. The result is
    // not yet claimed, so the caller must follow with Audio_ClaimVoice and Audio_StartVoice.
    if (AudioDisabled) return nullptr;
    const AudioSound* sound = Audio_GetSound(soundId);
    const bool newIsOgg = sound && sound->OggBacked();
    if (IsPlayQueueId(soundId)) {
        if (AudioVoice* voice = Audio_FindVoiceBySound(soundId)) return voice;
    }
    const size_t n = AudioVoices.size();
    for (size_t i = 0; i < n; ++i) {
        AudioVoice* voice = AudioVoices[i];
        if (IsPlayQueueId(int32_t(voice->soundId))) {
            ALint queued = 0;
            alGetSourcei(AudioSources[i], AL_BUFFERS_QUEUED, &queued);
            // A queue with buffers still attached keeps its voice even when inactive, so this test
            // has to come before the `active` one.
            if (queued > 0) continue;
        }
        if (!voice->active) return voice;
        if (!voice->oggBacked) {
            const ALenum state = SourceState(voice);
            // The buffer sound has run out, or was never started. Releasing it here drops its
            // emitter link and buffer before the voice changes hands.
            if (state == AL_STOPPED || state == AL_INITIAL) {
                Audio_ReleaseVoice(voice);
                return voice;
            }
        } else if (voice->stoppedNow && voice->stopping == 0 && newIsOgg) {
            Detach(voice);
            return voice;
        }
    }
    if (int32_t(n) < AudioMaxVoices) {
        auto* voice = new AudioVoice();
        voice->sourceIndex = int32_t(n);
        AudioVoices.push_back(voice);
        return voice;
    }
    AudioVoice* candidate = nullptr;
    // The bar drops with every candidate, so the lowest priority wins and ties keep the earlier
    // voice. With voices at 5, 2 and 3, a new sound of priority 4 takes the 2; a new sound of
    // priority 2 gets none, as the comparison is strict.
    float best = priority;
    for (AudioVoice* voice : AudioVoices) {
        if (voice->priority < best && (!voice->oggBacked || newIsOgg)) {
            candidate = voice;
            best = voice->priority;
        }
    }
    // The stolen voice needs an immediate stop, since a soft stop would still be counting down
    // after the new sound had started on it.
    if (candidate) Audio_StopVoice(candidate, true);
    return candidate;
}

bool Audio_StartVoice(AudioSound* sound, AudioVoice* voice) {
    if (AudioDisabled || !sound || !voice) return false;
    const ALuint source = SourceOf(voice);
    bool started = false;
    // Tested first because a play queue has its buffers on the source already; attaching a buffer
    // or opening a stream would be wrong for it.
    if (sound->isPlayQueue) {
        alSourcePlay(source);
        started = true;
    } else if (sound->OggBacked()) {
        if (sound->streamed && !sound->path) Ogg_ResolvePath(sound);
        started = COggAudio::PlaySound(voice->sourceIndex, sound, voice->loop, sound->startPosition, voice->listenerMask) >= 0;
    } else if (sound->bufferId > 0 && sound->bufferId != ALuint(-1)) {
        alSourcei(source, AL_BUFFER, ALint(sound->bufferId));
        alBufferSetName(sound->bufferId, sound->name);
        if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error setting sample buffer\n");
        alSourcei(source, AL_LOOPING, voice->loop ? 1 : 0);
        // The offset is applied to the attached buffer, so it must follow AL_BUFFER, and setting
        // it before the play makes the sound begin there.
        if (sound->startPosition > 0.0f) {
            alSourcef(source, AL_SEC_OFFSET, sound->startPosition);
            Audio_CheckError("set track position offset failed");
        }
        alSetListenerMask(voice->listenerMask);
        alSourcePlay(source);
        started = true;
    }
    if (started) {
        voice->stoppedNow = false;
        // Remembers which path started the voice, so that later pauses, seeks and position queries
        // go to the stream channel or to the source.
        voice->oggBacked = sound->OggBacked();
        voice->active = true;
    } else {
        // Audio_PlaySoundOn links the voice to its emitter before starting it; a failed start has
        // to undo that link.
        Detach(voice);
    }
    return started;
}

namespace {

// The voice a play of the sound takes, or null with the play's answer in *refusal: 0 without such a
// sound, `unloadedAnswer` while its group is not loaded, -1 when no voice may take it.
AudioVoice* VoiceForPlay(int32_t soundId, float priority, int32_t unloadedAnswer, AudioSound** soundOut,
                         int32_t* refusal) {
    AudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        DebugConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        *refusal = 0;
        return nullptr;
    }
    if (!AudioGroups_IsLoaded(sound->group)) {
        DebugConsole->Output("%s: Audio Group %d is not loaded\n", sound->name, sound->group);
        *refusal = unloadedAnswer;
        return nullptr;
    }
    *refusal = -1;
    // Choosing may already release or steal a voice, which is why the checks for the sound and its
    // group come first: a refused play should not silence anything.
    AudioVoice* voice = Audio_ChooseVoice(soundId, priority);
    if (!voice) return nullptr;
    // Audio_ChooseVoice returns a queue's own voice even while it plays, so a second play of a
    // running queue is refused here with -1 instead of restarting it.
    if (IsPlayQueueId(soundId) && SourceState(voice) == AL_PLAYING) return nullptr;
    // An Ogg sound on a source that no stream channel serves (a channel count that is not a
    // multiple of 4) could never be fed.
    if (sound->OggBacked() && voice->sourceIndex >= Audio_GetChannelCount() / kOggWorkers * kOggWorkers) return nullptr;
    *soundOut = sound;
    return voice;
}

}  // namespace

void Audio_ClaimVoice(AudioVoice* voice, int32_t soundId, bool loop, float priority) {
    // A fresh id for each play means that an id from the voice's earlier sound no longer matches
    // and cannot stop or change the new one.
    voice->id = AudioNextVoiceId++;
    voice->soundId = uint32_t(soundId);
    voice->gain = 1.0f;
    // Clearing the fade keeps one left over from the previous sound from acting on this play.
    voice->fadeTicks = 0;
    voice->fadeStep = 0.0f;
    voice->loop = loop;
    voice->priority = priority;
}

int32_t Audio_PlaySimpleSound(int32_t soundId, float priority, int32_t loop) {
    if (Off()) return -1;
    AudioSound* sound = nullptr;
    int32_t refusal = 0;
    AudioVoice* voice = VoiceForPlay(soundId, priority, -1, &sound, &refusal);
    if (!voice) return refusal;
    if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error before playing sample %d\n", soundId);
    Audio_ClaimVoice(voice, soundId, loop > 0, priority);
    voice->listenerMask = AudioDefaultListenerMask;
    const ALuint source = SourceOf(voice);
    alSourcef(source, AL_MAX_DISTANCE, kPlainMaxDistance);
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    // A source at the origin relative to the listener is heard the same wherever the listener
    // moves. Position and velocity are written out because the source may have served a positional
    // sound before.
    alSourcei(source, AL_SOURCE_RELATIVE, 1);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    Audio_StartVoice(sound, voice);
    if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error playing simple sound %d\n", soundId);
    return int32_t(voice->id);
}

int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float reference, float maximum, float factor,
                          int32_t loop, float priority) {
    if (Off()) return -1;
    AudioSound* sound = nullptr;
    int32_t refusal = 0;
    // An unloaded group answers 0 here and in Audio_PlaySoundOn, but -1 in Audio_PlaySimpleSound.
    AudioVoice* voice = VoiceForPlay(soundId, priority, 0, &sound, &refusal);
    if (!voice) return refusal;
    if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error prior to playing sample\n");
    // The listener mask stays as the voice's record had it.
    Audio_ClaimVoice(voice, soundId, loop > 0, priority);
    const ALuint source = SourceOf(voice);
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error setting sample buffer\n");
    alSourcef(source, AL_MAX_DISTANCE, maximum);
    alSourcei(source, AL_DISTANCE_MODEL, Audio_GetFalloffModelEnum());
    if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error playing sample\n");
    alSourcef(source, AL_REFERENCE_DISTANCE, reference);
    alSourcef(source, AL_ROLLOFF_FACTOR, factor);
    alSource3f(source, AL_POSITION, x, y, z);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    if (alGetError() != AL_NO_ERROR) DebugConsole->Output("Error updating sample position\n");
    Audio_StartVoice(sound, voice);
    return int32_t(voice->id);
}

int32_t Audio_PlaySoundOn(int32_t emitterId, int32_t soundId, int32_t loop, float priority) {
    if (Off()) return -1;
    if (const ALenum error = alGetError()) DebugConsole->Output("Error prior to playing sample 2 %d\n", error);
    if (emitterId < 0 || size_t(emitterId) >= AudioEmitters.size()) return -1;
    AudioEmitter* emitter = AudioEmitters[size_t(emitterId)].get();
    if (!emitter || !emitter->active) {
        DebugConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterId);
        return -1;
    }
    AudioSound* sound = nullptr;
    int32_t refusal = 0;
    AudioVoice* voice = VoiceForPlay(soundId, priority, 0, &sound, &refusal);
    if (!voice) return refusal;
    Audio_ClaimVoice(voice, soundId, loop > 0, priority);
    // The link must follow the claim and precede the start: Audio_StartVoice takes it back if the
    // sound cannot be started.
    emitter->AddVoice(voice);
    const ALuint source = SourceOf(voice);
    alSourcei(source, AL_SOURCE_RELATIVE, 0);
    alSourcef(source, AL_MAX_DISTANCE, emitter->maxDistance);
    alSourcei(source, AL_DISTANCE_MODEL, Audio_GetFalloffModelEnum());
    // Gains multiply: a sound at 0.5 on an emitter at 0.8 starts at 0.4. The voice's own gain is
    // left out because the claim has just set it to 1.
    alSourcef(source, AL_GAIN, sound->gain * emitter->gain);
    alSourcef(source, AL_PITCH, emitter->pitch * sound->pitch);
    alSourcef(source, AL_REFERENCE_DISTANCE, emitter->referenceDistance);
    alSourcef(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
    alSource3f(source, AL_POSITION, emitter->x, emitter->y, emitter->z);
    alSource3f(source, AL_VELOCITY, emitter->vx, emitter->vy, emitter->vz);
    Audio_StartVoice(sound, voice);
    if (const ALenum error = alGetError()) DebugConsole->Output("Error playing sample %d\n", error);
    return int32_t(voice->id);
}

// ---- Stopping and pausing -----------------------------------------------------------------------

void Audio_ReleaseVoice(AudioVoice* voice) {
    // Has to run while the voice still carries the queue's id.
    if (IsPlayQueueId(int32_t(voice->soundId))) Audio_DrainPlayQueue(voice, int32_t(voice->soundId), true);
    voice->active = false;
    voice->stopping = 0;
    voice->stoppedNow = false;
    Detach(voice);
    // Setting buffer 0 detaches the sound's buffer, as OpenAL refuses to delete a buffer that a
    // source still uses. The source must not be playing at this point, so Audio_StopVoice stops it
    // first.
    if (voice->sourceIndex >= 0 && size_t(voice->sourceIndex) < AudioSources.size())
        alSourcei(SourceOf(voice), AL_BUFFER, 0);
}

void Audio_StopVoice(AudioVoice* voice, bool atOnce) {
    if (AudioDisabled || !voice) return;
    // An inactive voice needs no stop unless it belongs to a play queue, whose buffers may still
    // have to be drained.
    if (!voice->active && !IsPlayQueueId(int32_t(voice->soundId))) return;
    if (atOnce) {
        voice->stoppedNow = true;
        const AudioSound* sound = Audio_GetSound(int32_t(voice->soundId));
        if (sound && sound->OggBacked()) {
            COggAudio::StopChannel(voice->sourceIndex);
            // Returns without releasing: the voice stays active with stoppedNow set, the state
            // that lets Audio_ChooseVoice hand it to another Ogg sound.
            return;
        }
        alSourceStop(SourceOf(voice));
        if (const ALenum error = alGetError())
            DebugConsole->Output("Error stopping sound %d error code %d\n", voice->soundId, error);
        Audio_ReleaseVoice(voice);
        return;
    }
    // A repeated soft stop must not reset the count, or stopping a sound every frame would keep it
    // from ever ending.
    if (voice->stopping != 0) return;
    // Starts the tick's countdown: the next tick makes this 2, the one after makes it 3 and calls
    // back with atOnce set. Until then the sound runs on silently.
    voice->stopping = 1;
    voice->gain = 0.0f;
    // Puts the fading-out voice below ordinary priorities, so it is the first to be stolen when
    // the sources run out.
    voice->priority = -1e9f;
    alSourcef(SourceOf(voice), AL_GAIN, 0.0f);
}

void Audio_StopSound(int32_t id) {
    if (Off()) return;
    if (IsVoiceId(id)) {
        Audio_StopVoice(Audio_FindVoice(id), false);
        return;
    }
    for (AudioVoice* voice : AudioVoices) {
        // Voices already stopped at once are passed over, since an Ogg voice in that state is
        // still active and would otherwise enter a soft stop.
        if (int32_t(voice->soundId) == id && !voice->stoppedNow) Audio_StopVoice(voice, false);
    }
}

void Audio_StopAll(bool atOnce) {
    if (Off()) return;
    // Stopping changes voices but does not remove them from the vector, so the loop may call it
    // directly.
    for (AudioVoice* voice : AudioVoices) Audio_StopVoice(voice, atOnce);
}

void Audio_PauseSound(int32_t id) {
    if (Off()) return;
    ForEachVoiceOf(id, PauseVoice);
}

void Audio_ResumeSound(int32_t id) {
    if (Off()) return;
    ForEachVoiceOf(id, ResumeVoice);
}

void Audio_PauseAll() {
    if (Off()) return;
    for (AudioVoice* voice : AudioVoices) PauseVoice(voice);
}

void Audio_ResumeAll() {
    if (Off()) return;
    for (AudioVoice* voice : AudioVoices) ResumeVoice(voice);
}

// ---- Queries and settings -----------------------------------------------------------------------

bool Audio_IsPlaying(int32_t id) {
    if (Off()) return false;
    if (IsVoiceId(id)) return Audio_VoiceIsPlaying(Audio_FindVoice(id));
    for (AudioVoice* voice : AudioVoices) {
        if (int32_t(voice->soundId) == id && voice->stopping == 0 && Audio_VoiceIsPlaying(voice)) return true;
    }
    return false;
}

bool Audio_IsPaused(int32_t id) {
    if (Off()) return false;
    bool paused = false;
    ForEachVoiceOf(id, [&](AudioVoice* voice) { paused = paused || Audio_VoiceIsPaused(voice); });
    return paused;
}

bool Audio_Exists(int32_t id) {
    if (AudioDisabled) return false;
    if (IsVoiceId(id)) return Audio_VoiceIsPlaying(Audio_FindVoice(id));
    // Ids from here up that are not voice ids are reported as existing without a look-up.
    if (id >= kAudioPlayQueueBase) return true;
    return id >= 0 && Audio_GetAsset(id) != nullptr;
}

int32_t Audio_GetType(int32_t id) {
    if (AudioDisabled) return -1;
    const AudioSound* sound = Audio_GetSound(id);
    if (!sound) return -1;
    return sound->streamed ? 1 : 0;
}

const char* Audio_GetName(int32_t id) {
    if (Off()) return "<undefined>";
    if (IsVoiceId(id)) {
        const AudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return "<undefined>";
        id = int32_t(voice->soundId);
    }
    // Only assets have a name to give; a voice playing a buffer sound or a queue ends at
    // "<undefined>".
    if (id >= 0 && id < Audio_GetSoundCount() && Audio_GetAsset(id)) return Audio_GetSoundName(id);
    return "<undefined>";
}

float Audio_GetGain(int32_t id) {
    if (Off()) return 0.0f;
    if (IsVoiceId(id)) {
        const AudioVoice* voice = Audio_FindVoice(id);
        // This is the voice's own factor, not the loudness heard, which Audio_PushVoiceGain also
        // multiplies by the sound's and the emitter's gain.
        return voice ? voice->gain : 0.0f;
    }
    const AudioSound* sound = Audio_GetSound(id);
    return sound ? sound->gain : 0.0f;
}

float Audio_GetPitch(int32_t id) {
    if (Off()) return 1.0f;
    if (IsVoiceId(id)) {
        const AudioVoice* voice = Audio_FindVoice(id);
        return voice ? voice->pitch : 1.0f;
    }
    const AudioSound* sound = Audio_GetSound(id);
    return sound ? sound->pitch : 1.0f;
}

int32_t Audio_FadeFramesPerSecond() {
    // Fades move one step per tick, so this rate is what turns milliseconds into ticks. Without a
    // room 30 is assumed.
    if (LayerMode) return FrameTimer_WholeFPS(GameClock);
    return CurrentRoom ? CurrentRoom->speed : 30;
}

void Audio_PushVoiceGain(AudioVoice* voice) {
    if (voice->sourceIndex < 0) return;
    const AudioSound* sound = AudioDisabled ? nullptr : Audio_GetSound(int32_t(voice->soundId));
    const float emitterGain = voice->emitter ? voice->emitter->gain : 1.0f;
    // Whoever changes one of the three factors has to push the product again. A sound or emitter
    // that is missing counts as 1.
    alSourcef(SourceOf(voice), AL_GAIN, voice->gain * (sound ? sound->gain : 1.0f) * emitterGain);
}

void Audio_SetGain(int32_t id, float gain, int32_t milliseconds) {
    if (Off()) return;
    const int32_t ticks = FadeTicks(milliseconds);
    gain = std::max(gain, 0.0f);
    if (IsVoiceId(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return;
        if (milliseconds != 0) {
            // The step is fixed when the fade starts: from 1 to 0 in 15 ticks it is about -0.067
            // per tick. A new fade starts from the gain reached so far, so there is no jump.
            voice->fadeStep = (gain - voice->gain) / float(ticks);
            // The source is not touched yet; the tick moves the gain and pushes it.
            voice->fadeTicks = ticks;
        } else if (gain != voice->gain || voice->fadeTicks > 0) {
            voice->gain = gain;
            // A direct set cancels a running fade, which would otherwise pull the gain away again.
            // This is also why the branch is taken when the gain is equal but a fade is running.
            voice->fadeTicks = 0;
            Audio_PushVoiceGain(voice);
        }
        return;
    }
    AudioSound* sound = Audio_GetSound(id);
    if (!sound) return;
    if (milliseconds != 0) {
        sound->fadeStep = (gain - sound->gain) / float(ticks);
        sound->fadeTicks = ticks;
        AudioAssetFading = true;
    } else if (gain != sound->gain || sound->fadeTicks > 0) {
        sound->gain = gain;
        sound->fadeTicks = 0;
        // The sound's gain is a factor in each of its voices, so the sources playing it need the
        // new product.
        for (AudioVoice* voice : AudioVoices) {
            if (voice->active && voice->stopping == 0 && int32_t(voice->soundId) == id) Audio_PushVoiceGain(voice);
        }
    }
}

void Audio_SetPitch(int32_t id, float pitch) {
    if (Off()) return;
    pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
    if (IsVoiceId(id)) {
        AudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return;
        voice->pitch = pitch;
        alSourcef(SourceOf(voice), AL_PITCH, pitch);
        return;
    }
    AudioSound* sound = Audio_GetSound(id);
    if (!sound) return;
    sound->pitch = pitch;
    for (AudioVoice* voice : AudioVoices) {
        if (voice->active && voice->stopping == 0 && int32_t(voice->soundId) == id)
            alSourcef(SourceOf(voice), AL_PITCH, pitch * (voice->emitter ? voice->emitter->pitch : 1.0f));
    }
}

float Audio_GetLength(int32_t id) {
    if (Off()) return -1.0f;
    if (IsVoiceId(id)) {
        const AudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return -1.0f;
        id = int32_t(voice->soundId);
    }
    AudioSound* sound = Audio_GetSound(id);
    if (!sound) return -1.0f;
    // The length is worked out once and kept; a negative value means not known yet.
    if (sound->length >= 0.0f) return sound->length;
    if (sound->OggBacked()) {
        COggAudio::ExamineSound(sound);
    } else if (sound->bufferId > 0 && sound->bufferId != ALuint(-1)) {
        ALint size = 0, channels = 0, bits = 0, frequency = 0;
        alGetBufferi(sound->bufferId, AL_SIZE, &size);
        alGetBufferi(sound->bufferId, AL_CHANNELS, &channels);
        alGetBufferi(sound->bufferId, AL_BITS, &bits);
        alGetBufferi(sound->bufferId, AL_FREQUENCY, &frequency);
        // Rejecting these values also keeps the divisions below from hitting zero, as fewer than 8
        // bits would make bits / 8 zero.
        const bool bad = alGetError() != AL_NO_ERROR || channels <= 0 || bits < 8 || frequency <= 0;
        // Bytes to seconds: 176400 bytes in 2 channels of 16 bits are 176400 / 2 / 2 = 44100
        // frames, which at 44100 Hz is 1 second. A failure stores -1, so the next call tries
        // again.
        sound->length = bad ? -1.0f : float(size / channels / (bits / 8)) / float(frequency);
    }
    return sound->length;
}

void Audio_SetTrackPos(int32_t id, float seconds) {
    if (Off()) return;
    seconds = std::max(seconds, 0.0f);
    if (IsPlayQueueId(id)) {
        DebugConsole->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (!IsVoiceId(id)) {
        AudioSound* sound = Audio_GetSound(id);
        // For a sound this sets where later plays begin; voices already running are not moved. An
        // unknown length is -1, which no position can be below, so the request is then ignored.
        if (sound && seconds < Audio_GetLength(id)) sound->startPosition = seconds;
        return;
    }
    AudioVoice* voice = Audio_FindVoice(id);
    if (!voice) return;
    const AudioSound* sound = Audio_GetSound(int32_t(voice->soundId));
    if (voice->oggBacked) {
        COggAudio::SeekChannel(voice->sourceIndex, seconds);
    } else if (sound && sound->bufferId > 0 && Audio_VoiceIsPlaying(voice)) {
        alSourcef(SourceOf(voice), AL_SEC_OFFSET, seconds);
        Audio_CheckError("Set track position failed");
    }
}

float Audio_GetTrackPos(int32_t id) {
    if (Off()) return 0.0f;
    if (!IsVoiceId(id)) {
        const AudioSound* sound = Audio_GetSound(id);
        return sound ? sound->startPosition : 0.0f;
    }
    AudioVoice* voice = Audio_FindVoice(id);
    if (!voice) return 0.0f;
    AudioSound* sound = Audio_GetSound(int32_t(voice->soundId));
    if (!sound) return 0.0f;
    if (!voice->oggBacked) {
        float seconds = 0.0f;
        alGetSourcef(SourceOf(voice), AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    if (voice->stoppedNow) return 0.0f;
    const float position = COggAudio::ChannelPosition(voice->sourceIndex, sound);
    const float length = Audio_GetLength(int32_t(voice->soundId));
    // The stream position can run past the length. With a length of 3 s and a position of 7.5 s, a
    // looping voice reports 1.5 and any other reports 3. With no known length the position is
    // returned as it is.
    if (length > 0.0f && position > length) return voice->loop ? std::fmod(position, length) : length;
    return position;
}
