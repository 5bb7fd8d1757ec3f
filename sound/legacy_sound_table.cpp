// sound/legacy_sound_table.cpp: the legacy sound table: its SOND and AUDO readers, look-ups and
// loading of the records' samples.
#include "sound/legacy_sound_table.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "library/save_area.h"
#include "resources/chunk_readers.h"
#include "resources/chunk_view.h"
#include "resources/game_data.h"
#include "resources/named_list.h"
#include "room/resource_find.h"
#include "sound/legacy_samples.h"
#include "sound/sond_entry.h"

namespace {

// Builds sound records from the game data or from single files and turns them into sample slots
// when asked. Sound_Init reads the records, Wave_Init then ties them to their embedded audio, and
// Sound_Prepare loads those marked for preloading; the rest load at the first GetSoundId. That
// order matters, since loading looks for the audio Wave_Init found. The records and their names
// sit in two parallel arrays, and an index keeps its meaning after a deletion because the entry
// becomes null instead of being removed.
std::vector<CSound*> Sounds;  // owned; null: an empty slot
std::vector<std::string> Names;

// The file's bytes from the save area when it is there, else from the bundle; the name resolves as
// every file a script names does, so nothing outside those two roots is read.
bool ReadFile(const char* name, std::vector<uint8_t>* bytes) {
    size_t size = 0;
    uint8_t* block = LoadSave_ReadSaveOrBundleFile(name, &size);
    if (!block) return false;
    bytes->assign(block, block + size);
    MemoryManager_Free(block);
    return true;
}

// The sound's voices stop and its sample goes before the record does: the mixer reads the
// record's bytes for as long as the sample exists.
void Destroy(CSound* sound) {
    if (sound && sound->slot >= 0) Slot_Release(sound->slot);
    delete sound;
}

}  // namespace

// ---- CSound -------------------------------------------------------------------------------------

void CSound::Reset() {
    kind = -1;
    type.clear();
    fileName.clear();
    stream.clear();
    hasStream = false;
    volume = 1.0;
    effects = 0;
    pan = 0.0;
    preload = true;
    // Forgets the slot without releasing it, so a record with a loaded sample must go through
    // Slot_Release first.
    slot = -1;
}

int32_t CSound::GetSoundId() {
    // While loading gives no slot, each call tries again.
    if (slot < 0) Load();
    return slot;
}

int32_t CSound::Load() {
    Sound_Hardware().nextBufferName = fileName;
    // An ".mp3" of a nonzero kind gets a slot without a sample, as it is played by file name.
    // Otherwise embedded audio wins over bytes read from a file, and kind 3 takes a bare slot.
    if (kind != 0 && type.compare(0, 4, ".mp3") == 0) {
        slot = Slot_Add(kind);
    } else if (kind >= 0 && kind != 3) {
        if (audoEntry) {
            uint32_t length = 0;
            // Copied bytewise because the entry need not be aligned; the audio starts right after
            // these four bytes.
            std::memcpy(&length, audoEntry, 4);
            slot = Slot_AddSample(audoEntry + 4, int32_t(length), kind);
        } else if (hasStream) {
            slot = Slot_AddStream(stream.data(), int32_t(stream.size()), kind);
        }
    } else if (kind == 3) {
        slot = Slot_Add(kind);
    }
    if (slot >= 0) Sound_SetVolume(slot, float(volume), 0);
    return slot;
}

bool CSound::LoadFromFile(const char* name, int32_t newKind, bool newPreload) {
    // Done before the read, so a missing file leaves the record reset.
    Reset();
    std::vector<uint8_t> bytes;
    if (!ReadFile(name, &bytes)) return false;
    // "a.b.wav" gives ".wav"; a name without a dot gives an empty type.
    const char* dot = std::strrchr(name, '.');
    type = dot ? dot : "";
    fileName = name;
    stream = std::move(bytes);
    hasStream = true;
    kind = newKind;
    preload = newPreload;
    if (preload) Load();
    return true;
}

// ---- The table ----------------------------------------------------------------------------------

void Sound_ResetTable() {
    for (CSound* sound : Sounds) Destroy(sound);
    Sounds.clear();
    Names.clear();
}

