// sound/audio_sync_group.cpp: sync groups: the group thread, member decoding and mixing, and the
// main thread's commands.
#include "sound/audio_sync_group.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/console.h"
#include "sound/audio_flags.h"
#include "sound/audio_group.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"

namespace {

// Plays several Ogg sounds as one mix on a single mixer source, with a thread for each group.
// Main-thread commands set flags and pending sounds under the group's lock; Run takes them once
// per pass, decodes the members, adds them into one half of `mix` and hands that half to one of
// two mixer buffers. Members share `position`, the group's timeline, which moves on after a half
// has been mixed. The thread's messages are gathered and printed by SyncGroups_Update, which also
// removes failed groups and so has to be called regularly.
constexpr int32_t kPeriodMs = 16;
constexpr int32_t kHalfSamples = kOggBlockBytes / 2;
constexpr float kAudibleGain = 0.01f;
constexpr ALenum kUnspatialised = 0xE000;
constexpr ALenum kSourceDistanceModel = 0xD000;

std::vector<COggSyncGroup*> Groups;  // owned; null = free slot

void Say(void* group, const char* text) { static_cast<COggSyncGroup*>(group)->Message("%s", text); }

// The gain of the last block counts too, so a sound just turned down to 0 gets one more block in
// which to fade out.
bool Audible(const SyncMember* member) {
    return member->lastGain >= kAudibleGain || (member->sound && member->sound->gain >= kAudibleGain);
}

}  // namespace

// Adds to what `out` holds, so it has to be cleared before the first member. The gain stops one
// step short of `to`, where the next block begins: four samples from 0 to 1 get 0, 0.25, 0.5 and
// 0.75. Sums are clamped, so 30000 + 10000 gives 32767.
void OggSync_MixRamp(int16_t* out, const int16_t* in, int32_t count, float from, float to) {
    for (int32_t i = 0; i < count; ++i) {
        const float gain = from + (to - from) * float(i) / float(count);
        const float mixed = float(out[i]) + gain * float(in[i]);
        out[i] = int16_t(std::clamp(mixed, -32767.0f, 32767.0f));
    }
}

// ---- COggSyncGroup ------------------------------------------------------------------------------

COggSyncGroup::~COggSyncGroup() {
    // The thread uses the source, the buffers and the members, so it must have ended before they
    // go.
    Stop();
    if (source) alDeleteSources(1, &source);
    if (buffers[0]) alDeleteBuffers(2, buffers);
    for (SyncMember* member : members) delete member;
}

void COggSyncGroup::Message(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    MutexGuard hold(lock);
    const size_t used = std::strlen(messages);
    std::snprintf(messages + used, sizeof messages - used, "%s", line);
    messagePending = true;
}

void COggSyncGroup::FlushMessages() {
    MutexGuard hold(lock);
    if (!messagePending) return;
    DebugConsole->Output("%s", messages);
    messages[0] = '\0';
    messagePending = false;
}

bool COggSyncGroup::Start(int32_t groupId, int32_t capacity, bool looping) {
    id = groupId;
    loop = looping;
    for (int32_t i = 0; i < capacity; ++i) members.push_back(new SyncMember());
    mix.assign(size_t(kOggBlockBytes), 0);
    alGenSources(1, &source);
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcei(source, kSourceDistanceModel, 0);
    alSourcei(source, kUnspatialised, 1);
    alGenBuffers(2, buffers);
    try {
        // The thread uses the fields set above, so it starts last. If it cannot start, they are
        // released and zeroed, which leaves the destructor nothing to free twice.
        thread = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
        DebugConsole->Output("Error %d creating ogg thread\n", error.code().value());
        alDeleteSources(1, &source);
        alDeleteBuffers(2, buffers);
        source = buffers[0] = buffers[1] = 0;
        for (SyncMember* member : members) delete member;
        members.clear();
        return false;
    }
    threadStarted = true;
    return true;
}

void COggSyncGroup::Stop() {
    if (!threadStarted) return;
    {
        MutexGuard hold(lock);
        quitRequested = true;
    }
    // Joined outside the lock, which the thread needs to see the request. It looks once per pass,
    // so this can wait for a pass and its sleep.
    thread.join();
    threadStarted = false;
}

