// sound/audio_group.cpp: audio groups and their loader threads.
#include "sound/audio_group.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/platform_paths.h"
#include "host/system/system_file.h"
#include "resources/chunk_view.h"
#include "resources/game_data.h"
#include "resources/named_list.h"
#include "sound/audio_events.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"

namespace {

// Holds the audio groups and moves each through unloaded, loading, loaded and unloading. The game
// data creates the groups and AudioGroups_BuildLists gathers their sounds; a load is refused until
// a group has some. Loading copies the file and starts a thread that prepares the sounds, and
// AudioGroups_Tick notices its end, marks the group loaded and posts the event. Unloading only
// asks the voices to stop; a later tick frees the data once none is active.
constexpr const char* kModule = "Audio_Group";
// Indexed by the state's number, so the order must match the kAudioGroup state constants.
constexpr const char* kStateNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

std::vector<AudioGroup*> Groups;

AudioGroup* Find(int32_t group) {
    if (group < 0 || size_t(group) >= Groups.size()) return nullptr;
    return Groups[size_t(group)];
}

// Runs on the group's own thread. The lock covers only the counters, so AudioGroups_Progress never
// waits for a sound being prepared.
void LoaderThread(AudioGroup* group) {
    for (int32_t i = 0; i < group->listedCount; ++i) {
        Audio_PrepareSound(group->sounds[i], group->index);
        MutexGuard hold(group->lock);
        ++group->preparedCount;
        // Whole percent, rounded down: 3 of 8 sounds give 300 / 8 = 37. The division is sound
        // because loading refuses a group with no sounds.
        group->progress = group->preparedCount * 100 / group->soundCount;
    }
    // Must stay the last step, since AudioGroups_Tick joins the thread once it reads false.
    group->loaderRunning.store(false);
}

// Does nothing if no thread was started or it was already joined. A std::thread that is still
// joinable when reassigned or destroyed ends the process.
void JoinLoader(AudioGroup* group) {
    if (group->loader.joinable()) group->loader.join();
}

bool AnyVoicePlaysGroup(int32_t group) {
    for (AudioVoice* voice : AudioVoices) {
        if (!voice->active) continue;
        const AudioSound* sound = Audio_GetSound(int32_t(voice->soundId));
        if (sound && sound->group == group) return true;
    }
    return false;
}

}  // namespace

void AudioGroup::SetState(int32_t newState) {
    if (newState == state) return;
    state = newState;
    DebugConsole->Output("Audio group %d -> %s\n", index, kStateNames[newState]);
}

// Replaces all groups with those in the chunk; a group's index is its position there. One bad
// entry discards the whole set, so no partial table is left.
bool AudioGroup_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    DebugConsole->Output("AudioGroup_Load()\n");
    AudioGroups_Destroy();
    const ChunkView view = GameData_ChunkView(data, size);
    uint32_t count = 0;
    const char* why = NamedList_ReadCount(view, size, &count);
    for (uint32_t i = 0; i < count && !why; ++i) {
        uint32_t entry = 0;
        const char* name = nullptr;
        why = NamedList_ReadEntry(view, i, &entry, &name);
        if (why) break;
        auto* group = new AudioGroup();
        group->index = int32_t(i);
        // A zero entry means no name; the pointer stays unset and AudioGroups_GetName answers
        // "<undefined>".
        if (entry != 0) {
            const size_t n = std::strlen(name) + 1;
            group->name = static_cast<char*>(MemoryManager_Alloc(n, kModule, __LINE__, false));
            std::memcpy(group->name, name, n);
        }
        Groups.push_back(group);
    }
    if (why) {
        AudioGroups_Destroy();
        GameData_Refuse("AGRP: %s", why);
        return false;
    }
    return true;
}

int32_t AudioGroups_Count() { return int32_t(Groups.size()); }

// Counts each group's sounds, sizes the arrays, then fills them with listedCount as the write
// position. The loader thread reads these arrays without the lock, so call this only while no
// group is loading.
void AudioGroups_BuildLists() {
    if (Groups.empty()) return;
    for (AudioGroup* group : Groups) {
        delete[] group->sounds;
        group->sounds = nullptr;
        group->soundCount = 0;
        group->listedCount = 0;
    }
    const int32_t assets = Audio_GetSoundCount();
    for (int32_t i = 0; i < assets; ++i) {
        const AudioSound* sound = Audio_GetAsset(i);
        if (AudioGroup* group = sound ? Find(sound->group) : nullptr) ++group->soundCount;
    }
    for (AudioGroup* group : Groups) group->sounds = new AudioSound*[size_t(group->soundCount > 0 ? group->soundCount : 1)];
    for (int32_t i = 0; i < assets; ++i) {
        AudioSound* sound = Audio_GetAsset(i);
        if (AudioGroup* group = sound ? Find(sound->group) : nullptr) group->sounds[group->listedCount++] = sound;
    }
}

bool AudioGroups_Load(int32_t index) {
    // Group 0 cannot be loaded from a file; the queries below treat it as always loaded.
    AudioGroup* group = index > 0 ? Find(index) : nullptr;
    if (!group || group->soundCount == 0 || group->state != kAudioGroupUnloaded) return false;
    char fileName[64];
    std::snprintf(fileName, sizeof fileName, "audiogroup%d.dat", index);
    std::vector<uint8_t> bytes;
    if (!System_ReadFile(PlatformPaths_InProgramFolder(fileName).c_str(), &bytes)) {
        DebugConsole->Output("Failed to load %s\n", fileName);
        return false;
    }
    return AudioGroups_LoadFile(index, bytes);
}

