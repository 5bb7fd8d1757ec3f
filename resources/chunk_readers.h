// resources/chunk_readers.h: what the game data loader calls in other modules: chunk readers, table resets, Prepare steps.
#pragma once

#include <cstdint>

#include "resources/chunk_view.h"

// ---- Chunk readers (ChunkReader: chunk data, chunk size, container base) --------------------------

// Header and textures (game_header.cpp, texture_data.cpp).
bool GEN8_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// Keeps the TPAG chunk once its entries are checked; the TXTR reader rewrites them.
bool TPAG_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
bool TXTR_Load(const uint8_t* data, uint32_t size, const uint8_t* base);

// Readers of the resource modules, declared again by their own headers.
bool Option_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
bool Language_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
bool Sprite_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
bool Background_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
bool Object_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
bool Font_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
bool Path_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
bool TimeLine_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// Compiles each shader as it reads it (shader_chunk.cpp).
bool Shader_Load(const uint8_t* data, uint32_t size, const uint8_t* base);

// Readers of higher layers: the legacy sound table (sound/) and the room table (room/).
bool Sound_Init(const uint8_t* data, uint32_t size, const uint8_t* base);  // legacy SOND
bool Wave_Init(const uint8_t* data, uint32_t size, const uint8_t* base);   // legacy AUDO
bool Room_Load(const uint8_t* data, uint32_t size, const uint8_t* base);

// The embedded named images (embedded_images.cpp); false for a version other than 1. The particle
// shapes are then looked up among them (room/).
bool EMBI_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
void Particle_FindEmbeddedShapes();

// Bytecode link-up (bytecode_linkup.cpp). Every reference chain and code offset is checked against
// the CODE block first: one that leaves it refuses the container and nothing is written. A name
// that gets no id is reported ("Error on load") and ends the process with exit code 1, or the game
// in a launched game.
// CODE: checks every entry's bytecode and renumbers the older format's opcodes in place.
bool Code_PatchOpcodes(const uint8_t* data, uint32_t size, const uint8_t* base);
bool FUNC_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// Read by the header pass, so the variable names exist before the full pass. A chunk of fewer than
// 32 bytes is ignored (false).
bool VARI_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// After every chunk: each code block's stack types are checked (core/vm_verify.h), so the handlers
// can trust their type suffixes; a block that fails refuses the container with the reason.
bool Code_VerifyStackTypes();

// ---- Resets of the full pass, in the order it calls them ------------------------------------------

void Sound_ResetTable();
void Sprite_ResetTable();
void Background_ResetTable();
void Path_ResetTable();
void Font_ResetTable();
void TimeLine_ResetTable();
void Object_ResetTable();
void Room_Init();
void Option_SetDefaults();

// ---- Display set-up, Prepare steps and shutdown -------------------------------------------------

// Starts the graphics device for the main window (null without one) with the header's window size
// and info flags; false stops the start-up.
bool GR_D3D_Init(void* mainWindow, int32_t width, int32_t height, uint32_t infoFlags);
void Background_InitTextures();
void Sprite_InitTextures();
void Font_InitTextures();

bool TimeLine_Prepare();
bool Object_Prepare();
bool Room_Prepare();
bool Sound_Prepare();

void TimeLine_Free();