bool Sound_Init(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    DebugConsole->Output("Sound_Init()\n");
    Sound_ResetTable();
    const ChunkView view = GameData_ChunkView(data, size);
    uint32_t count = 0;
    const char* why = NamedList_ReadCount(view, size, &count);
    if (!why) {
        Sounds.assign(count, nullptr);
        Names.assign(count, std::string());
        for (uint32_t i = 0; i < count && !why; ++i) {
            uint32_t entry = 0;
            const char* name = nullptr;
            why = NamedList_ReadEntry(view, i, &entry, &name);
            // A zero entry leaves a null record, so later sounds keep their indices.
            if (why || entry == 0) continue;
            SondEntry record;
            if (!SondEntry_Read(view, entry, &record)) {
                why = "entry outside the game data";
                break;
            }
            auto* sound = new CSound();
            sound->kind = record.kind;
            const char* type = view.TextAt(record.typeText);
            const char* file = view.TextAt(record.fileName);
            sound->type = type ? type : "";
            sound->fileName = file ? file : "";
            sound->effects = int32_t(record.effects);
            sound->volume = record.volume;
            sound->pan = record.pan;
            sound->preload = record.groupWord != 0;
            sound->audoIndex = record.audoIndex;
            Sounds[i] = sound;
            Names[i] = name ? name : "";
        }
    }
    if (why) {
        // Drops the records built before the error, so a refused chunk leaves an empty table.
        Sound_ResetTable();
        GameData_Refuse("SOND: %s", why);
        return false;
    }
    return true;
}

bool Wave_Init(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    DebugConsole->Output("Wave_Init()\n");
    const ChunkView view = GameData_ChunkView(data, size);
    uint32_t count = 0;
    if (!view.ReadU32(view.DataOffset(), &count)) return true;
    for (CSound* sound : Sounds) {
        if (!sound) continue;
        // Cleared first, so a record that fails one of the checks below ends up without embedded
        // audio, not with a stale pointer.
        sound->audoEntry = nullptr;
        uint32_t offset = 0;
        if (sound->audoIndex < 0 || uint32_t(sound->audoIndex) >= count) continue;
        // A count word comes first, then one 4-byte offset per entry, so index 3 is read at 4 + 12
        // = 16 bytes into the chunk's data. The 64-bit sum cannot wrap.
        if (!view.ReadU32(uint64_t(view.DataOffset()) + 4 + 4 * uint64_t(sound->audoIndex), &offset)) continue;
        uint32_t length = 0;
        // The entry's length is checked against the game data before its bytes are trusted.
        if (offset == 0 || !view.ReadU32(offset, &length) || !view.Contains(uint64_t(offset) + 4, length)) continue;
        // Points at the length word in the game data and copies nothing, so that data must outlive
        // the record.
        sound->audoEntry = view.At(offset, 4);
    }
    return true;
}

bool Sound_Prepare() {
    for (CSound* sound : Sounds)
        if (sound) sound->Prepare();
    return true;
}

int32_t Sound_Count() { return int32_t(Sounds.size()); }

CSound* Sound_Get(int32_t index) {
    return index >= 0 && size_t(index) < Sounds.size() ? Sounds[size_t(index)] : nullptr;
}

bool Sound_Exists(int32_t index) { return Sound_Get(index) != nullptr; }

const char* Sound_GetName(int32_t index) {
    return Sound_Get(index) ? Names[size_t(index)].c_str() : "<undefined>";
}

int32_t Sound_Find(const char* name) {
    // The match is exact and the lowest index wins. The null check keeps deleted sounds, whose
    // names are empty, from matching an empty name.
    for (size_t i = 0; i < Sounds.size(); ++i)
        if (Sounds[i] && Names[i] == name) return int32_t(i);
    return -1;
}

int32_t Sound_Add(const char* fileName, int32_t kind, bool preload) {
    auto* sound = new CSound();
    // The record joins the table before its file is read, so a failed load still uses up an index.
    Sounds.push_back(sound);
    Names.emplace_back(fileName);
    return sound->LoadFromFile(fileName, kind, preload) ? int32_t(Sounds.size() - 1) : -1;
}

bool Sound_Replace(int32_t index, const char* fileName, int32_t kind, bool preload) {
    if (index < 0 || size_t(index) >= Sounds.size()) return false;
    // A deleted entry can be replaced too, as Destroy accepts null. The entry's name is left as it
    // was, so look-ups by name do not follow the new file.
    Destroy(Sounds[size_t(index)]);
    Sounds[size_t(index)] = new CSound();
    return Sounds[size_t(index)]->LoadFromFile(fileName, kind, preload);
}

bool Sound_Delete(int32_t index) {
    if (!Sound_Get(index)) return false;
    Destroy(Sounds[size_t(index)]);
    Sounds[size_t(index)] = nullptr;
    Names[size_t(index)].clear();
    return true;
}

void Sound_Free() {
    Sound_ResetTable();
    std::vector<CSound*>().swap(Sounds);
    std::vector<std::string>().swap(Names);
}
