// runner/game_loader.h: the game data's loading sequence: where the data comes from, the two passes over
// it, the Prepare steps, its release.
#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/game_data.h"

class CIniFile;
struct CompiledCodeDescriptor;

// The compiled game fills the descriptor through this routine (its CompiledCode_InitDescriptor); the
// executable that links the compiled game in sets it before start-up. Null: no compiled code, the
// game data comes from a file.
extern CompiledCodeDescriptor* (*CompiledCodeInitRoutine)(CompiledCodeDescriptor* descriptor);

// The game file name: the shell sets the name it was given ("-game", or "data.win" beside the
// executable; may be empty) before RunnerLoadGame, which replaces it by the full path it chose.
void GameData_SetFileName(const char* name);
const char* GameData_FileName();
// The first game file name of the process; the launcher built-ins return to it.
const char* GameData_FirstFileName();
// The folder of the first game file loaded, with its final separator; "" when its path has none.
const char* GameData_WorkingDirectory();
// Where RunnerLoadGame looked for the options file and the debug-info file ("" when nowhere).
const char* GameData_OptionsFilePath();
// The options file RunnerLoadGame opened; null when there is none.
const CIniFile* GameData_OptionsFile();
const char* GameData_DebugInfoFilePath();

// Finds the game data (embedded in the program, or a file), reads the options file and the
// debug-info file beside it and makes the block available. Without game data it ends the process
// with exit code 1, or in launched-game mode requests the end of the game and leaves no block.
// The result carries nothing: always false.
bool RunnerLoadGame();
// The header pass: the header's fields, then the registration of the built-in functions; the CODE,
// STRG and VARI chunks for the bytecode. Reads nothing from a block the full pass would refuse.
void LoadGameHeader(const uint8_t* block, uint32_t size);
// The full pass over the block RunnerLoadGame made available.
bool LoadGameData();
// The full pass: empties every resource manager, sizes the variables from the compiled code, reads
// every chunk and links the compiled code's names. False when there is no block, when the container
// is refused (not "FORM", a size that does not match, a count, offset or text outside the block) or
// holds a chunk tag no reader knows.
bool ProcessChunks(const uint8_t* block, uint32_t size);
// Shutdown: empties the paths and timelines, forgets the block, frees the descriptor and the
// debug-info file.
void FreeGameData();

// Display mode, graphics start-up and the textures of backgrounds, sprites and fonts; false when
// graphics cannot start.
bool SetupDisplayAndTextures();

// One Prepare step: announced on the start-up console; a failure shows its message in a message box.
struct PrepareStep {
    const char* announcement;
    bool (*run)();
    const char* failureMessage;
};
// Runs the steps in order; false at the first failure.
bool GameData_RunSteps(const PrepareStep* steps, size_t count);
// The Prepare steps of the game: extensions, constants, scripts, timelines, objects, rooms, sounds.
bool RunPrepareSteps();
// The loading part of the shell's PrepareGame: seeds the random generator, the full pass ("Failed to
// load the game" when it fails), the variables' slot kinds, the Prepare steps. True when the game
// may start; the shell then prints "Run_Start\n" and starts it.
bool PrepareGame();
