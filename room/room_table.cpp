// room/room_table.cpp: the table of template rooms read from the ROOM chunk, the room order, and the table changes behind the room resource built-ins.
#include "room/room_table.h"

#include <cstdio>
#include <cstring>

#include "core/code.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "resources/chunk_readers.h"
#include "resources/game_data.h"
#include "room/views.h"

// Keeps the game's template rooms, their names and the room order, and is the one place where the
// current room is set. Room_Load fills the rooms and names from chunk data and Room_TakeHeader
// fills the order and id counters; Room_Start later copies a template into a live room. Rooms and
// names share one index, so code that adds or replaces a slot must keep both arrays in step. Code
// objects made for rooms are held in a separate list, because copies of a room share them, and are
// freed after the rooms.
cARRAY_CLASS<CRoom> RoomTable;
cARRAY_MEMORY<char> RoomNames;
cARRAY_STRUCTURE<int32_t> RoomOrder;
int32_t FrameCounter = 0;
int32_t LastInstanceId = 0;
int32_t LastTileId = 0;
CRoom* CurrentRoom = nullptr;

namespace {

constexpr const char* kModule = "Room_Main";
constexpr const char* kUndefinedName = "<undefined>";

// Code objects made for rooms, freed with the table.
CCode** Codes = nullptr;
int32_t CodeCount = 0;
int32_t CodeCapacity = 0;

// Takes ownership of the code object; null is ignored. The list starts at 64 places and doubles
// when full, so the 65th object grows it to 128.
void KeepCode(CCode* code) {
    if (!code) return;
    if (CodeCount == CodeCapacity) {
        CodeCapacity = CodeCapacity ? CodeCapacity * 2 : 64;
        Codes = static_cast<CCode**>(
            MemoryManager_Realloc(Codes, sizeof(CCode*) * size_t(CodeCapacity), kModule, __LINE__));
    }
    Codes[CodeCount++] = code;
}

// Resetting the pointer and both counters lets KeepCode start again from an empty list after a
// reload.
void FreeCodes() {
    for (int32_t i = 0; i < CodeCount; ++i) delete Codes[i];
    MemoryManager_Free(Codes);
    Codes = nullptr;
    CodeCount = CodeCapacity = 0;
}

char* CopyName(const char* text) {
    if (!text) return nullptr;
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(size, kModule, __LINE__, false));
    std::memcpy(copy, text, size);
    return copy;
}

// Index 12 gives "__newroom12"; the caller owns the returned copy.
char* NewRoomName(int32_t index) {
    char name[128];
    std::snprintf(name, sizeof name, "__newroom%d", index);
    return CopyName(name);
}

// The rooms go before the code objects they point to.
void FreeTables() {
    RoomTable.SetLength(0);
    RoomNames.SetLength(0);
    RoomOrder.Free();
    FreeCodes();
}

}  // namespace

void Room_EmptyTable() { RoomTable.SetLength(0); }
void Room_EmptyNames() { RoomNames.SetLength(0); }
void Room_EmptyOrder() { RoomOrder.Free(); }

void Room_Init() {
    FreeTables();
    // A game loaded after another starts with the draw pass's and the GUI's defaults.
    ViewPortScale = PortScale{};
    GuiSettings = GuiSettingsData{};
}

bool Room_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    const ChunkView view = GameData_ChunkView(data, size);
    uint32_t count = 0;
    const uint64_t at = view.DataOffset();
    // The size test comes first because size - 4 would wrap round below 4. A chunk of 20 bytes has
    // room for (20 - 4) / 4 = 4 offsets, so a count of 5 is refused.
    if (size < 4 || !view.ReadU32(at, &count) || count > (size - 4) / 4) {
        GameData_Refuse("ROOM: %u entries do not fit the chunk of %u bytes", count, size);
        return false;
    }
    RoomTable.SetLength(int32_t(count));
    RoomNames.SetLength(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        view.ReadU32(at + 4 + 4 * uint64_t(i), &entry);
        // A second ROOM chunk replaces what a first one put in the slot.
        delete RoomTable.Get(int32_t(i));
        RoomTable.Set(int32_t(i), nullptr);
        MemoryManager_Free(RoomNames.Get(int32_t(i)));
        RoomNames.Set(int32_t(i), nullptr);
        if (entry == 0) continue;
        auto* room = new CRoom();
        const char* why = "";
        if (!room->LoadFromChunk(view, entry, &why)) {
            // This room is not in its slot yet, so FreeTables would not reach it; the rooms loaded
            // before it go with the tables.
            delete room;
            GameData_Refuse("ROOM: entry %u: %s", i, why);
            FreeTables();
            return false;
        }
        RoomTable.Set(int32_t(i), room);
        RoomNames.Set(int32_t(i), CopyName(room->name));
    }
    return true;
}

