// sound/legacy_sound_table.h: the legacy sound table and its CSound records, for games that do not
// switch the new audio engine on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSound {
public:
    void Reset();
    // Loads on first use; the loaded-sample slot, or -1.
    int32_t GetSoundId();
    int32_t Load();
    void Unload() { slot = -1; }
    void Prepare() {
        if (preload) Load();
    }
    // False when the file does not exist (the record stays reset).
    bool LoadFromFile(const char* fileName, int32_t kind, bool preload);

    int32_t kind = -1;
    std::string type;      // the file's extension, from its last "."
    std::string fileName;
    std::vector<uint8_t> stream;  // the file's bytes when loaded from a file
    bool hasStream = false;
    bool preload = true;
    int32_t effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    int32_t slot = -1;
    const uint8_t* audoEntry = nullptr;  // {u32 length; bytes} in the game data
    int32_t audoIndex = -1;
};

int32_t Sound_Count();
bool Sound_Exists(int32_t index);
// Null when empty or out of range.
CSound* Sound_Get(int32_t index);
// "<undefined>" for an empty or out-of-range slot.
const char* Sound_GetName(int32_t index);
int32_t Sound_Find(const char* name);
// The new index; -1 when the file does not exist (the slot stays, with an empty record).
int32_t Sound_Add(const char* fileName, int32_t kind, bool preload);
bool Sound_Replace(int32_t index, const char* fileName, int32_t kind, bool preload);
bool Sound_Delete(int32_t index);
// Destroys every sound and frees both arrays: the shutdown's step, and the engine-global row of the
// table, which makes it empty at start-up and frees it at exit.
void Sound_Free();
