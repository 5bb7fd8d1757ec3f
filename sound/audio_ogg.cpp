// sound/audio_ogg.cpp: the Ogg player: stream workers and their channels, whole-sound decoding and
// the examination of a sound's length.
#include "sound/audio_ogg.h"

#include <tremor/ivorbisfile.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/platform_paths.h"
#include "host/system/system_file.h"
#include "library/path_form.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"

// The decoder of one open stream, with the in-memory source its callbacks read.
struct OggStream {
    // Filled by a successful open. ov_clear is run on it only after that; the failed paths just
    // delete the struct.
    OggVorbis_File file;
    // Borrowed from the sound, so its bytes must outlive the stream. Stays null for a streamed
    // sound, which is read through its file.
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Never exceeds size. MemoryRead relies on this when it subtracts the two unsigned values.
    size_t position = 0;
};

namespace {

constexpr const char* kModule = "Audio_Ogg";
constexpr int32_t kWorkerPeriodMs = 16;

// Source s belongs to worker s % count and is channel s / count there. With 4 workers, source 9 is
// channel 2 of worker 1.
std::vector<COggThread*> Workers;  // owned
int32_t ChannelTotal = 0;

// ---- In-memory source -------------------------------------------------------------------------

size_t MemoryRead(void* out, size_t size, size_t count, void* source) {
    auto* stream = static_cast<OggStream*>(source);
    size_t bytes = size * count;
    const size_t left = stream->size - stream->position;
    if (bytes > left) bytes = left;
    if (bytes == 0) return 0;  // an empty sound has no data pointer to copy from
    std::memcpy(out, stream->data + stream->position, bytes);
    stream->position += bytes;
    // Like fread, this counts whole items, while the position moves by bytes: with 10 bytes left,
    // a request for items of 4 copies 10 bytes and returns 2.
    return size ? bytes / size : 0;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* stream = static_cast<OggStream*>(source);
    int64_t at;
    switch (whence) {
        case SEEK_SET: at = offset; break;
        case SEEK_CUR: at = int64_t(stream->position) + offset; break;
        case SEEK_END: at = int64_t(stream->size) + offset; break;
        default: return -1;
    }
    if (at < 0) return -1;
    // Exactly the size is a valid place, which a seek to the end needs. Beyond it the position is
    // clamped and the seek fails; a negative target fails without moving.
    if (uint64_t(at) > stream->size) {
        stream->position = stream->size;
        return -1;
    }
    stream->position = size_t(at);
    return 0;
}

// The bytes belong to the sound, so there is nothing to release.
int MemoryClose(void*) { return 0; }

long MemoryTell(void* source) { return long(static_cast<OggStream*>(source)->position); }

// Opens the sound's stream (its file when streamed, else its memory); null, with the reason put
// through `say`, on failure.
template <typename Say>
OggStream* OpenStream(const AudioSound* sound, Say say) {
    auto* stream = new OggStream();
    if (sound->streamed) {
        // Only a regular file: a pipe in its place would hold the worker, a device would never end.
        uint64_t fileSize = 0;
        const int fd = sound->path ? System_OpenRegularFile(sound->path, &fileSize) : -1;
        FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
        // If fdopen fails the descriptor is still ours to close; once it succeeds, closing the
        // FILE closes both.
        if (!file && fd >= 0) close(fd);
        if (!file) {
            say("Could not open Ogg file %s\n", sound->path ? sound->path : sound->name);
            delete stream;
            return nullptr;
        }
        if (const int error = ov_open(file, &stream->file, nullptr, 0)) {
            say("ov_open error %d\n", error);
            // ov_open takes over the file only on success. After a failure it must be closed here;
            // otherwise ov_clear does it later.
            std::fclose(file);
            delete stream;
            return nullptr;
        }
        return stream;
    }
    stream->data = sound->oggData;
    // Null data is given size 0, so the first read returns nothing and the open fails with an
    // error instead of touching the pointer.
    stream->size = sound->oggData ? sound->oggSize : 0;
    const ov_callbacks callbacks = {MemoryRead, MemorySeek, MemoryClose, MemoryTell};
    // The stream is passed as its own data source, so it must stay at this address until it is
    // closed.
    if (const int error = ov_open_callbacks(stream, &stream->file, nullptr, 0, callbacks)) {
        say("ov_open_callbacks error %d\n", error);
        delete stream;
        return nullptr;
    }
    return stream;
}

void CloseStream(OggStream* stream) {
    if (!stream) return;
    ov_clear(&stream->file);
    delete stream;
}

COggThread* WorkerOf(int32_t sourceIndex) {
    // The empty check also guards the modulo below against a zero divisor.
    if (sourceIndex < 0 || Workers.empty()) return nullptr;
    return Workers[size_t(sourceIndex) % Workers.size()];
}

// ---- Worker side --------------------------------------------------------------------------------

void ClearActive(COggThread* worker, SOggChannel* channel) {
    // COggAudio::Update reads this flag under the same lock and releases the voice once it finds
    // it false.
    MutexGuard hold(worker->lock);
    channel->active = false;
}

void UnqueueAll(SOggChannel* channel) {
    ALint queued = 0;
    // The source must be stopped first: AL gives back only processed buffers, and stopping marks
    // the whole queue as processed.
    alGetSourcei(channel->source, AL_BUFFERS_QUEUED, &queued);
    ALuint ids[2];
    while (queued-- > 0) alSourceUnqueueBuffers(channel->source, 1, ids);
}

void ChannelStop(SOggChannel* channel) {
    // An idle channel has no stream or queue, so repeated stops do nothing. The active flag is
    // left alone, since a restart also passes through here and must keep its voice.
    if (channel->state == kOggIdle) return;
    alSourceStop(channel->source);
    UnqueueAll(channel);
    CloseStream(channel->stream);
    channel->stream = nullptr;
    channel->state = kOggIdle;
    channel->consumed.store(0);
}

int32_t FillBuffer(COggThread* worker, SOggChannel* channel, ALuint buffer, bool loop) {
    // The sample memory holds two blocks. Half 0 starts at its beginning and half 1 starts
    // kOggBlockBytes later; each call fills one and then switches.
    char* half = reinterpret_cast<char*>(channel->samples) + channel->half * kOggBlockBytes;
    int32_t filled = 0;
    while (filled < kOggBlockBytes) {
        int bitstream = 0;
        // ov_read may return far less than asked, so the loop goes on until the block is full or
        // the stream ends.
        const long got = ov_read(&channel->stream->file, half + filled, kOggBlockBytes - filled, &bitstream);
        // An error drops what this block had gathered. The 0 returned is the same result as the
        // end of the sound, so callers end playback.
        if (got < 0) {
            worker->Message("ov_read error: %d\n", int(got));
            channel->half ^= 1;
            return 0;
        }
        if (got == 0) {
            if (!loop) break;
            // A loop rewinds inside the block and goes on filling it, so the end and the start of
            // the sound join without a gap.
            if (const int error = ov_raw_seek(&channel->stream->file, 0)) {
                worker->Message("ov_raw_seek error %d\n", error);
                break;
            }
            continue;
        }
        filled += int32_t(got);
    }
    // The last block of a sound may be short, and only the bytes really decoded are handed over.
    if (filled > 0) {
        const ALenum format = channel->streamChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        alBufferData(buffer, format, half, filled, channel->streamRate);
    }
    channel->half ^= 1;
    return filled;
}

// Fills and queues both buffers and plays; false when nothing could be decoded.
bool Prime(COggThread* worker, SOggChannel* channel) {
    const bool loop = channel->state == kOggLooping;
    channel->half = 0;
    // ChannelStop acts only on a channel that is not idle, so the caller must have set the playing
    // or looping state before this.
    if (FillBuffer(worker, channel, channel->buffers[0], loop) == 0) {
        ChannelStop(channel);
        ClearActive(worker, channel);
        return false;
    }
    // A sound that fits in one block leaves the second fill empty, and then only the first buffer
    // is queued.
    const ALsizei count = FillBuffer(worker, channel, channel->buffers[1], loop) > 0 ? 2 : 1;
    alSourceQueueBuffers(channel->source, count, channel->buffers);
    return true;
}

void ChannelStart(COggThread* worker, SOggChannel* channel, bool loop, int32_t seekMs) {
    channel->stream = OpenStream(channel->sound, [worker](const char* format, auto... args) {
        worker->Message(format, args...);
    });
    if (!channel->stream) {
        // Nothing will ever play: the voice is released at the next tick.
        ClearActive(worker, channel);
        return;
    }
    // Set ahead of Prime, which reads the loop choice from the state.
    channel->state = loop ? kOggLooping : kOggPlaying;
    const vorbis_info* info = ov_info(&channel->stream->file, -1);
    channel->streamChannels = info ? info->channels : 1;
    channel->streamRate = info ? int32_t(info->rate) : 44100;
    channel->consumed.store(0);
    // The source may still hold a buffer from an earlier use, and AL does not queue buffers on a
    // source with a static one.
    alSourcei(channel->source, AL_BUFFER, 0);
    if (const ALenum error = alGetError()) worker->Message("AL Error %x detaching buffer", unsigned(error));
    // Looping is done by FillBuffer. With AL's own looping on, queued buffers would never count as
    // processed and no refill would happen.
    alSourcei(channel->source, AL_LOOPING, 0);
    if (const ALenum error = alGetError()) worker->Message("AL Error %x set looping to false", unsigned(error));
    // Tremor's ov_time_seek takes milliseconds, hence the conversion in Run. A fresh stream is
    // already at 0, so no seek is needed for that.
    if (seekMs > 0) ov_time_seek(&channel->stream->file, seekMs);
    if (!Prime(worker, channel)) return;
    alSetListenerMask(channel->listenerMask);
    alSourcePlay(channel->source);
}

void ChannelSeek(COggThread* worker, SOggChannel* channel, int32_t ms) {
    // An idle channel has no stream to seek in, and an ended one is only playing out its last
    // block; both ignore the seek.
    if (channel->state != kOggPlaying && channel->state != kOggLooping) return;
    ALint state = 0;
    // Read before the stop, which would hide whether the source was paused.
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    alSourceStop(channel->source);
    UnqueueAll(channel);
    // ChannelPosition counts blocks from the latest start or seek, so the count begins again with
    // the new position.
    channel->consumed.store(0);
    ov_time_seek(&channel->stream->file, ms);
    if (!Prime(worker, channel)) return;
    alSourcePlay(channel->source);
    alSourcei(channel->source, AL_SAMPLE_OFFSET, 0);
    // AL pauses only a playing source, so a paused channel is started at the new place and paused
    // again at once.
    if (state == AL_PAUSED) alSourcePause(channel->source);
}

void ChannelUpdate(COggThread* worker, SOggChannel* channel, bool looping) {
    ALint processed = 0;
    alGetSourcei(channel->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(channel->source, 1, &buffer);
        // Counted when the block leaves the queue, whether or not a refill follows.
        channel->consumed.fetch_add(1);
        if (FillBuffer(worker, channel, buffer, looping) == 0) {
            // Only decoding has ended here. The other buffer may still be playing, so the channel
            // is closed later, when the source has stopped.
            channel->state = kOggEnded;
        } else {
            alSourceQueueBuffers(channel->source, 1, &buffer);
        }
    }
    ALint state = 0;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    // Playing and paused sources are left as they are, so a paused channel is not restarted by
    // mistake.
    if (state != AL_STOPPED) return;
    if (channel->state == kOggEnded) {
        ChannelStop(channel);
        ClearActive(worker, channel);
    } else {
        alSourcePlay(channel->source);  // starved: both blocks ran out before the refill
    }
}

}  // namespace

