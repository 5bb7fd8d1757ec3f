// sound/audio_sync_group.h: sync groups: Ogg sounds decoded and mixed in lock step by one thread per
// group onto a single mixer source, each member with its own gain ramp.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/mutex.h"
#include "sound/audio_ogg.h"

struct SyncMember {
    OggStream* stream = nullptr;  // thread-side
    AudioSound* sound = nullptr;
    int32_t channels = 1;
    int32_t rate = 44100;
    int64_t totalSamples = 0;
    float lastGain = 0.0f;
    int16_t samples[kOggBlockBytes] = {};  // two halves of one block each
    int32_t half = 0;
    bool open = false;
    std::atomic<int32_t> consumed{0};
    // Under the group's lock:
    bool active = false;
    uint8_t command = 0;
    AudioSound* pendingSound = nullptr;
    float seekSeconds = 0.0f;
};

class COggSyncGroup {
public:
    ~COggSyncGroup();
    // The members, the mix memory, the source and buffers, then the thread; false when it could
    // not start (the resources are freed again).
    bool Start(int32_t groupId, int32_t capacity, bool loop);
    // Quit request, then a wait for the thread.
    void Stop();
    void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Prints and clears pending messages.
    void FlushMessages();

    int32_t id = -1;
    Mutex lock{"OggMutex"};
    char messages[2048] = {};  // under `lock`
    bool messagePending = false;
    bool failed = false;         // under `lock`
    bool quitRequested = false;  // under `lock`
    std::vector<SyncMember*> members;  // owned
    int32_t nextMember = 0;
    // Under `lock`:
    bool startCommand = false, stopCommand = false, pauseCommand = false, resumeCommand = false;
    bool loop = false;
    bool playing = false;
    std::atomic<int64_t> queuedEnd{0};  // sample position at the end of the queued blocks
    int32_t restarts = 0;
    ALuint source = 0;
    ALuint buffers[2] = {0, 0};

    // Thread side.
    void Run();

private:
    bool OpenMembers(int32_t count);
    void MixAll();
    // Decodes one block of the member and mixes it into the current half; bytes decoded.
    int32_t FillMember(SyncMember* member, bool looping);
    void CloseMember(SyncMember* member);
    int16_t* Half(int32_t index) { return mix.data() + index * (kOggBlockBytes / 2); }
    void QueueHalf(ALuint buffer);

    std::vector<int16_t> mix;  // two halves of one block each
    int32_t half = 0;
    int64_t position = 0;
    std::thread thread;
    bool threadStarted = false;
};

// Mixes `count` samples into `out` with a gain going linearly from `from` (sample 0) towards `to`:
// out = clamp(out + gain × in, −32767, 32767).
void OggSync_MixRamp(int16_t* out, const int16_t* in, int32_t count, float from, float to);

// Main-thread operations; an unknown group does nothing (queries: false, −1).
int32_t Audio_CreateSyncGroup(bool loop);
void Audio_DestroySyncGroup(int32_t group);
// The member index, or −1; a full group returns the index it would have used without adding.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId);
void Audio_StartSyncGroup(int32_t group);
void Audio_StopSyncGroup(int32_t group);
void Audio_PauseSyncGroup(int32_t group);
void Audio_ResumeSyncGroup(int32_t group);
bool Audio_SyncGroupIsPlaying(int32_t group);
double Audio_SyncGroupGetTrackPos(int32_t group);
// The tick's step: groups whose members failed to open are destroyed.
void SyncGroups_Update();
// Destroys every group.
void SyncGroups_Free();
// Null for an unknown group.
COggSyncGroup* SyncGroups_Get(int32_t group);
// Slots the group table has grown to (its high-water mark).
int32_t SyncGroups_TableSize();
// The group the sync-group debug view shows ("audio_sync_group_debug"); -1 none.
extern int32_t SyncGroups_DebugGroup;
