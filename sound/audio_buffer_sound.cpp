// sound/audio_buffer_sound.cpp: buffer sounds, play queues and streams.
#include "sound/audio_buffer_sound.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "library/save_area.h"
#include "sound/audio_events.h"
#include "sound/audio_flags.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"

namespace {

// Keeps the sounds made at run time in three tables, where an id is the table's base plus the slot
// index and a null entry is free. Queueing turns a range of a byte buffer into a buffer sound and
// appends its mixer buffer to the voice that plays the queue. Draining takes played buffers off
// that voice, frees their buffer sounds and posts an event for each. Streams are destroyed in two
// steps: they are marked first, and freed once no active voice plays them.
std::vector<AudioSound*> BufferSounds;
std::vector<AudioSound*> PlayQueues;
std::vector<AudioSound*> Streams;

// A play queue's own format and layout, beside its record.
struct QueueFormat {
    int32_t format = buffer_s16;
    // The layout argument as the script gave it, 0 to 2, not a count of channels: 1 means stereo.
    int32_t channels = 0;
};
// Shares its indices with PlayQueues, so the two must be resized together.
std::vector<QueueFormat> QueueFormats;

constexpr int32_t kBufferSoundGrowth = 16;

bool ValidFormat(int32_t format) { return format == buffer_u8 || format == buffer_s16; }

AudioSound* Slot(std::vector<AudioSound*>& table, int32_t id, int32_t base) {
    // The subtraction is done in 64 bits so that a very negative id cannot wrap round into the
    // table.
    const int64_t slot = int64_t(id) - base;
    if (slot < 0 || slot >= int64_t(table.size())) return nullptr;
    return table[size_t(slot)];
}

// Returns the lowest free index and grows the table only when it is full: with 16 entries taken
// and a growth of 16, it returns 16 and the table holds 32. The slot is not reserved until the
// caller stores a record in it, and ids come back into use after a free.
size_t TakeSlot(std::vector<AudioSound*>& table, size_t growth) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) return i;
    }
    const size_t first = table.size();
    table.resize(first + growth, nullptr);
    return first;
}

// The copy comes from the memory manager because FreeRecord returns name and path to it. The extra
// byte holds the terminating zero.
char* CopyText(const std::string& text) {
    auto* copy = static_cast<char*>(MemoryManager_Alloc(text.size() + 1, __FILE__, __LINE__, true));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void FreeRecord(AudioSound* sound) {
    // 0 and -1 mark records that own no mixer buffer, as streams and play queues start out. OpenAL
    // refuses to delete a buffer still attached to a source, so voices must let go of it before
    // this runs.
    if (sound->bufferId != 0 && sound->bufferId != ALuint(-1)) alDeleteBuffers(1, &sound->bufferId);
    MemoryManager_Free(sound->name);
    MemoryManager_Free(sound->path);
    delete sound;
}

// Frees the buffer sound over this mixer buffer; the byte buffer it was made from, or -1.
int32_t FreeByMixerBuffer(ALuint mixerBuffer) {
    for (size_t i = 0; i < BufferSounds.size(); ++i) {
        AudioSound* sound = BufferSounds[i];
        if (!sound || sound->bufferId != mixerBuffer) continue;
        // Read before the free, which deletes the record.
        const int32_t source = sound->sourceBuffer;
        Audio_FreeBufferSound(kAudioBufferSoundBase + int32_t(i));
        return source;
    }
    return -1;
}

void PostPlayed(int32_t queueId, int32_t bufferIndex, bool shutdown) {
    const AudioMapPair pairs[] = {
        {"queue_id", nullptr, double(queueId)},
        {"buffer_id", nullptr, double(bufferIndex)},
        {"queue_shutdown", nullptr, shutdown ? 1.0 : 0.0},
    };
    AudioEvents.postMapEvent(kAudioEventPlayQueue, pairs, 3);
}

void UnqueueProcessed(AudioVoice* voice, int32_t queueId, bool shutdown) {
    const ALuint source = AudioSources[size_t(voice->sourceIndex)];
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // The count is taken once; a buffer that finishes during the loop waits for the next drain.
    for (ALint i = 0; i < processed; ++i) {
        ALuint mixerBuffer = 0;
        alSourceUnqueueBuffers(source, 1, &mixerBuffer);
        // Must follow the unqueue, since a buffer still on the source cannot be deleted.
        const int32_t bufferIndex = FreeByMixerBuffer(mixerBuffer);
        // A queueId outside the play queue range, such as the -1 from Audio_DrainPlayQueue, frees
        // the buffers without posting events.
        if (queueId >= kAudioPlayQueueBase && queueId < kAudioStreamBase) PostPlayed(queueId, bufferIndex, shutdown);
    }
}

}  // namespace

