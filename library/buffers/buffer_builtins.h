// library/buffers/buffer_builtins.h: the buffer_* built-ins and their asynchronous save and load groups.
#pragma once

// The buffer built-ins, in their fixed order.
void Buffer_RegisterBuiltins();

struct RValue;
class CInstance;

// The transfers between buffers and surfaces or vertex buffers, registered by the table above.
void F_BufferGetSurface(RValue*, CInstance*, CInstance*, int, RValue*);
void F_BufferSetSurface(RValue*, CInstance*, CInstance*, int, RValue*);
void F_BufferCreateFromVertexBuffer(RValue*, CInstance*, CInstance*, int, RValue*);
void F_BufferCreateFromVertexBufferExt(RValue*, CInstance*, CInstance*, int, RValue*);
void F_BufferCopyFromVertexBuffer(RValue*, CInstance*, CInstance*, int, RValue*);