// ---- COggThread ---------------------------------------------------------------------------------

COggThread::~COggThread() { Stop(); }

void COggThread::Message(const char* format, ...) {
    // Formatted on the stack before locking, so the lock is held just for the append.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    MutexGuard hold(lock);
    const size_t used = std::strlen(messages);
    // Appends after messages not yet printed; text that does not fit is cut off and the buffer
    // stays terminated.
    std::snprintf(messages + used, sizeof messages - used, "%s", line);
    messagePending = true;
}

bool COggThread::Start(int32_t index, int32_t count) {
    // Checks the last source this worker would serve; the ones before it have lower indices. A
    // zero count is refused first, as it would make that index meaningless.
    if (count <= 0 || size_t(index + kOggWorkers * (count - 1)) >= AudioSources.size()) return false;
    workerIndex = index;
    for (int32_t i = 0; i < count; ++i) {
        auto* channel = new SOggChannel();
        channel->sourceIndex = index + kOggWorkers * i;
        channel->source = AudioSources[size_t(channel->sourceIndex)];
        // Clears any older error, so the check after alGenBuffers reports on that call alone.
        Audio_CheckError("SOggChannel before alGenBuffers");
        alGenBuffers(2, channel->buffers);
        Audio_CheckError("SOggChannel alGenBuffers");
        channel->buffersMade = true;
        channels.push_back(channel);
    }
    stopRequested = false;
    try {
        // The channel list must be complete by now: Run sizes its arrays from it once and walks it
        // without expecting changes.
        thread = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
        DebugConsole->Output("Error %d creating ogg thread\n", error.code().value());
        // Undoes the setup and leaves the worker not started, so a later play can try again.
        for (SOggChannel* channel : channels) {
            alDeleteBuffers(2, channel->buffers);
            delete channel;
        }
        channels.clear();
        return false;
    }
    started = true;
    return true;
}