int32_t Audio_CreateBufferSound(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels) {
    if (!ValidFormat(format)) {
        Error_BuildReport("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", 0);
        return -1;
    }
    IBuffer* bytes = Buffer_Get(buffer);
    if (!bytes) {
        DebugConsole->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", buffer);
        return -1;
    }
    if (bytes->usedSize == 0) {
        DebugConsole->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", buffer);
        return -1;
    }
    rate = std::clamp(rate, 1000, 48000);
    if (channels < 0 || channels > 2) {
        Error_BuildReport("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", 0);
        return -1;
    }
    offset = std::max(offset, 0);
    // 64-bit, so that a huge offset or length cannot wrap past the check; a negative length would
    // read before the offset.
    if (length < 0 || int64_t(bytes->usedSize) < int64_t(offset) + int64_t(length)) {
        DebugConsole->Output(
            "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d", offset,
            length);
        return -1;
    }
    // A length of 0 means the rest of the buffer: 1000 used bytes with offset 200 give 800.
    if (length == 0) length = bytes->usedSize - offset;
    // The slot and the mixer buffer are taken only after the argument checks, so a refused call
    // has nothing to undo.
    const size_t slot = TakeSlot(BufferSounds, kBufferSoundGrowth);
    ALuint mixerBuffer = 0;
    alGenBuffers(1, &mixerBuffer);
    Audio_CheckError("Audio_CreateBufferSound(1)");
    // Only layout 1 is stereo; 0 and 2 both make a mono buffer.
    const bool stereo = channels == 1;
    const int32_t bytesPerSample = format == buffer_u8 ? 1 : 2;
    const ALenum mixerFormat = format == buffer_u8 ? (stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8)
                                                   : (stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
    // OpenAL copies the bytes during this call, so later changes to the byte buffer do not alter
    // the sound.
    alBufferData(mixerBuffer, mixerFormat, bytes->data + offset, length, rate);
    Audio_CheckError("Audio_CreateBufferSound(2)");
    auto* sound = new AudioSound();
    sound->bufferId = mixerBuffer;
    sound->channels = stereo ? 2 : 1;
    sound->sampleRate = uint32_t(rate);
    // Length in seconds: 88200 bytes of 16-bit stereo at 44100 Hz give 88200 / 44100 / 2 / 2 =
    // 0.5.
    sound->length = float(length) / float(rate) / float(sound->channels) / float(bytesPerSample);
    sound->sourceBuffer = buffer;
    // Each buffer sound counts as one use of its byte buffer until Audio_FreeBufferSound takes it
    // back.
    ++bytes->refCount;
    BufferSounds[slot] = sound;
    return kAudioBufferSoundBase + int32_t(slot);
}

int32_t Audio_FreeBufferSound(int32_t id) {
    AudioSound* sound = Slot(BufferSounds, id, kAudioBufferSoundBase);
    if (!sound) return 0;
    // Voices playing this sound are stopped before FreeRecord deletes the mixer buffer under them.
    for (AudioVoice* voice : AudioVoices) {
        if (int32_t(voice->soundId) == id) Audio_StopVoice(voice, true);
    }
    // The byte buffer may no longer exist, and the count is kept from going below zero.
    if (IBuffer* bytes = Buffer_Get(sound->sourceBuffer)) bytes->refCount = std::max(0, bytes->refCount - 1);
    BufferSounds[size_t(id - kAudioBufferSoundBase)] = nullptr;
    FreeRecord(sound);
    return 1;
}

int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels) {
    if (channels < 0 || channels > 2) {
        Error_BuildReport("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", 0);
        return -1;
    }
    // The lower limit is applied here and the upper one when the rate is stored: 500 becomes 1000
    // and 96000 becomes 48000.
    rate = std::max(rate, 1000);
    if (!ValidFormat(format)) {
        Error_BuildReport("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", 0);
        return -1;
    }
    const size_t slot = TakeSlot(PlayQueues, 1);
    // Must follow TakeSlot, which may have grown PlayQueues.
    QueueFormats.resize(PlayQueues.size());
    auto* sound = new AudioSound();
    sound->bufferId = ALuint(-1);
    // The record says one channel whatever the layout; Audio_QueueSound takes the real layout from
    // QueueFormats.
    sound->channels = 1;
    sound->length = 0.0f;
    sound->sampleRate = uint32_t(std::min(rate, 48000));
    sound->isPlayQueue = true;
    PlayQueues[slot] = sound;
    QueueFormats[slot] = {format, channels};
    const int32_t id = kAudioPlayQueueBase + int32_t(slot);
    DebugConsole->Output("create queue %d\n", id);
    return id;
}

