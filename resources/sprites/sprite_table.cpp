// resources/sprites/sprite_table.cpp: the sprite table: reading the SPRT chunk, look-ups, reset and shutdown.
#include "resources/sprites/sprite_table.h"

#include "core/memory_manager.h"
#include "resources/chunk_view.h"
#include "resources/game_data.h"
#include "resources/named_list.h"
#include "resources/sprites/sprite.h"

SpriteTableData SpriteTable = {0, nullptr, nullptr, {}};

namespace {

constexpr const char* kModule = "Sprite_Main";
constexpr const char* kUndefinedName = "<undefined>";

char* CopyName(const char* text) { return NamedList_CopyName(text, kModule); }

template <typename T>
T* AllocSlots(int32_t count) {
    return count > 0 ? static_cast<T*>(MemoryManager_Alloc(sizeof(T) * size_t(count), kModule, __LINE__, true))
                     : nullptr;
}

void FreeSlots(CSprite** objects, char** names, int32_t count) { NamedList_FreeSlots(objects, names, count); }

// Every sprite of the chunk, read into new arrays, or null with the reason. A name offset of 0
// gives an empty name, as the loader's framing allows.
const char* ReadSprites(const ChunkView& view, CSprite** objects, char** names, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        const char* name = nullptr;
        if (const char* why = NamedList_ReadEntry(view, uint32_t(i), &entry, &name)) return why;
        if (entry == 0) continue;
        auto* sprite = new CSprite();
        objects[i] = sprite;
        const char* why = nullptr;
        if (!sprite->LoadFromChunk(view, entry, &why)) return why ? why : "entry, frame or mask outside the game data";
        names[i] = CopyName(name);
    }
    return nullptr;
}

}  // namespace

// Offsets are checked against the loaded block, which `base` starts.
bool Sprite_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    const ChunkView view = GameData_ChunkView(data, size);
    uint32_t count = 0;
    const char* why = NamedList_ReadCount(view, size, &count);
    CSprite** objects = why ? nullptr : AllocSlots<CSprite*>(int32_t(count));
    char** names = why ? nullptr : AllocSlots<char*>(int32_t(count));
    if (!why) why = ReadSprites(view, objects, names, int32_t(count));
    // Reading the chunk replaces the table whole, or leaves it empty when the chunk is refused.
    Sprite_ResetTable();
    if (why) {
        FreeSlots(objects, names, objects ? int32_t(count) : 0);
        GameData_Refuse("SPRT: %s", why);
        return false;
    }
    SpriteTable.count = int32_t(count);
    SpriteTable.objects = objects;
    SpriteTable.names = names;
    for (int32_t i = 0; i < SpriteTable.count; ++i) {
        if (!objects[i]) continue;
        SpriteTable.nameMap.Insert(names[i], i);
        objects[i]->index = i;
        objects[i]->name = names[i];
    }
    return true;
}

void Sprite_CreateNameMap() {
    if (!SpriteTable.nameMap.entries) SpriteTable.nameMap.Init(kSpriteNameMapCapacity);
}

void Sprite_FreeNameMap() { SpriteTable.nameMap.Free(); }

void Sprite_ResetTable() {
    FreeSlots(SpriteTable.objects, SpriteTable.names, SpriteTable.count);
    SpriteTable.objects = nullptr;
    SpriteTable.names = nullptr;
    SpriteTable.count = 0;
    SpriteTable.nameMap.Free();
    SpriteTable.nameMap.Init(kSpriteNameMapCapacity);
}

void Sprite_InitTextures() {
    for (int32_t i = 0; i < SpriteTable.count; ++i) {
        CSprite* sprite = SpriteTable.objects[i];
        if (!sprite) continue;
        sprite->InitTextures();
        sprite->CreateOwnedEntries();
    }
}

void Sprite_Free() {
    for (int32_t i = 0; i < SpriteTable.count; ++i) {
        if (SpriteTable.objects[i]) SpriteTable.objects[i]->FreeTextures();
    }
    Sprite_DeleteAll();
}

void Sprite_DeleteAll() {
    // The name map's keys are the texts freed here: it is emptied with them, never left pointing
    // at freed names.
    FreeSlots(SpriteTable.objects, SpriteTable.names, SpriteTable.count);
    SpriteTable.objects = nullptr;
    SpriteTable.names = nullptr;
    SpriteTable.count = 0;
    SpriteTable.nameMap.Free();
}

int32_t Sprite_Count() { return SpriteTable.count; }

bool Sprite_Exists(int32_t index) { return Sprite_Get(index) != nullptr; }

CSprite* Sprite_Get(int32_t index) {
    if (index < 0 || index >= SpriteTable.count) return nullptr;
    return SpriteTable.objects[index];
}

const char* Sprite_GetName(int32_t index) {
    if (!Sprite_Get(index)) return kUndefinedName;
    const char* name = SpriteTable.names[index];
    return name ? name : kUndefinedName;
}

int Sprite_Find(const char* name) {
    const int32_t at = SpriteTable.nameMap.FindIndex(name);
    return at < 0 ? -1 : SpriteTable.nameMap.entries[at].value;
}