void COggThread::Stop() {
    if (!started) return;
    {
        MutexGuard hold(lock);
        stopRequested = true;
    }
    // Run closes the streams and empties the queues as it leaves, so buffers and channels may be
    // deleted only after the join.
    if (thread.joinable()) thread.join();
    for (SOggChannel* channel : channels) {
        // AL refuses to delete a buffer still attached to a source.
        alSourcei(channel->source, AL_BUFFER, 0);
        alDeleteBuffers(2, channel->buffers);
        delete channel;
    }
    channels.clear();
    started = false;
}

void COggThread::Run() {
    std::vector<uint8_t> snapshot(channels.size());
    std::vector<int32_t> seekMs(channels.size());
    for (;;) {
        const auto began = std::chrono::steady_clock::now();
        bool stop;
        {
            // Commands are copied in one short lock. Decoding and AL calls come after it is
            // released, so the game thread does not wait for them.
            MutexGuard hold(lock);
            for (size_t i = 0; i < channels.size(); ++i) {
                SOggChannel* channel = channels[i];
                snapshot[i] = channel->command;
                if (channel->command != 0) {
                    // The sound changes only with a play command; a running channel keeps the one
                    // it was started with.
                    if (channel->command & kOggPlay) channel->sound = channel->pendingSound;
                    // For example, 1.5 seconds becomes 1500.
                    seekMs[i] = int32_t(channel->seekSeconds * 1000.0f);
                }
                // Cleared in the same lock as the copy, so a command acts once and one given later
                // waits for the next pass.
                channel->command = 0;
            }
            stop = stopRequested;
        }
        // Tested before the commands are carried out, so those picked up in the final pass are
        // dropped.
        if (stop) break;
        for (size_t i = 0; i < channels.size(); ++i) {
            SOggChannel* channel = channels[i];
            const uint8_t command = snapshot[i];
            if (command == 0 && channel->state == kOggIdle) continue;
            // A play also stops first, so ChannelStart finds an idle channel with its old stream
            // closed. Only a plain stop clears the active flag, because PlaySound has just set it
            // for the new sound.
            if (command & kOggPlay || command == kOggStop) {
                ChannelStop(channel);
                if (command == kOggStop) ClearActive(this, channel);
            }
            // A start position is applied inside ChannelStart, before the first block is decoded,
            // so a play with a seek needs no separate ChannelSeek.
            if (command & kOggPlay) {
                ChannelStart(this, channel, (command & kOggLoop) != 0, (command & kOggSeek) ? seekMs[i] : 0);
            } else if (command & kOggSeek) {
                ChannelSeek(this, channel, seekMs[i]);
            }
            if (channel->state != kOggIdle) ChannelUpdate(this, channel, channel->state == kOggLooping);
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
        // Sleeps for the rest of the period: a pass of 5 ms is followed by 11 ms of sleep, and one
        // of 16 ms or more by none.
        if (elapsed < kWorkerPeriodMs) std::this_thread::sleep_for(std::chrono::milliseconds(kWorkerPeriodMs - elapsed));
    }
    for (SOggChannel* channel : channels) {
        if (channel->state == kOggIdle) continue;
        ChannelStop(channel);
        ClearActive(this, channel);
    }
}

// ---- COggAudio ----------------------------------------------------------------------------------

void COggAudio::Setup(int32_t workers, int32_t channels) {
    Shutdown();
    for (int32_t w = 0; w < workers; ++w) Workers.push_back(new COggThread());
    // Rounded down to an equal share for each worker: 130 channels on 4 workers become 128. No
    // thread starts here; GetWorker starts one on first use.
    ChannelTotal = channels / workers * workers;
}

COggThread* COggAudio::GetWorker(int32_t sourceIndex) {
    COggThread* worker = WorkerOf(sourceIndex);
    if (!worker) return nullptr;
    if (!worker->Started()) {
        // A worker's number is also the lowest source it serves.
        const int32_t w = sourceIndex % int32_t(Workers.size());
        if (!worker->Start(w, ChannelTotal / int32_t(Workers.size()))) return nullptr;
    }
    return worker;
}

SOggChannel* COggAudio::FindChannel(int32_t sourceIndex) {
    COggThread* worker = WorkerOf(sourceIndex);
    if (!worker || !worker->Started()) return nullptr;
    // Dividing by the worker count gives the place in the worker's list, the counterpart of the
    // modulo in WorkerOf.
    const size_t at = size_t(sourceIndex) / Workers.size();
    return at < worker->channels.size() ? worker->channels[at] : nullptr;
}

int32_t COggAudio::PlaySound(int32_t sourceIndex, AudioSound* sound, bool loop, float startSeconds, uint32_t mask) {
    if (sound->streamed && !sound->path) {
        DebugConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n", sound->name);
        return -1;
    }
    // The worker has to be started first, since FindChannel returns null for one that is not
    // running.
    COggThread* worker = GetWorker(sourceIndex);
    SOggChannel* channel = worker ? FindChannel(sourceIndex) : nullptr;
    if (!channel) return -1;
    MutexGuard hold(worker->lock);
    // Replaces any command still waiting, so a stop followed by a play before the next pass
    // results in the play alone.
    channel->command = uint8_t(kOggPlay | (loop ? kOggLoop : 0) | (startSeconds > 0.0f ? kOggSeek : 0));
    // Reset to 0 without a start position, because ChannelPosition adds this value to the time
    // played.
    channel->seekSeconds = startSeconds > 0.0f ? startSeconds : 0.0f;
    channel->pendingSound = sound;
    channel->listenerMask = mask;
    // Set here and not by the worker; otherwise Update could see a false flag and release the
    // voice before the worker picks up the command.
    channel->active = true;
    channel->consumed.store(0);
    return sourceIndex / int32_t(Workers.size());
}

void COggAudio::StopChannel(int32_t sourceIndex) {
    SOggChannel* channel = FindChannel(sourceIndex);
    if (!channel) return;
    MutexGuard hold(WorkerOf(sourceIndex)->lock);
    // Overwrites a waiting play as well. The voice is released later, once the worker has cleared
    // the active flag.
    channel->command = kOggStop;
}

void COggAudio::SeekChannel(int32_t sourceIndex, float seconds) {
    SOggChannel* channel = FindChannel(sourceIndex);
    if (!channel) return;
    MutexGuard hold(WorkerOf(sourceIndex)->lock);
    // Added to the waiting command, so a play not yet picked up is kept and begins at the new
    // position.
    channel->command |= kOggSeek;
    channel->seekSeconds = seconds;
}

void COggAudio::PauseChannel(int32_t sourceIndex) {
    SOggChannel* channel = FindChannel(sourceIndex);
    if (!channel) return;
    ALint state = 0;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        alSourcePause(channel->source);
    } else if (state != AL_PAUSED) {
        MutexGuard hold(WorkerOf(sourceIndex)->lock);
        if (channel->command & kOggPlay) channel->command |= kOggStartPaused;
    }
}

