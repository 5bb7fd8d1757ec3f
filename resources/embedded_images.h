// resources/embedded_images.h: the game data's named images (EMBI chunk), texture-page entries used in
// place inside the container.
#pragma once

#include <cstdint>

struct TexturePageEntry;

// The reader itself, EMBI_Load, is declared with the other chunk readers (chunk_readers.h).

// The first image whose name contains `name` (substring) or equals it; null for no name or no match.
TexturePageEntry* EMBI_Find(const char* name, bool substring);
int32_t EMBI_Count();
// Forgets the images (a new pass over the game data, or its release): they point into its block.
void EMBI_Clear();
