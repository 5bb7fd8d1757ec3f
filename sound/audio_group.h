// sound/audio_group.h: audio groups: the AGRP table, loading a group's file on a loader thread,
// unloading it once its sounds are silent, and the per-frame step that announces finished loads.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>
#include <thread>

#include "core/mutex.h"

struct AudioSound;

enum AudioGroupState : int32_t {
    kAudioGroupUnloaded = 0,
    kAudioGroupLoading = 1,
    kAudioGroupLoaded = 2,
    kAudioGroupUnloading = 3,
};

struct AudioGroup {
    int32_t state = kAudioGroupUnloaded;
    int32_t index = 0;
    int32_t soundCount = 0;
    int32_t listedCount = 0;
    int32_t preparedCount = 0;
    int32_t progress = 0;             // percent; written by the loader under `lock`
    uint8_t* fileImage = nullptr;     // owned; the whole group file while loading or loaded
    char* name = nullptr;             // owned
    std::thread loader;               // joined before it is reused or the group is freed
    std::atomic<bool> loaderRunning{false};
    Mutex lock{"TermMutex"};
    AudioSound** sounds = nullptr;    // owned array of the table's records (not owned)

    void SetState(int32_t newState);
};

// The AGRP chunk reader.
bool AudioGroup_Load(const uint8_t* data, uint32_t size, const uint8_t* base);

int32_t AudioGroups_Count();
// Reads "audiogroup<group>.dat" from the program folder (a regular file only) and loads it.
bool AudioGroups_Load(int32_t group);
// Loads a group from its file's bytes: checked, copied, then prepared on the group's loader thread.
// False when the group cannot load now or the bytes are no group file.
bool AudioGroups_LoadFile(int32_t group, const std::vector<uint8_t>& bytes);
bool AudioGroups_Unload(int32_t group);
bool AudioGroups_IsLoaded(int32_t group);
int32_t AudioGroups_Progress(int32_t group);
const char* AudioGroups_GetName(int32_t group);
void AudioGroups_BuildLists();
void AudioGroups_Tick();
// Waits for running loaders, then frees every group and the table.
void AudioGroups_Destroy();

// Soft-stops every active voice of the group's sounds.
void Audio_StopGroup(int32_t group);
void Audio_GroupSetGain(int32_t group, float gain, int32_t milliseconds);