int32_t Audio_QueueSound(int32_t queue, int32_t buffer, int32_t offset, int32_t length) {
    if (AudioDisabled || !NewAudioEngine) return -1;
    AudioSound* record = Slot(PlayQueues, queue, kAudioPlayQueueBase);
    if (!record) {
        DebugConsole->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queue);
        return -1;
    }
    const QueueFormat layout = QueueFormats[size_t(queue - kAudioPlayQueueBase)];
    // Every queued piece becomes a buffer sound of its own, in the queue's format and rate, and is
    // freed again when a drain finds it played.
    const int32_t soundId =
        Audio_CreateBufferSound(buffer, layout.format, int32_t(record->sampleRate), offset, length, layout.channels);
    const AudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        DebugConsole->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    AudioVoice* voice = Audio_FindVoiceBySound(queue);
    // The first piece claims a voice for the queue; later pieces find that voice by the queue's id
    // and join it.
    if (!voice) {
        voice = Audio_ChooseVoice(queue, 10.0f);
        if (!voice) return -1;
        Audio_ClaimVoice(voice, queue, false, 10.0f);
        voice->listenerMask = AudioDefaultListenerMask;
        const ALuint source = AudioSources[size_t(voice->sourceIndex)];
        alSourcef(source, AL_MAX_DISTANCE, 100000.0f);
        alSourcef(source, AL_GAIN, record->gain);
        alSourcef(source, AL_PITCH, record->pitch);
        // A source relative to the listener at position zero is heard at the listener itself,
        // wherever the listener moves.
        alSourcei(source, AL_SOURCE_RELATIVE, 1);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcei(source, AL_DISTANCE_MODEL, 0);
    }
    const ALuint source = AudioSources[size_t(voice->sourceIndex)];
    if (sound->bufferId != 0) {
        alSourceQueueBuffers(source, 1, &sound->bufferId);
        if (alGetError() != AL_NO_ERROR)
            DebugConsole->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        // OpenAL does not count the buffers of a looping source as processed, so with looping on
        // the drain would never free them.
        alSourcei(source, AL_LOOPING, 0);
    }
    // alGetError clears the error it returns, so this check sees only errors raised after the
    // previous one.
    if (alGetError() != AL_NO_ERROR)
        DebugConsole->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return int32_t(voice->id);
}

void Audio_DrainPlayQueue(AudioVoice* voice, int32_t queueId, bool shutdown) {
    if (!voice || voice->sourceIndex < 0 || size_t(voice->sourceIndex) >= AudioSources.size()) return;
    const int32_t soundId = int32_t(voice->soundId);
    // If the voice's sound is not a play queue, -1 is passed on and the played buffers are freed
    // without events.
    UnqueueProcessed(voice, soundId >= kAudioPlayQueueBase && soundId < kAudioStreamBase ? queueId : -1, shutdown);
}

int32_t Audio_FreePlayQueue(int32_t id) {
    AudioSound* record = Slot(PlayQueues, id, kAudioPlayQueueBase);
    if (!record) return 0;
    if (AudioVoice* voice = Audio_FindVoiceBySound(id)) {
        if (voice->sourceIndex >= 0 && size_t(voice->sourceIndex) < AudioSources.size()) {
            // Stopping the source makes all its queued buffers count as processed, so the next
            // call also frees and reports the ones not yet heard.
            alSourceStop(AudioSources[size_t(voice->sourceIndex)]);
            UnqueueProcessed(voice, id, true);
        }
        Audio_StopVoice(voice, true);
    }
    PlayQueues[size_t(id - kAudioPlayQueueBase)] = nullptr;
    FreeRecord(record);
    return 1;
}