bool AudioGroups_LoadFile(int32_t index, const std::vector<uint8_t>& bytes) {
    AudioGroup* group = index > 0 ? Find(index) : nullptr;
    if (!group || group->soundCount == 0 || group->state != kAudioGroupUnloaded) return false;
    char fileName[64];
    std::snprintf(fileName, sizeof fileName, "audiogroup%d.dat", index);
    uint32_t bodySize = 0;
    // The layout used is a tag at byte 8, the body size at 12 and the body from 16. A 100-byte
    // file may thus claim at most 84 bytes of body.
    if (bytes.size() >= 16) std::memcpy(&bodySize, bytes.data() + 12, 4);
    // The length test comes first so that neither the tag comparison nor the subtraction of 16 can
    // run on a shorter file.
    if (bytes.size() < 16 || std::memcmp(bytes.data() + 8, "AUDO", 4) != 0 || bodySize == 0 ||
        bodySize > bytes.size() - 16) {
        DebugConsole->Output("Format error loading %s\n", fileName);
        return false;
    }
    JoinLoader(group);
    MemoryManager_Free(group->fileImage);
    // The group keeps its own copy, because the caller's vector may be gone while the thread still
    // works.
    group->fileImage = static_cast<uint8_t*>(MemoryManager_Alloc(bytes.size(), kModule, __LINE__, false));
    std::memcpy(group->fileImage, bytes.data(), bytes.size());
    group->SetState(kAudioGroupLoading);
    group->preparedCount = 0;
    group->progress = 0;
    Audio_WAVs(group->fileImage + 16, bodySize, group->fileImage, index);
    // Set before the thread starts; set afterwards, it could overwrite the false of a thread that
    // had already finished, and the group would stay loading for good.
    group->loaderRunning.store(true);
    group->loader = std::thread(LoaderThread, group);
    return true;
}

bool AudioGroups_Unload(int32_t index) {
    AudioGroup* group = index > 0 ? Find(index) : nullptr;
    if (!group || group->state != kAudioGroupLoaded) return false;
    // The buffers and file image stay until AudioGroups_Tick finds no active voice in the group.
    group->SetState(kAudioGroupUnloading);
    Audio_StopGroup(index);
    return true;
}

bool AudioGroups_IsLoaded(int32_t index) {
    if (index == 0) return true;
    const AudioGroup* group = Find(index);
    return group && group->state == kAudioGroupLoaded;
}

int32_t AudioGroups_Progress(int32_t index) {
    if (index == 0) return 100;
    AudioGroup* group = Find(index);
    if (!group) return 0;
    if (group->state == kAudioGroupLoaded) return 100;
    if (group->state != kAudioGroupLoading) return 0;
    // The loader thread writes progress under this same lock.
    MutexGuard hold(group->lock);
    return group->progress;
}

const char* AudioGroups_GetName(int32_t index) {
    const AudioGroup* group = Find(index);
    return group && group->name ? group->name : "<undefined>";
}

void AudioGroups_Tick() {
    for (size_t i = 1; i < Groups.size(); ++i) {
        AudioGroup* group = Groups[i];
        if (group->state == kAudioGroupUnloading && !AnyVoicePlaysGroup(group->index)) {
            for (int32_t s = 0; s < group->listedCount; ++s) {
                AudioSound* sound = group->sounds[s];
                // Waits for the voices because OpenAL refuses to delete a buffer still attached to
                // a source.
                if (sound->bufferId != 0) alDeleteBuffers(1, &sound->bufferId);
                sound->bufferId = 0;
                // These pointers are dropped, not freed, before the file image is released below.
                sound->audoEntry = nullptr;
                sound->oggData = nullptr;
                sound->oggSize = 0;
            }
            MemoryManager_Free(group->fileImage);
            group->fileImage = nullptr;
            group->SetState(kAudioGroupUnloaded);
        } else if (group->state == kAudioGroupLoading && group->loader.joinable() && !group->loaderRunning.load()) {
            // The thread has already cleared its flag, so this join waits only for it to exit.
            JoinLoader(group);
            group->SetState(kAudioGroupLoaded);
            // A null text selects the number, so group 3 posts "type" as text and "group_id" as 3.
            const AudioMapPair pairs[] = {{"type", "audiogroup_load", 0.0}, {"group_id", nullptr, double(group->index)}};
            AudioEvents.postMapEvent(kAudioEventGroupLoaded, pairs, 2);
        }
    }
}

void AudioGroups_Destroy() {
    for (AudioGroup* group : Groups) {
        // The thread uses the group and its sound list, so it must end before either is deleted.
        JoinLoader(group);
        delete[] group->sounds;
        MemoryManager_Free(group->fileImage);
        MemoryManager_Free(group->name);
        delete group;
    }
    Groups.clear();
}

// Also the first half of an unload. Voices whose sound cannot be found are passed over.
void Audio_StopGroup(int32_t group) {
    for (AudioVoice* voice : AudioVoices) {
        if (!voice->active) continue;
        const AudioSound* sound = Audio_GetSound(int32_t(voice->soundId));
        if (sound && sound->group == group) Audio_StopVoice(voice, false);
    }
}

// Sets the gain on each sound asset of the group, not on the group itself, so nothing is
// remembered here. Group 0 is accepted.
void Audio_GroupSetGain(int32_t index, float gain, int32_t milliseconds) {
    if (!Find(index)) return;
    for (int32_t id = 0; id < Audio_GetSoundCount(); ++id) {
        const AudioSound* sound = Audio_GetAsset(id);
        if (sound && sound->group == index) Audio_SetGain(id, gain, milliseconds);
    }
}