void COggSyncGroup::CloseMember(SyncMember* member) {
    Ogg_CloseSound(member->stream);
    member->stream = nullptr;
    member->open = false;
    member->consumed.store(0);
    MutexGuard hold(lock);
    member->active = false;
}

// Returns the bytes decoded and adds them to the group's current half; on 0 both callers close the
// member. The member's own half flips separately from the group's.
int32_t COggSyncGroup::FillMember(SyncMember* member, bool looping) {
    int16_t* own = member->samples + member->half * kHalfSamples;
    char* bytes = reinterpret_cast<char*>(own);
    int32_t filled = 0;
    // A read may give fewer bytes than asked for, so it repeats until the block is full. At the
    // end of the sound a looping member rewinds and goes on in the same block; otherwise the block
    // stays short.
    while (filled < kOggBlockBytes) {
        const long got = Ogg_Read(member->stream, bytes + filled, kOggBlockBytes - filled);
        if (got < 0) {
            Message("ov_read error: %d\n", int(got));
            member->half ^= 1;
            return 0;
        }
        if (got == 0) {
            if (!looping) break;
            if (const int error = Ogg_Rewind(member->stream)) {
                Message("ov_raw_seek error %d\n", error);
                break;
            }
            continue;
        }
        filled += int32_t(got);
    }
    const float gain = member->sound ? member->sound->gain : 0.0f;
    OggSync_MixRamp(Half(half), own, filled / 2, member->lastGain, gain);
    member->lastGain = gain;
    member->half ^= 1;
    return filled;
}

bool COggSyncGroup::OpenMembers(int32_t count) {
    std::vector<int32_t> seekMs(static_cast<size_t>(count));
    {
        MutexGuard hold(lock);
        for (int32_t i = 0; i < count; ++i) seekMs[size_t(i)] = int32_t(members[size_t(i)]->seekSeconds * 1000.0f);
    }
    for (int32_t i = 0; i < count; ++i) {
        SyncMember* member = members[size_t(i)];
        if (!member->sound) continue;
        member->stream = Ogg_OpenSound(member->sound, Say, this);
        if (!member->stream) {
            Message("failed to open stream file!");
            return false;
        }
        member->open = true;
        member->lastGain = member->sound->gain;
        Ogg_Format(member->stream, &member->channels, &member->rate);
        member->consumed.store(0);
        member->totalSamples = Ogg_TotalSamples(member->stream);
        // Too quiet to decode yet, but left open: MixAll takes it up at the group's position once
        // its gain rises.
        if (member->sound->gain < kAudibleGain) continue;
        if (seekMs[size_t(i)] > 0) Ogg_SeekMilliseconds(member->stream, seekMs[size_t(i)]);
        if (FillMember(member, true) == 0) CloseMember(member);
    }
    return true;
}

void COggSyncGroup::MixAll() {
    for (SyncMember* member : members) {
        if (!member->open || member->totalSamples <= 0 || !Audible(member)) continue;
        member->consumed.fetch_add(1);
        // Every block re-seeks, so members stay on the shared timeline whatever their lengths.
        const int64_t target = position % member->totalSamples;
        // At position 100000 a member of 44100 samples belongs at 100000 % 44100 = 11800. When the
        // decoder already stands at the target, no seek is made.
        if (Ogg_TellSample(member->stream) != target) Ogg_SeekSample(member->stream, target);
        if (FillMember(member, loop) == 0) CloseMember(member);
    }
}

// Fills the buffer from the current half; queueing it on the source is left to Run. Member 0 sets
// the format and rate of the whole mix.
void COggSyncGroup::QueueHalf(ALuint buffer) {
    const SyncMember* first = members.empty() ? nullptr : members[0];
    const int32_t channels = first ? first->channels : 1;
    const ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    alBufferData(buffer, format, Half(half), kOggBlockBytes, first ? first->rate : 44100);
    // Counted per channel: 16384 bytes are 4096 samples in stereo and 8192 in mono.
    position += kOggBlockBytes / (2 * channels);
}

