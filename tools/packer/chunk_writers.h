// tools/packer/chunk_writers.h: one writer per chunk kind; each appends its chunk's data to the buffer.
#pragma once

#include <cstdint>

#include "tools/packer/form_buffer.h"
#include "tools/packer/formwriter.h"

using ChunkWriter = void (*)(const FormWriter& game, CFormBuffer& out);

void Chunk_WriteGEN8(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteOPTN(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteLANG(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteEXTN(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteSCPT(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteGLOB(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteTMLN(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteOBJT(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteROOM(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteSPRT(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteBGND(const FormWriter& game, CFormBuffer& out);
void Chunk_WritePATH(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteSHDR(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteFONT(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteSOND(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteAGRP(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteAUDO(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteTPAG(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteSTRG(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteTXTR(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteEMBI(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteCODE(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteVARI(const FormWriter& game, CFormBuffer& out);
void Chunk_WriteFUNC(const FormWriter& game, CFormBuffer& out);
// A resource chunk with no entries: count 0.
void Chunk_WriteEmptyList(const FormWriter& game, CFormBuffer& out);

// The header chunk's tag for the header's form.
const char* Header_Tag(const FormHeader& header);

// An event entry {number; action count 1; offset of the action}, then its action record; returns
// the entry's offset. Object and timeline handlers share this form.
uint32_t EventEntry_Write(CFormBuffer& out, uint32_t number, uint32_t codeIndex);
