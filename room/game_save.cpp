// room/game_save.cpp: the saved-game format's framing and sections (run state, globals, cameras, rooms, input), the check-then-apply load and the load queue.
#include "room/game_save.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/debug_tag_hooks.h"
#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/pending_room.h"
#include "core/runner_globals.h"
#include "core/rvalue.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_standard.h"
#include "library/buffers/buffer_table.h"
#include "library/save_area.h"
#include "library/saved_reader.h"
#include "room/camera_manager.h"
#include "room/layers/layers.h"
#include "room/room.h"
#include "room/room_commands.h"
#include "room/room_switch.h"
#include "room/room_table.h"
#include "room/views.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "world/instance_id_map.h"
#include "world/object_table.h"
#include "world/variable_access.h"

SavedGameHooks SavedGame_Hooks;

namespace {

constexpr int32_t kFormatId = 851;
constexpr int32_t kSaveBufferBytes = 131072;
// A room entry is at least its present flag.
constexpr int64_t kRoomEntryBytes = 4;

// The queued state: a buffer index (looked up when applied, so that a buffer the script frees in
// the meantime is simply not there), and the index of the buffer "game_load" made, or -1.
int32_t QueuedLoadIndex = -1;
int32_t LoadBufferId = -1;

struct RunState {
    int32_t gameId, roomIndex, pendingRoom, transitionKind, score;
    bool showScore, captionShown;
    std::string captionScore;
    int32_t lives;
    bool showLives;
    std::string captionLives;
    double health;
    bool showHealth;
    std::string captionHealth;
    int32_t cursorSprite, frameCounter;
    bool drawEnabled;
};

// Doubles that no int holds are written as 0: a run-state item is an s32.
int32_t ToInt32(double v) { return v > -2147483649.0 && v < 2147483648.0 ? int32_t(v) : 0; }

void WriteText(IBuffer* b, const std::string& text) { b->WriteString(text.empty() ? nullptr : text.c_str()); }

std::string ReadText(SavedReader& in) {
    if (!in.Next(buffer_string)) return {};
    const char* text = RValue_StringText(&in.value);
    if (!text || (text[0] == '\x04' && text[1] == '\0')) return {};
    return text;
}

void WriteRunState(IBuffer* b) {
    const RunnerGlobalsData& g = RunnerGlobals;
    for (int32_t w : {kFormatId, GameHeader.gameId, CurrentRoomIndex, PendingRoom, TransitionKind, ToInt32(g.score),
                      int32_t(g.showScore), int32_t(g.captionShown)})
        b->WriteInt32(w);
    WriteText(b, g.captionScore);
    b->WriteInt32(ToInt32(g.lives));
    b->WriteInt32(g.showLives);
    WriteText(b, g.captionLives);
    SavedWrite_F64(b, g.health);
    b->WriteInt32(g.showHealth);
    WriteText(b, g.captionHealth);
    b->WriteInt32(g.cursorSprite);
    b->WriteInt32(FrameCounter);
    b->WriteInt32(DrawEventsEnabled);
}

bool ReadRunState(SavedReader& in, RunState* s) {
    if (in.S32() != kFormatId || !in.ok) return false;
    s->gameId = in.S32();
    s->roomIndex = in.S32();
    s->pendingRoom = in.S32();
    s->transitionKind = in.S32();
    s->score = in.S32();
    s->showScore = in.Bool();
    s->captionShown = in.Bool();
    s->captionScore = ReadText(in);
    s->lives = in.S32();
    s->showLives = in.Bool();
    s->captionLives = ReadText(in);
    s->health = in.F64();
    s->showHealth = in.Bool();
    s->captionHealth = ReadText(in);
    s->cursorSprite = in.S32();
    s->frameCounter = in.S32();
    s->drawEnabled = in.Bool();
    return in.ok;
}

void ApplyRunState(const RunState& s) {
    RunnerGlobalsData& g = RunnerGlobals;
    GameHeader.gameId = s.gameId;
    CurrentRoomIndex = s.roomIndex;
    PendingRoom = s.pendingRoom;
    TransitionKind = s.transitionKind;
    g.score = s.score;
    g.showScore = s.showScore;
    g.captionShown = s.captionShown;
    g.captionScore = s.captionScore;
    g.lives = s.lives;
    g.showLives = s.showLives;
    g.captionLives = s.captionLives;
    g.health = s.health;
    g.showHealth = s.showHealth;
    g.captionHealth = s.captionHealth;
    g.cursorSprite = s.cursorSprite;
    FrameCounter = s.frameCounter;
    DrawEventsEnabled = s.drawEnabled;
}

void WriteRooms(IBuffer* b) {
    const int32_t n = LiveRooms.GetLength();
    b->WriteInt32(n);
    b->WriteInt32(LastInstanceId);
    b->WriteInt32(LastTileId);
    for (int32_t i = 0; i < n; ++i) {
        CRoom* room = LiveRooms.Get(i);
        b->WriteInt32(room ? 1 : 0);
        if (room) room->Save(b);
    }
}

// Rooms read from a state and not yet part of the game. Their instances are in no id map, object
// list or layer, so discarding them must not go through the room's own deletion, which takes ids
// out of the id map (the live instances' ids) and runs Clean Up events.
struct StagedRooms {
    std::vector<CRoom*> rooms;
    int32_t lastInstanceId = 0, lastTileId = 0;

