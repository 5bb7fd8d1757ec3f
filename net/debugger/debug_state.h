// net/debugger/debug_state.h: the replies that describe the running game: status (sub-command 1), the virtual-machine state (11) and images (18).
#pragma once

class DebugReader;
class DebugWriter;

void Debug_WriteStatus(DebugReader& request, DebugWriter& reply);
void Debug_WriteVMState(DebugReader& request, DebugWriter& reply);
void Debug_WriteImages(DebugReader& request, DebugWriter& reply);
