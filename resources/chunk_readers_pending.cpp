// resources/chunk_readers_pending.cpp: stand-ins for the loader's calls into modules that do not exist yet.
// Each goes when its module brings the real one; until then loading runs through the whole sequence.
#include "resources/chunk_readers.h"

// TODO: the embedded images (graphics) and the particle shapes found among them.
bool EMBI_Load(const uint8_t*, uint32_t, const uint8_t*) { return true; }
void Particle_FindEmbeddedShapes() {}
