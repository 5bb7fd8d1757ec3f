// room/game_save.h: the whole running game into a byte buffer and back: "game_save", "game_load" and their buffer forms, the load queue.
#pragma once

#include <cstdint>

class CInstance;
class IBuffer;
struct RValue;

// The input section lives above the rooms; the runner fills these at start-up (Runner_InstallHooks).
// Until then no input section is written or read.
struct SavedGameHooks {
    void (*saveInput)(IBuffer* buffer) = [](IBuffer*) {};
    // False, with the input state as it was, when the section is refused.
    bool (*loadInput)(IBuffer* buffer) = [](IBuffer*) { return true; };
};
extern SavedGameHooks SavedGame_Hooks;

// Writes every section at the buffer's position.
void Game_WriteState(IBuffer* buffer);
// Reads and checks every section before anything of the running game changes, then applies them.
// A refused state leaves the game as it was; `why` (may be null) then says what was wrong. With
// `whole` set, bytes left after the state refuse it too (a file holds one state and nothing else).
bool Game_ReadState(IBuffer* buffer, bool whole, const char** why);

// "game_save_buffer": false when the index names no buffer.
bool Game_SaveToBuffer(int32_t bufferIndex);
// "game_save": the state into a file of the save area.
void Game_Save(const char* name);
// "game_load_buffer": queues the buffer for the start of the next step; false (with a warning) when
// a file load is queued already or the index names no buffer.
bool Game_LoadFromBuffer(int32_t bufferIndex);
// "game_load": the file from the save area, else the bundle, queued; a second call in the same step
// is ignored with a warning.
void Game_Load(const char* name);
// At the start of every step: applies the queued state, if any, and frees the file's buffer.
bool Game_ApplyQueuedLoad();
// Forgets the queue, freeing the file's buffer.
void Game_ClearQueuedLoad();

void F_GameLoad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameSaveBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameLoadBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