void COggAudio::ResumeChannel(int32_t sourceIndex) {
    SOggChannel* channel = FindChannel(sourceIndex);
    if (!channel) return;
    ALint state = 0;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) {
        alSourcePlay(channel->source);
    } else if (state != AL_PLAYING) {
        MutexGuard hold(WorkerOf(sourceIndex)->lock);
        channel->command &= uint8_t(~kOggStartPaused);
    }
}

void COggAudio::Update(const std::vector<AudioVoice*>& voices) {
    for (COggThread* worker : Workers) {
        if (!worker->Started()) continue;
        // The flag is atomic so that a frame without messages takes no lock here; it is tested
        // again once the lock is held.
        if (worker->messagePending.load(std::memory_order_acquire)) {
            MutexGuard hold(worker->lock);
            if (worker->messagePending) {
                DebugConsole->Output("(%d): %s", worker->workerIndex, worker->messages);
                // Message appends at the terminator, so emptying the text makes the next one start
                // at the front.
                worker->messages[0] = '\0';
                worker->messagePending = false;
            }
        }
        // Channel i serves source workerIndex + kOggWorkers * i (Start): the voice is read first, so
        // the channels of voices that play nothing streamed are not touched.
        for (size_t i = 0; i < worker->channels.size(); ++i) {
            const size_t source = size_t(worker->workerIndex) + size_t(kOggWorkers) * i;
            // Source numbers grow with i, so no later channel can have a voice either.
            if (source >= voices.size()) break;
            AudioVoice* voice = voices[source];
            if (!voice->active || !voice->oggBacked) continue;
            SOggChannel* channel = worker->channels[i];
            bool active;
            {
                // The lock covers only the read, and is dropped before the voice is released.
                MutexGuard hold(worker->lock);
                active = channel->active;
            }
            if (!active) Audio_ReleaseVoice(voice);
        }
    }
}