bool Room_LoadOrder(const uint8_t* list, uint32_t count) {
    RoomOrder.SetLength(int32_t(count));
    // The bytes are copied as they stand, with no swapping, so the little-endian list needs a
    // little-endian host.
    if (count > 0) std::memcpy(RoomOrder.storage, list, 4 * size_t(count));
    return true;
}

void Room_TakeHeader() {
    Room_LoadOrder(GameHeader.roomOrder, GameHeader.roomOrderCount);
    Room_SetLastInstanceId(GameHeader.lastInstanceId);
    Room_SetLastTileId(GameHeader.lastTileId);
}

void Room_SetLastInstanceId(int32_t value) { LastInstanceId = value; }
void Room_SetLastTileId(int32_t value) { LastTileId = value; }

bool Room_Prepare() { return true; }

void Room_Free() {
    Runner_SetCurrentRoom(nullptr);
    FreeTables();
    FrameCounter = 0;
}

CRoom* Runner_SetCurrentRoom(CRoom* room) {
    // Both pointers change together, so the room and the instances of the world cannot disagree.
    CurrentRoomInstances = room;
    return CurrentRoom = room;
}

CRoom* Room_Get(int32_t index) { return RoomTable.Get(index); }
bool Room_Exists(int32_t index) { return Room_Get(index) != nullptr; }
int32_t Room_Count() { return RoomTable.GetLength(); }

const char* Room_GetName(int32_t index) {
    if (!Room_Exists(index)) return kUndefinedName;
    const char* name = RoomNames.Get(index);
    return name ? name : kUndefinedName;
}

int Room_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < RoomTable.GetLength(); ++i) {
        const char* roomName = RoomNames.Get(i);
        if (RoomTable.Get(i) && roomName && std::strcmp(roomName, name) == 0) return i;
    }
    return -1;
}

int32_t Room_First() { return RoomOrder.length > 0 ? RoomOrder.Get(0) : -1; }
int32_t Room_Last() { return RoomOrder.length > 0 ? RoomOrder.Get(RoomOrder.length - 1) : -1; }

// Searches forwards from the second place, as the first has no room before it. In the order 4, 7,
// 2, 7, 9 the room before 7 is 4.
int32_t Room_Previous(int32_t room) {
    for (int32_t i = 1; i < RoomOrder.length; ++i) {
        if (RoomOrder.Get(i) == room) return RoomOrder.Get(i - 1);
    }
    return -1;
}

// Searches backwards from the last place but one. In the order 4, 7, 2, 7, 9 the room after 7 is
// 9. With fewer than two rooms the loop does not run.
int32_t Room_Next(int32_t room) {
    for (int32_t i = RoomOrder.length - 2; i >= 0; --i) {
        if (RoomOrder.Get(i) == room) return RoomOrder.Get(i + 1);
    }
    return -1;
}

int32_t Room_Add() {
    // The length before the insertion is both the new index and the number in the name.
    const int32_t n = RoomNames.GetLength();
    RoomNames.Insert(n, NewRoomName(n));
    auto* room = new CRoom();
    room->InitEmptySource();
    RoomTable.Insert(n, room);
    return n;
}

int32_t Room_Duplicate(int32_t index) {
    const CRoom* source = Room_Get(index);
    if (!source) return -1;
    const int32_t n = RoomTable.GetLength();
    RoomNames.Insert(n, NewRoomName(n));
    auto* room = new CRoom();
    RoomTable.Insert(n, room);
    // Set before CopyFrom, so the copy is made with the flag already in place.
    room->ownsSource = true;
    room->CopyFrom(*source, false);
    return n;
}

bool Room_Assign(int32_t index, int32_t source) {
    if (!Room_Exists(index) || !Room_Exists(source)) return false;
    // Built before the old room goes: the source may be that room.
    auto* room = new CRoom();
    room->ownsSource = true;
    room->CopyFrom(*Room_Get(source), false);
    // Pointers to the old template die here, so callers must fetch the room again by index.
    delete Room_Get(index);
    RoomTable.Set(index, room);
    return true;
}

int32_t Room_AddCode(int32_t codeIndex) {
    // Without code units Code_Add hands back slot 0 and adds nothing: that slot is not ours.
    const int32_t before = CodeTable.count;
    const int32_t slot = Code_Add(codeIndex, 0);
    if (CodeTable.count == before) return -1;
    KeepCode(Code_GetByIndex(slot));
    return slot;
}

// The list owns the result, so a room may point to it but must not delete it.
CCode* Room_MakeCode(int32_t codeIndex) {
    auto* code = new CCode(codeIndex, 0);
    KeepCode(code);
    return code;
}