void COggSyncGroup::Run() {
    bool started = false;
    for (;;) {
        const auto began = std::chrono::steady_clock::now();
        bool start, stop, pause, resume;
        int32_t count = 0;
        {
            MutexGuard hold(lock);
            if (failed || quitRequested) break;
            start = startCommand;
            stop = stopCommand;
            pause = pauseCommand;
            resume = resumeCommand;
            // Taking and clearing the flags in one locked step keeps a command posted afterwards
            // for the next pass.
            startCommand = stopCommand = pauseCommand = resumeCommand = false;
            for (size_t i = 0; i < members.size(); ++i) {
                SyncMember* member = members[i];
                if (member->command != 0) member->sound = member->pendingSound;
                member->command = 0;
                if (member->sound) count = int32_t(i) + 1;
            }
        }
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        bool restart = false;
        if (start) {
            if (state == AL_PLAYING) {
                Message("OggSyncThread already playing, ignoring new play request\n");
                continue;
            }
            std::fill(mix.begin(), mix.end(), int16_t(0));
            position = 0;
            queuedEnd.store(0);
            half = 0;
            if (!OpenMembers(count)) {
                MutexGuard hold(lock);
                // The next pass sees this and leaves the loop, after which the members already
                // opened are closed.
                failed = true;
                continue;
            }
            // OpenMembers has mixed the first block into half 0. QueueHalf must move `position` on
            // before MixAll decodes the second, and both buffers are queued before playing so that
            // one can be refilled while the other sounds.
            QueueHalf(buffers[0]);
            half = 1;
            MixAll();
            QueueHalf(buffers[1]);
            alSourceQueueBuffers(source, 2, buffers);
            queuedEnd.store(position);
            alSourcePlay(source);
            alSourcef(source, AL_GAIN, 1.0f);
            half = 0;
            started = true;
        }
        if (stop) {
            alSourceStop(source);
            ALint queued = 0;
            alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
            ALuint ids[2];
            while (queued-- > 0) alSourceUnqueueBuffers(source, 1, ids);
            started = false;
        } else if (started && state == AL_STOPPED) {
            // The source stopped by itself because its buffers ran out before a refill. They are
            // refilled below and the source is then played again.
            restart = true;
        }
        if (started && (state == AL_PLAYING || restart)) {
            ALint processed = 0;
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            while (processed-- > 0) {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(source, 1, &buffer);
                // Members are added to the half, so the block mixed there before has to be cleared
                // first.
                std::fill(Half(half), Half(half) + kHalfSamples, int16_t(0));
                MixAll();
                QueueHalf(buffer);
                half ^= 1;
                queuedEnd.store(position);
                alSourceQueueBuffers(source, 1, &buffer);
            }
            if (restart) {
                alSourcePlay(source);
                ++restarts;
            }
        }
        if (pause && state == AL_PLAYING) alSourcePause(source);
        if (resume && state == AL_PAUSED) alSourcePlay(source);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
        // Sleeps for the rest of the period: 11 ms after a pass of 5 ms, none after 16 or more. A
        // stereo block at 44100 Hz lasts about 93 ms, which leaves several passes in which to
        // refill a buffer.
        if (elapsed < kPeriodMs) std::this_thread::sleep_for(std::chrono::milliseconds(kPeriodMs - elapsed));
    }
    alSourceStop(source);
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    ALuint ids[2];
    while (queued-- > 0) alSourceUnqueueBuffers(source, 1, ids);
    for (SyncMember* member : members)
        if (member->open) CloseMember(member);
}

// ---- Main thread --------------------------------------------------------------------------------

int32_t SyncGroups_DebugGroup = -1;

int32_t SyncGroups_TableSize() { return int32_t(Groups.size()); }

COggSyncGroup* SyncGroups_Get(int32_t group) {
    return group >= 0 && size_t(group) < Groups.size() ? Groups[size_t(group)] : nullptr;
}

int32_t Audio_CreateSyncGroup(bool loop) {
    auto slot = std::find(Groups.begin(), Groups.end(), nullptr);
    if (slot == Groups.end()) {
        // The slot is found anew by index because resizing invalidates the iterator. With eight
        // slots in use the table grows to 16 and the new id is 8.
        const size_t at = Groups.size();
        Groups.resize(at + 8, nullptr);
        slot = Groups.begin() + ptrdiff_t(at);
    }
    const int32_t id = int32_t(slot - Groups.begin());
    auto* group = new COggSyncGroup();
    *slot = group;
    // One worker's share of the channels, but at least one: 128 channels give 32 members, 2 give
    // 1.
    group->Start(id, std::max(Ogg_ChannelTotal() / kOggWorkers, 1), loop);
    Audio_CheckError("Audio_CreateSyncGroup");
    return id;
}