void COggAudio::Shutdown() {
    // The destructor calls Stop, which waits for the thread to finish.
    for (COggThread* worker : Workers) delete worker;
    std::vector<COggThread*>().swap(Workers);
    ChannelTotal = 0;
}

float COggAudio::ChannelPosition(int32_t sourceIndex, AudioSound* sound) {
    // The rate is needed to turn frames into seconds; if it is still 0 after this, the position is
    // reported as 0.
    if (sound->sampleRate == 0) ExamineSound(sound);
    SOggChannel* channel = FindChannel(sourceIndex);
    if (!channel || sound->sampleRate == 0) return 0.0f;
    ALint processed = 0, offset = 0;
    alGetSourcei(channel->source, AL_BUFFERS_PROCESSED, &processed);
    alGetSourcei(channel->source, AL_SAMPLE_OFFSET, &offset);
    // Samples are 16-bit, so a mono block has kOggBlockBytes / 2 frames and a stereo block
    // kOggBlockBytes / 4.
    const int64_t framesPerBlock = kOggBlockBytes / (2 * (sound->channels > 0 ? sound->channels : 1));
    const int64_t frames = (channel->consumed.load() + processed) * framesPerBlock + offset;
    // Frames count from the last start or seek: 44100 frames at 44100 Hz after a seek to 2 s give
    // 3 s. For a looping sound the sum is not wrapped at its length.
    return float(double(frames) / double(sound->sampleRate)) + channel->seekSeconds;
}

