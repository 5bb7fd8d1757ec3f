// graphics/buffer_transfers.h: surfaces and vertex buffers behind the buffer built-ins' transfer hooks.
#pragma once

// Points Buffer_TransferHooks at the surface table, pixel read-back and the vertex buffers.
void BufferTransfers_InstallHooks();
