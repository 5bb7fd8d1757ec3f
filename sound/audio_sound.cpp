// sound/audio_sound.cpp: the audio asset table: the SOND and AUDO readers, look-ups and preparation.
#include "sound/audio_sound.h"

#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "resources/chunk_view.h"
#include "resources/game_data.h"
#include "resources/named_list.h"
#include "sound/audio_flags.h"
#include "sound/audio_group.h"
#include "sound/audio_ogg.h"
#include "sound/sond_entry.h"

namespace {

// Builds a table of sounds from game data and makes them playable. Audio_Load has to run first, as
// it creates the records and their names. Audio_WAVs then points the records of one group at their
// bytes, and Audio_PrepareSound turns those bytes into a mixer buffer or notes where the
// compressed data lies. The look-ups use the same two lists, Assets and AssetNames, where one
// index means one asset in both. Sound bytes stay in the loaded block, which must outlive the
// records pointing into it.
constexpr const char* kModule = "Audio_Main";

std::vector<AudioSound*> Assets;  // null: an empty slot
std::vector<char*> AssetNames;    // memory-manager copies; null for empty slots

char* CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, kModule, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

void FreeSound(AudioSound* sound) {
    if (!sound) return;
    if (sound->bufferId != 0 && sound->bufferId != ALuint(-1)) alDeleteBuffers(1, &sound->bufferId);
    MemoryManager_Free(sound->name);
    MemoryManager_Free(sound->path);
    delete sound;
}

// Swapping with an empty vector also gives back the storage, which clear() would keep. The names
// are freed here because FreeSound frees just what the record itself owns.
void ClearTable() {
    for (AudioSound* sound : Assets) FreeSound(sound);
    for (char* name : AssetNames) MemoryManager_Free(name);
    std::vector<AudioSound*>().swap(Assets);
    std::vector<char*>().swap(AssetNames);
}

// A sound from its SOND entry; null, with the reason, when the entry does not fit the container.
AudioSound* SoundFromEntry(const ChunkView& view, uint32_t entry, const char** why) {
    SondEntry record;
    if (!SondEntry_Read(view, entry, &record)) {
        *why = "entry outside the game data";
        return nullptr;
    }
    const int32_t kind = record.kind, group = record.groupWord, audoIndex = record.audoIndex;
    const uint32_t fileName = record.fileName;
    const float volume = record.volume;
    const char* file = view.TextAt(fileName);
    // An offset of 0 without text is no error and gives an empty name; any other offset must lead
    // to text inside the container.
    if (fileName != 0 && !file) {
        *why = "file name outside the game data";
        return nullptr;
    }
    auto* sound = new AudioSound();
    sound->name = CopyText(file ? file : "");
    sound->gain = volume;
    sound->audoIndex = audoIndex;
    sound->group = group;
    // Kinds 1..99 stream as 100 does; anything else outside 100..103 is plain WAVE data.
    const bool streamedKind = kind == kSoundKindStreamed || (kind >= 1 && kind <= 99);
    sound->streamed = streamedKind;
    // A streamed kind such as 50 sets both flags, while 103 sets neither, so OggBacked() is false
    // for a sound decompressed at load.
    sound->compressed = streamedKind || kind == kSoundKindCompressed;
    sound->decompressOnLoad = kind == kSoundKindDecompressOnLoad;
    return sound;
}

}  // namespace

uint32_t AudioSound::AudoLength() const {
    uint32_t length = 0;
    if (audoEntry) std::memcpy(&length, audoEntry, 4);
    return length;
}

bool Audio_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    DebugConsole->Output("Audio_Load()\n");
    ClearTable();
    const ChunkView view = GameData_ChunkView(data, size);
    uint32_t count = 0;
    const char* why = NamedList_ReadCount(view, size, &count);
    if (!why) {
        // Both lists get their full size up front, so an entry offset of 0 leaves a null slot and
        // later assets keep their index.
        Assets.assign(count, nullptr);
        AssetNames.assign(count, nullptr);
        for (uint32_t i = 0; i < count && !why; ++i) {
            uint32_t entry = 0;
            const char* name = nullptr;
            why = NamedList_ReadEntry(view, i, &entry, &name);
            if (why || entry == 0) continue;
            Assets[i] = SoundFromEntry(view, entry, &why);
            if (Assets[i]) AssetNames[i] = CopyText(name);
        }
    }
    if (why) {
        // One bad entry refuses the whole chunk: the sounds already read are freed with it.
        ClearTable();
        GameData_Refuse("SOND: %s", why);
        return false;
    }
    return true;
}