void Audio_DestroySyncGroup(int32_t id) {
    COggSyncGroup* group = SyncGroups_Get(id);
    if (!group) return;
    // Stopping first lets the thread's last messages be printed; after the delete the id can be
    // given out again.
    group->Stop();
    group->FlushMessages();
    delete group;
    Groups[size_t(id)] = nullptr;
}

int32_t Audio_PlayInSyncGroup(int32_t id, int32_t soundId) {
    if (AudioDisabled || !NewAudioEngine) return -1;
    AudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        DebugConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!sound->OggBacked()) {
        DebugConsole->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!AudioGroups_IsLoaded(sound->group)) {
        DebugConsole->Output("%s: Audio Group %d is not loaded\n", "audio_play_in_sync_group", sound->group);
        return -1;
    }
    if (sound->streamed && !sound->path) Ogg_ResolvePath(sound);
    COggSyncGroup* group = SyncGroups_Get(id);
    if (!group) return 0;
    MutexGuard hold(group->lock);
    const int32_t index = group->nextMember;
    // A full group returns the index one past its last member and adds nothing.
    if (size_t(index) >= group->members.size()) {
        DebugConsole->Output("Too many sounds added to sync group, not adding this one.\n");
        return index;
    }
    SyncMember* member = group->members[size_t(index)];
    // The thread takes over pendingSound on its next pass, but a member's stream is opened only
    // when a start command is carried out.
    member->command = kOggPlay;
    member->pendingSound = sound;
    member->active = true;
    member->consumed.store(0);
    ++group->nextMember;
    return index;
}

void Audio_StartSyncGroup(int32_t id) {
    COggSyncGroup* group = SyncGroups_Get(id);
    if (!group) return;
    MutexGuard hold(group->lock);
    if (group->nextMember == 0) return;
    group->startCommand = true;
    group->playing = true;
}

void Audio_StopSyncGroup(int32_t id) {
    COggSyncGroup* group = SyncGroups_Get(id);
    if (!group) return;
    MutexGuard hold(group->lock);
    group->stopCommand = true;
    group->playing = false;
}

// `playing` is left alone, so a paused group still counts as playing.
void Audio_PauseSyncGroup(int32_t id) {
    COggSyncGroup* group = SyncGroups_Get(id);
    if (!group) return;
    MutexGuard hold(group->lock);
    group->pauseCommand = true;
}

void Audio_ResumeSyncGroup(int32_t id) {
    COggSyncGroup* group = SyncGroups_Get(id);
    if (!group) return;
    MutexGuard hold(group->lock);
    group->resumeCommand = true;
}

bool Audio_SyncGroupIsPlaying(int32_t id) {
    COggSyncGroup* group = SyncGroups_Get(id);
    if (!group || AudioDisabled || !NewAudioEngine) return false;
    MutexGuard hold(group->lock);
    return group->playing;
}

double Audio_SyncGroupGetTrackPos(int32_t id) {
    COggSyncGroup* group = SyncGroups_Get(id);
    if (!group) return -1.0;
    ALint offset = 0;
    alGetSourcei(group->source, AL_SAMPLE_OFFSET, &offset);
    AudioSound* sound = nullptr;
    {
        MutexGuard hold(group->lock);  // the thread takes a member's sound under the lock
        if (!group->members.empty()) sound = group->members[0]->sound;
    }
    double rate = 44100.0;
    if (sound) {
        if (sound->sampleRate == 0) COggAudio::ExamineSound(sound);
        if (sound->sampleRate != 0) rate = double(sound->sampleRate);
    }
    return double(group->queuedEnd.load() + offset) / rate;
}

void SyncGroups_Update() {
    for (size_t i = 0; i < Groups.size(); ++i) {
        COggSyncGroup* group = Groups[i];
        if (!group) continue;
        bool failed;
        {
            // The lock is released before FlushMessages takes it and before destruction, which
            // deletes the lock with the group. Destroying empties the slot without moving the
            // others, so the loop index stays valid.
            MutexGuard hold(group->lock);
            failed = group->failed;
        }
        group->FlushMessages();
        if (failed) Audio_DestroySyncGroup(int32_t(i));
    }
}

void SyncGroups_Free() {
    for (size_t i = 0; i < Groups.size(); ++i) Audio_DestroySyncGroup(int32_t(i));
    Groups.clear();
}
