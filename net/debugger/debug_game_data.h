// net/debugger/debug_game_data.h: the two whole packets about the game: its structure (command 2) and its debug information (command 21).
#pragma once

class DebugWriter;

// Each writes the whole packet, its own header included.
void Debug_WriteGameStructure(DebugWriter& out);
void Debug_WriteVxDebug(DebugWriter& out);
