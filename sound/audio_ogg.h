// sound/audio_ogg.h: Ogg Vorbis streaming: four decoding workers, each feeding the mixer sources it
// serves in two alternating blocks; decoding whole sounds at load; learning a sound's length.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/mutex.h"
#include "sound/mixer/al.h"

struct AudioSound;
struct AudioVoice;

constexpr int32_t kOggWorkers = 4;
constexpr int32_t kOggBlockBytes = 16384;

// Channel commands posted by the main thread.
constexpr uint8_t kOggPlay = 0x1, kOggLoop = 0x2, kOggStartPaused = 0x4, kOggStop = 0x8, kOggSeek = 0x10;

enum OggChannelState : int32_t { kOggIdle = 0, kOggPlaying = 1, kOggLooping = 2, kOggEnded = 3 };

struct OggStream;  // the open decoder (Tremor), worker-side

struct SOggChannel {
    OggStream* stream = nullptr;  // owned, worker-side
    int32_t streamChannels = 1;
    int32_t streamRate = 0;
    uint8_t samples[2 * kOggBlockBytes] = {};
    int32_t half = 0;
    ALuint buffers[2] = {0, 0};
    ALuint source = 0;
    int32_t sourceIndex = -1;
    AudioSound* sound = nullptr;
    int32_t state = kOggIdle;
    bool buffersMade = false;
    // Under the worker's lock:
    bool active = false;
    uint8_t command = 0;
    AudioSound* pendingSound = nullptr;
    uint32_t listenerMask = 1;
    float seekSeconds = 0.0f;
    // Worker-side; read by the main thread for the track position.
    std::atomic<int32_t> consumed{0};
    int32_t seekMilliseconds = 0;
};

class COggThread {
public:
    ~COggThread();
    // Channels for sources w, w + 4, ..., w + 4 (count - 1); false when they do not fit.
    bool Start(int32_t workerIndex, int32_t count);
    void Stop();
    bool Started() const { return started; }

    std::vector<SOggChannel*> channels;  // owned
    int32_t workerIndex = 0;
    Mutex lock{"OggMutex"};
    char messages[2048] = {};  // under `lock`
    // Set under `lock` after a message is written; read without it, so a frame with no message
    // takes no lock for it.
    std::atomic<bool> messagePending{false};
    bool stopRequested = false;  // under `lock`

    // Worker side.
    void Run();
    void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    bool started = false;
    std::thread thread;
};

// The one Ogg player of the engine (main thread).
namespace COggAudio {
void Setup(int32_t workers, int32_t channels);
// The worker of a source, started on first use; null when it cannot start.
COggThread* GetWorker(int32_t sourceIndex);
// The channel of a started worker that serves the source; null otherwise.
SOggChannel* FindChannel(int32_t sourceIndex);
// The channel index, or -1.
int32_t PlaySound(int32_t sourceIndex, AudioSound* sound, bool loop, float startSeconds, uint32_t listenerMask);
void StopChannel(int32_t sourceIndex);
void SeekChannel(int32_t sourceIndex, float seconds);
void PauseChannel(int32_t sourceIndex);
void ResumeChannel(int32_t sourceIndex);
void Update(const std::vector<AudioVoice*>& voices);
void Shutdown();
void ExamineSound(AudioSound* sound);
// Seconds played by the channel serving the source.
float ChannelPosition(int32_t sourceIndex, AudioSound* sound);
}  // namespace COggAudio

// Resolves a streamed sound's file in the program folder; false when it is not there.
bool Ogg_ResolvePath(AudioSound* sound);
// A new mixer buffer holding the whole sound as 16-bit PCM in a memory-manager block (not yet
// handed to the buffer), or 0.
ALuint DecompressOgg(AudioSound* sound);

// Stream access for decoders outside the workers (the sync groups), on their own thread.
// Opens the sound's stream; null on failure, with the reason given to `say`.
OggStream* Ogg_OpenSound(const AudioSound* sound, void (*say)(void* context, const char* text), void* context);
void Ogg_CloseSound(OggStream* stream);
// Bytes of 16-bit PCM decoded into `out`; 0 at the end, below 0 on a decoding error.
long Ogg_Read(OggStream* stream, char* out, int32_t bytes);
// 0 on success, else the decoder's error.
int Ogg_Rewind(OggStream* stream);
int Ogg_SeekSample(OggStream* stream, int64_t sample);
int Ogg_SeekMilliseconds(OggStream* stream, int64_t milliseconds);
int64_t Ogg_TellSample(OggStream* stream);
int64_t Ogg_TotalSamples(OggStream* stream);
void Ogg_Format(OggStream* stream, int32_t* channels, int32_t* rate);
// The channel total the workers were set up with.
int32_t Ogg_ChannelTotal();
