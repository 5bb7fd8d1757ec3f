// tools/packer/chunk_scpt.cpp: the scripts chunk ({name; code index} each) and the global-initialisation list.
#include "tools/packer/chunk_writers.h"

void Chunk_WriteSCPT(const FormWriter& game, CFormBuffer& out) {
    ResourceList_Write(out, game.scripts, [&](const FormScript& script, uint32_t) {
        out.PutText(script.name);
        out.Put32(script.codeIndex);
    });
}

void Chunk_WriteGLOB(const FormWriter& game, CFormBuffer& out) {
    out.Put32(uint32_t(game.globalInitCodes.size()));
    for (uint32_t code : game.globalInitCodes) out.Put32(code);
}