    StagedRooms() = default;
    StagedRooms(const StagedRooms&) = delete;
    StagedRooms& operator=(const StagedRooms&) = delete;
    ~StagedRooms() {
        for (CRoom* room : rooms) {
            if (!room) continue;
            for (InstanceList* list : {&room->active, &room->deactivated}) {
                while (CInstance* instance = list->head) {
                    list->Unlink(instance);
                    Instance_Free(instance);
                }
            }
            delete room;
        }
    }
};

bool ReadRooms(SavedReader& in, int32_t currentIndex, StagedRooms* staged, const char** why) {
    const int32_t n = in.Count(kRoomEntryBytes);
    staged->lastInstanceId = in.S32();
    staged->lastTileId = in.S32();
    if (!in.ok) {
        *why = "the room section is cut short";
        return false;
    }
    // Live rooms are indexed by room: a state with more than the game has is not this game's.
    if (n > Room_Count()) {
        *why = "more rooms than the game has";
        return false;
    }
    staged->rooms.assign(size_t(n), nullptr);
    for (int32_t i = 0; i < n; ++i) {
        if (!in.Bool()) continue;
        auto* room = new CRoom();
        staged->rooms[size_t(i)] = room;
        if (!room->Load(in.buffer)) {
            *why = "a room record is damaged or cut short";
            return false;
        }
    }
    if (!in.ok) {
        *why = "the room section is cut short";
        return false;
    }
    if (currentIndex < 0 || currentIndex >= n || !staged->rooms[size_t(currentIndex)]) {
        *why = "the current room is not among the saved rooms";
        return false;
    }
    return true;
}

// Replaces every live room by the staged ones and makes the saved current room the running one.
void InstallRooms(StagedRooms* staged) {
    // The object lists go first: each deleted instance would otherwise look through them.
    Object_ClearInstanceLists();
    if (CRoom* room = CurrentRoom) {
        room->DeleteActiveInstances();
        room->DeleteDeactivatedInstances();
    }
    InstanceIdMap_Clear();
    LastInstanceId = staged->lastInstanceId;
    LastTileId = staged->lastTileId;

    // The old room's instances leave with it; the loaded ones enter a tree of their own below.
    CollisionTree_Reset();
    for (int32_t i = 0; i < LiveRooms.GetLength(); ++i) {
        CRoom* room = LiveRooms.Get(i);
        if (!room) continue;
        // The cameras were replaced already: the old room must not destroy the new ones.
        if (LayerMode) {
            for (RoomView& v : room->views) v.cameraId = -1;
        }
        LiveRooms.Set(i, nullptr);
        delete room;
    }
    Runner_SetCurrentRoom(nullptr);
    const int32_t n = int32_t(staged->rooms.size());
    LiveRooms.SetLength(0);
    LiveRooms.SetLength(n);
    for (int32_t i = 0; i < n; ++i) LiveRooms.Set(i, staged->rooms[size_t(i)]);
    staged->rooms.clear();

    CRoom* room = Runner_SetCurrentRoom(LiveRooms.Get(CurrentRoomIndex));
    Window_FitToRoom();
    for (CInstance* i = room->active.head; i; i = i->next) {
        if (i->object && !i->deactivated) i->object->AddInstance(i);
        if (!Instance_FindById(i->id)) InstanceIdMap_Insert(i);
    }
    for (CInstance* i = room->deactivated.head; i; i = i->next) InstanceIdMap_Insert(i);
    Layers_StartRoom(room);
    if (LayerMode) CameraManager.UpdateViewSlots();
    CollisionTree_Build();
}

// Puts the input state back when a state is refused after its input section was applied.
struct InputBackup {
    Buffer_Standard saved{64, buffer_grow, 1};
    InputBackup() { SavedGame_Hooks.saveInput(&saved); }
    void Restore() {
        saved.position = 0;
        SavedGame_Hooks.loadInput(&saved);
    }
};

bool Refuse(const char** why, const char* reason) {
    if (why) *why = reason;
    return false;
}

void FreeLoadBuffer() {
    if (LoadBufferId != -1) Buffer_Delete(LoadBufferId);
    LoadBufferId = -1;
}

}  // namespace

void Game_WriteState(IBuffer* buffer) {
    WriteRunState(buffer);
    Variable_SaveGlobals(buffer);
    CameraManager.Save(buffer);
    WriteRooms(buffer);
    SavedGame_Hooks.saveInput(buffer);
}

