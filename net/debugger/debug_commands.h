// net/debugger/debug_commands.h: the debugger's request packets: the command dispatcher and its sub-commands.
#pragma once

#include <cstdint>

class DebugReader;
class DebugWriter;
class vxSocket;

// A complete packet from the debugger's socket: handled, and the reply (when the command has one) sent.
void ProcessDebugPacket(vxSocket* socket, const uint8_t* packet, int32_t length);
// The same without a socket: the reply, empty when the command has none. replyBuffer is the buffer
// index of the socket's own reply buffer (-1 for none), which the buffer-page request never shows.
void Debug_HandlePacket(const uint8_t* packet, int32_t length, DebugWriter& reply, int32_t replyBuffer = -1);
// One sub-command's reply; false (nothing written) for an unknown number.
bool Debug_ReadCommand(uint32_t number, DebugWriter& reply, DebugReader& request, int32_t replyBuffer = -1);
