// net/network_sends.h: sending the bytes of a script buffer on a socket of the table.
#pragma once

#include <cstdint>

// Each sends `size` bytes from the start of the buffer (cut to the buffer's size; -1 is its used
// size) on the slot's socket or its server's listener. -1 for an id outside the table, a free slot
// or a missing buffer.
// With the packet header, in one send: what send returned.
int32_t Network_SendPacket(int32_t id, int32_t buffer, int32_t size);
// Without header, in one send: what send returned.
int32_t Network_SendRaw(int32_t id, int32_t buffer, int32_t size);
// To every host of the network on the port: the size when sent, else -1, -2 or -3.
int32_t Network_SendBroadcast(int32_t id, int32_t port, int32_t buffer, int32_t size);
// One datagram with or without the packet header: its whole length, or the negative send result.
int32_t Network_SendUdp(int32_t id, const char* address, int32_t port, int32_t buffer, int32_t size, bool withHeader);