int32_t Audio_CreateStream(const char* fileName) {
    std::string path;
    // The save area is tried first, so a saved file hides a bundled one of the same name.
    if (fileName && LoadSave_SaveFileExists(fileName)) {
        path = SaveAreaPath(fileName);
    } else if (fileName && LoadSave_BundleFileExists(fileName)) {
        path = BundlePath(fileName);
    } else {
        DebugConsole->Output("audio_create_stream : could not file file '%s'\n", fileName ? fileName : "");
        return -1;
    }
    const size_t slot = TakeSlot(Streams, 1);
    auto* sound = new AudioSound();
    sound->bufferId = 0;
    sound->channels = 1;
    sound->length = 0.0f;
    sound->streamed = true;
    sound->compressed = true;
    sound->name = CopyText(path);
    // A second copy, because FreeRecord frees name and path separately.
    sound->path = CopyText(path);
    sound->group = 0;
    Streams[slot] = sound;
    const int32_t id = kAudioStreamBase + int32_t(slot);
    DebugConsole->Output("create stream %d\n", id);
    return id;
}

int32_t Audio_DestroyStream(int32_t id) {
    if (id < kAudioStreamBase || id >= kAudioVoiceBase) {
        DebugConsole->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    AudioSound* sound = Slot(Streams, id, kAudioStreamBase);
    if (!sound) return -1;
    for (AudioVoice* voice : AudioVoices) {
        if (int32_t(voice->soundId) == id) Audio_StopVoice(voice, true);
    }
    // The record and its slot stay until Audio_FreeDestroyedStreams finds no active voice on them,
    // but Audio_GetRuntimeSound stops returning the stream at once.
    sound->pendingDestroy = true;
    return 1;
}

AudioSound* Audio_GetRuntimeSound(int32_t id) {
    // The tests rely on the bases rising from buffer sounds to play queues to streams. An id below
    // the first base gives a negative slot and so null.
    if (id < kAudioPlayQueueBase) return Slot(BufferSounds, id, kAudioBufferSoundBase);
    if (id < kAudioStreamBase) return Slot(PlayQueues, id, kAudioPlayQueueBase);
    AudioSound* stream = Slot(Streams, id, kAudioStreamBase);
    return stream && !stream->pendingDestroy ? stream : nullptr;
}

void Audio_DrainPlayQueues() {
    for (size_t i = 0; i < PlayQueues.size(); ++i) {
        if (!PlayQueues[i]) continue;
        const int32_t id = kAudioPlayQueueBase + int32_t(i);
        if (AudioVoice* voice = Audio_FindVoiceBySound(id)) Audio_DrainPlayQueue(voice, id, false);
    }
}

void Audio_AdvanceRuntimeFades() {
    for (std::vector<AudioSound*>* table : {&BufferSounds, &PlayQueues}) {
        for (AudioSound* sound : *table) {
            if (!sound || sound->fadeTicks <= 0) continue;
            // With gain 0.5, step -0.125 and 4 ticks, the gain goes 0.375, 0.25, 0.125, 0. The
            // clamp keeps an overlong step or rounding inside 0 to 1. Only the record changes
            // here, not the source.
            sound->gain = std::clamp(sound->gain + sound->fadeStep, 0.0f, 1.0f);
            --sound->fadeTicks;
        }
    }
}

void Audio_FreeDestroyedStreams() {
    for (size_t i = 0; i < Streams.size(); ++i) {
        AudioSound* stream = Streams[i];
        if (!stream || !stream->pendingDestroy) continue;
        const uint32_t id = uint32_t(kAudioStreamBase + int32_t(i));
        const bool playing = std::any_of(AudioVoices.begin(), AudioVoices.end(), [id](const AudioVoice* voice) {
            return voice->active && voice->soundId == id;
        });
        if (playing) continue;
        FreeRecord(stream);
        Streams[i] = nullptr;
    }
}

void Audio_FreeRuntimeSounds() {
    // Queues go first: freeing one takes its buffers off the source and frees their buffer sounds,
    // which could not be deleted while still queued.
    for (size_t i = 0; i < PlayQueues.size(); ++i) {
        if (PlayQueues[i]) Audio_FreePlayQueue(kAudioPlayQueueBase + int32_t(i));
    }
    for (size_t i = 0; i < BufferSounds.size(); ++i) {
        if (BufferSounds[i]) Audio_FreeBufferSound(kAudioBufferSoundBase + int32_t(i));
    }
    for (AudioSound*& stream : Streams) {
        if (stream) FreeRecord(stream);
        stream = nullptr;
    }
    // Swapping with an empty temporary releases the table's storage, which clear() would keep.
    std::vector<AudioSound*>().swap(PlayQueues);
    std::vector<QueueFormat>().swap(QueueFormats);
    std::vector<AudioSound*>().swap(BufferSounds);
    std::vector<AudioSound*>().swap(Streams);
}