void COggAudio::ExamineSound(AudioSound* sound) {
    // The path is looked up only when it is missing. On failure the sound's fields stay as they
    // were.
    if (sound->streamed && !sound->path && !Ogg_ResolvePath(sound)) {
        DebugConsole->Output("can't find file for %s at %s\n", sound->name,
                             PlatformPaths_InProgramFolder(sound->name ? sound->name : "").c_str());
        return;
    }
    OggStream* stream = OpenStream(sound, [](const char* format, auto... args) { DebugConsole->Output(format, args...); });
    if (!stream) return;
    const vorbis_info* info = ov_info(&stream->file, -1);
    const ogg_int64_t total = ov_pcm_total(&stream->file, -1);
    sound->sampleRate = info ? uint32_t(info->rate) : 0;
    sound->channels = info ? info->channels : 1;
    // OV_EINVAL means the length cannot be told, as for a stream without seeking; it is stored as
    // 0.
    sound->totalSamples = total == OV_EINVAL ? 0 : total;
    // 88200 samples at 44100 Hz give 2.0 seconds; an unknown total or rate gives 0, which also
    // avoids a division by zero.
    sound->length = total == OV_EINVAL || sound->sampleRate == 0 ? 0.0f : float(double(total) / sound->sampleRate);
    CloseStream(stream);
}

bool Ogg_ResolvePath(AudioSound* sound) {
    const std::string path = PlatformPaths_InProgramFolder(sound->name ? sound->name : "");
    if (path.empty() || !PlatformPaths_FileExists(path)) return false;
    // The name comes from the game data: neither an absolute path, nor "..", nor a link may take
    // it out of the program folder.
    if (!Path_StaysInside(path, PlatformPaths_ProgramFolder())) return false;
    // The old path is freed only after the new one has passed its checks, so a failed lookup
    // leaves it in place.
    MemoryManager_Free(sound->path);
    sound->path = static_cast<char*>(MemoryManager_Alloc(path.size() + 1, kModule, __LINE__, false));
    std::memcpy(sound->path, path.c_str(), path.size() + 1);
    return true;
}