bool Audio_WAVs(const uint8_t* data, uint32_t size, const uint8_t* base, int32_t group) {
    DebugConsole->Output("Audio_WAVs()\n");
    // A group file is its own block: its AUDO body ends the file.
    const ChunkView view = GameData_ContainsPointer(data) ? GameData_ChunkView(data, size)
                                                          : ChunkView{base, data + size, data, size};
    const uint64_t at = uint64_t(data - view.base);
    uint32_t count = 0;
    // The body is a count followed by that many offsets. A count whose offsets would not fit
    // becomes 0, which leaves the group's sounds without data.
    if (!view.ReadU32(at, &count) || !view.Contains(at + 4, uint64_t(count) * 4)) count = 0;
    for (AudioSound* sound : Assets) {
        if (!sound) continue;
        if (AudioGroups_Count() == 0) sound->group = 0;
        if (sound->group != group) continue;
        // Cleared before the checks, so a sound that fails one has no data instead of an earlier
        // pointer.
        sound->audoEntry = nullptr;
        if (sound->audoIndex < 0 || uint32_t(sound->audoIndex) >= count) continue;
        uint32_t offset = 0, length = 0;
        // Index 2 reads its offset 12 bytes into the body: 4 for the count and 4 for each of the
        // two offsets before it.
        view.ReadU32(at + 4 + 4 * uint64_t(sound->audoIndex), &offset);
        if (offset == 0 || !view.ReadU32(offset, &length) || !view.Contains(uint64_t(offset) + 4, length)) continue;
        sound->audoEntry = base + offset;
    }
    return true;
}

// When audio groups exist, this prepares group 0 alone; sounds of another group wait for a call
// with their own group number.
void Audio_Prepare() {
    if (AudioDisabled || !NewAudioEngine) return;
    AudioGroups_BuildLists();
    for (AudioSound* sound : Assets) Audio_PrepareSound(sound, 0);
}

void Audio_PrepareSound(AudioSound* sound, int32_t group) {
    if (AudioDisabled || !sound || !sound->audoEntry) return;
    if (AudioGroups_Count() == 0) {
        sound->group = 0;
    } else if (sound->group != group) {
        return;
    }
    if (sound->streamed) {
        MemoryManager_Free(sound->path);
        sound->path = nullptr;
        return;
    }
    if (sound->decompressOnLoad || sound->compressed) {
        // Points into the entry without a copy. A sound that is compressed but not decompressed on
        // load gets no mixer buffer here.
        sound->oggData = sound->AudoBytes();
        sound->oggSize = sound->AudoLength();
        if (sound->decompressOnLoad) {
            sound->bufferId = DecompressOgg(sound);
            if (sound->bufferId != 0) alBufferTakeData(sound->bufferId);
        }
        return;
    }
    const ALuint buffer = Wave_LoadBuffer(sound->AudoBytes(), int32_t(sound->AudoLength()));
    sound->bufferId = alGetError() != AL_NO_ERROR ? 0 : buffer;
}

int32_t Audio_GetSoundCount() { return int32_t(Assets.size()); }

const char* Audio_GetSoundName(int32_t index) { return AssetNames[size_t(index)]; }

int32_t Audio_FindSound(const char* name) {
    if (!name) return -1;
    // Goes from the end so that of two equal names the later one wins. The test comes before the
    // decrement, so three assets are visited as 2, 1, 0.
    for (size_t i = Assets.size(); i-- > 0;) {
        if (AssetNames[i] && std::strcmp(AssetNames[i], name) == 0) return int32_t(i);
    }
    return -1;
}

AudioSound* Audio_GetAsset(int32_t index) {
    if (index < 0 || size_t(index) >= Assets.size()) return nullptr;
    return Assets[size_t(index)];
}

void Audio_FreeAssets() { ClearTable(); }