bool Game_ReadState(IBuffer* buffer, bool whole, const char** why) {
    if (why) *why = nullptr;
    SavedReader in{buffer};
    RunState state;
    if (!ReadRunState(in, &state)) return Refuse(why, "not a saved game of this format");

    const int32_t globalsAt = buffer->position;
    if (!Variable_CheckGlobals(buffer)) return Refuse(why, "the global variables do not match the game");
    const int32_t camerasAt = buffer->position;
    {
        CCameraManager check;
        if (!check.Load(buffer)) return Refuse(why, "the camera section is damaged or cut short");
    }
    StagedRooms staged;
    const char* roomWhy = nullptr;
    if (!ReadRooms(in, state.roomIndex, &staged, &roomWhy)) return Refuse(why, roomWhy);

    // The input section is the last one and loads whole or not at all; after it, nothing can fail.
    InputBackup input;
    if (!SavedGame_Hooks.loadInput(buffer)) return Refuse(why, "the input section is damaged or cut short");
    if (whole && buffer->position != buffer->usedSize) {
        input.Restore();
        return Refuse(why, "bytes follow the saved game");
    }
    const int32_t end = buffer->position;

    ApplyRunState(state);
    buffer->position = globalsAt;
    Variable_LoadGlobals(buffer);
    buffer->position = camerasAt;
    CameraManager.Load(buffer);
    InstallRooms(&staged);
    buffer->position = end;
    return true;
}

bool Game_SaveToBuffer(int32_t bufferIndex) {
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (!buffer) return false;
    Game_WriteState(buffer);
    DebugTag_Record(2, "Save game");
    return true;
}

void Game_Save(const char* name) {
    if (!name) return;
    Buffer_Standard buffer(kSaveBufferBytes, buffer_grow, 1);
    Game_WriteState(&buffer);
    DebugTag_Record(2, "Save game");
    if (!LoadSave_WriteFile(name, buffer.data, size_t(buffer.position)))
        DebugConsole->Output("WARNING: Game save failed, %s could not be written\n", name);
}

bool Game_LoadFromBuffer(int32_t bufferIndex) {
    if (LoadBufferId != -1) {
        DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (!Buffer_Get(bufferIndex)) {
        DebugConsole->Output("WARNING: No buffer available for %d\n", bufferIndex);
        return false;
    }
    QueuedLoadIndex = bufferIndex;
    DebugTag_Record(2, "Load game");
    return true;
}

void Game_Load(const char* name) {
    if (!name) {
        DebugConsole->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    size_t size = 0;
    uint8_t* bytes = LoadSave_ReadSaveOrBundleFile(name, &size);
    if (!bytes) {
        DebugConsole->Output("WARNING: Game load failed, %s not found\n", name);
        return;
    }
    // A buffer's size is 32 bits: a larger file is no saved game this runner wrote.
    if (size > size_t(INT32_MAX)) {
        MemoryManager_Free(bytes);
        DebugConsole->Output("WARNING: Game load failed, %s is too large\n", name);
        return;
    }
    const int32_t index = Buffer_Create(int32_t(size), buffer_grow, 1);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer) buffer->CopyIn(bytes, int32_t(size), 0, int32_t(size), 0);
    MemoryManager_Free(bytes);
    if (!buffer) return;
    if (!Game_LoadFromBuffer(index)) {
        Buffer_Delete(index);
        return;
    }
    LoadBufferId = index;
}

bool Game_ApplyQueuedLoad() {
    if (QueuedLoadIndex == -1) return false;
    IBuffer* buffer = Buffer_Get(QueuedLoadIndex);
    const bool file = LoadBufferId != -1;
    QueuedLoadIndex = -1;
    bool loaded = false;
    if (buffer) {
        const char* why = nullptr;
        loaded = Game_ReadState(buffer, file, &why);
        if (!loaded) DebugConsole->Output("WARNING: Game load refused, %s; the game goes on as it was\n", why);
    }
    FreeLoadBuffer();
    return loaded;
}

void Game_ClearQueuedLoad() {
    QueuedLoadIndex = -1;
    FreeLoadBuffer();
}

void F_GameLoad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    (void)result, (void)self, (void)other;
    if (argc >= 1) Game_Load(Argument_GetString(args, 0));
}

void F_GameSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    (void)result, (void)self, (void)other;
    if (argc >= 1) Game_Save(Argument_GetString(args, 0));
}

void F_GameSaveBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    (void)self, (void)other;
    if (argc >= 1) RValue_SetReal(result, Game_SaveToBuffer(Argument_GetInt32(args, 0)) ? 1 : 0);
}

void F_GameLoadBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    (void)self, (void)other;
    if (argc >= 1) RValue_SetReal(result, Game_LoadFromBuffer(Argument_GetInt32(args, 0)) ? 1 : 0);
}
