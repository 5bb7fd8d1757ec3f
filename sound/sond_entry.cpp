// sound/sond_entry.cpp: one SOND record as both audio engines read it.
#include "sound/sond_entry.h"

#include "resources/chunk_view.h"

namespace {

// Copies one SOND record out of the game data: the full 36 bytes are checked first, then eight
// four-byte fields are read in stored order, starting after the first word.
constexpr uint32_t kSondEntrySize = 36;

}  // namespace

bool SondEntry_Read(const ChunkView& view, uint32_t entry, SondEntry* out) {
    if (!view.Contains(entry, kSondEntrySize)) return false;
    // The sum is made in 64 bits, so a large entry offset cannot wrap round.
    ChunkCursor cursor(view, uint64_t(entry) + 4);
    cursor.S32(&out->kind);
    cursor.U32(&out->typeText);
    cursor.U32(&out->fileName);
    cursor.U32(&out->effects);
    cursor.F32(&out->volume);
    cursor.F32(&out->pan);
    cursor.S32(&out->groupWord);
    cursor.S32(&out->audoIndex);
    return true;
}
