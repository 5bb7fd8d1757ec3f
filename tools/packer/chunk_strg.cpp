// tools/packer/chunk_strg.cpp: the string table the bytecode indexes, followed by every text of the container.
#include "tools/packer/chunk_writers.h"

void Chunk_WriteSTRG(const FormWriter& game, CFormBuffer& out) {
    out.Put32(uint32_t(game.stringTable.size()));
    for (const std::string& text : game.stringTable) out.PutStringTableEntry(text);
    // Every chunk that holds texts comes before this one; TXTR and AUDO hold none.
    out.LayOutStrings();
}