ALuint DecompressOgg(AudioSound* sound) {
    if (!sound->oggData || sound->oggSize == 0) return 0;
    DebugConsole->Output("Decoding ogg %s ...\n", sound->name);
    auto* stream = new OggStream();
    stream->data = sound->oggData;
    stream->size = sound->oggSize;
    const ov_callbacks callbacks = {MemoryRead, MemorySeek, MemoryClose, MemoryTell};
    if (const int error = ov_open_callbacks(stream, &stream->file, nullptr, 0, callbacks)) {
        DebugConsole->Output("Error %d opening ogg stream for %s\n", error, sound->name);
        delete stream;
        return 0;
    }
    const vorbis_info* info = ov_info(&stream->file, -1);
    const int32_t channels = info ? info->channels : 1;
    const int32_t rate = info ? int32_t(info->rate) : 0;
    const int32_t frameBytes = channels == 1 ? 2 : 4;
    const ogg_int64_t total = ov_pcm_total(&stream->file, -1);
    // A negative total is an error code; like an empty sound it gives size 0, and no block is
    // allocated.
    const int64_t size = total > 0 ? total * frameBytes : 0;
    // The size must fit an int, since ov_read and alBufferData take int lengths.
    auto* block = size > 0 && size < INT32_MAX
                      ? static_cast<char*>(MemoryManager_Alloc(size_t(size), kModule, __LINE__, false))
                      : nullptr;
    if (!block) {
        DebugConsole->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", int32_t(size), sound->name);
        CloseStream(stream);
        return 0;
    }
    int64_t decoded = 0;
    while (decoded < size) {
        int bitstream = 0;
        const long got = ov_read(&stream->file, block + decoded, int(size - decoded), &bitstream);
        if (got < 0) DebugConsole->Output("ov_read error: %d\n", int(got));
        // An error or an early end leaves the loop with what was decoded so far; a short result is
        // logged and still used.
        if (got <= 0) break;
        decoded += got;
    }
    CloseStream(stream);
    if (decoded != size)
        DebugConsole->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", int32_t(decoded), int32_t(size));
    // The mixer takes whole frames only, and a buffer it refuses would never take the block.
    decoded -= decoded % frameBytes;
    ALuint buffer = 0;
    // The number stays 0 when nothing was decoded or AL made no buffer, and the block is then
    // freed here.
    if (decoded > 0) alGenBuffers(1, &buffer);
    if (buffer == 0) {
        MemoryManager_Free(block);
        return 0;
    }
    // The mixer takes the block over with this call, so it is not freed afterwards.
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, block, ALsizei(decoded), rate);
    Audio_CheckError("DecompressOgg: alBufferData");
    return buffer;
}

// ---- Stream access for the sync groups ----------------------------------------------------------

OggStream* Ogg_OpenSound(const AudioSound* sound, void (*say)(void* context, const char* text), void* context) {
    // Turns the format and its arguments into finished text for a plain callback, cut to 255
    // characters.
    return OpenStream(sound, [say, context](const char* format, auto... args) {
        char text[256];
        std::snprintf(text, sizeof text, format, args...);
        say(context, text);
    });
}

void Ogg_CloseSound(OggStream* stream) { CloseStream(stream); }

long Ogg_Read(OggStream* stream, char* out, int32_t bytes) {
    int bitstream = 0;
    // Returns the bytes written, 0 at the end or a negative error. It can be less than asked, so a
    // caller wanting a full block must repeat the call.
    return ov_read(&stream->file, out, bytes, &bitstream);
}

int Ogg_Rewind(OggStream* stream) { return ov_raw_seek(&stream->file, 0); }
int Ogg_SeekSample(OggStream* stream, int64_t sample) { return ov_pcm_seek(&stream->file, sample); }
int Ogg_SeekMilliseconds(OggStream* stream, int64_t milliseconds) { return ov_time_seek(&stream->file, milliseconds); }
int64_t Ogg_TellSample(OggStream* stream) { return ov_pcm_tell(&stream->file); }
// Passes a negative error code through, unlike ExamineSound, which turns OV_EINVAL into 0.
int64_t Ogg_TotalSamples(OggStream* stream) { return ov_pcm_total(&stream->file, -1); }

void Ogg_Format(OggStream* stream, int32_t* channels, int32_t* rate) {
    // Uses the same fallback as ChannelStart when the stream has no info: mono at 44100 Hz.
    const vorbis_info* info = ov_info(&stream->file, -1);
    *channels = info ? info->channels : 1;
    *rate = info ? int32_t(info->rate) : 44100;
}

int32_t Ogg_ChannelTotal() { return ChannelTotal; }
